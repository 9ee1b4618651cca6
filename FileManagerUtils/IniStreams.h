#pragma once
// The ini form of the named-value stream: blocks are sections, a nested block is the dotted
// name of its section ("Main" then "Sounds" is "Main.Sounds"). The streams hold no file: each
// operation fetches the cached file and holds its monitor for that operation only, so a
// stream may outlive the cache entries it uses.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileManagerUtils/IniCache.h"
#include "core/GameStream.h"

// The common part of TIniReader and TIniWriter.
class TIniResource : public TGameStream {
public:
  // The cached file of AFileName, loaded on a miss. AOnlyRead false opens it for writing,
  // which creates it in the newest layer covering the path when it exists nowhere.
  // EFileNotFoundException "Файл <path> не найден!" when there is no file.
  static TCachedIniRef GetIniFile(std::string_view AFileName, bool AOnlyRead);

  const std::string& FileName() const { return FFileName; }
  // Every section name of the file.
  std::vector<std::string> GetBlocksList();

  // Queues the error box "В файле <file> в секции <block> не найден параметр <name>".
  void ErrorValueNotExists(std::string_view AName) override;
  bool HasValue(std::string_view AName) override;
  std::string ReadStrWithDefault(std::string_view AName, std::string_view ADefault) override;
  void BeginBlock(std::string_view ABlockName) override;
  void EndBlock() override;
  bool HasBlock(std::string_view ABlockName) override;
  std::string CurrentBlock() override { return FCurrentBlock; }
  std::vector<std::string> BlockAsArray(std::string_view ABlockName) override;

protected:
  TIniResource(std::string AFileName, bool AOnlyRead) : FFileName(std::move(AFileName)), FOnlyRead(AOnlyRead) {}

  std::int32_t DoReadInt(std::string_view AName, std::int32_t ADefault) override;
  std::int64_t DoReadInt64(std::string_view AName, std::int64_t ADefault) override;
  bool DoReadBool(std::string_view AName, bool ADefault) override;
  float DoReadReal(std::string_view AName, float ADefault) override;

  // Runs AAction on the cached file under its monitor. A read fetches the file read-only
  // whenever it exists, so a writer can read a file that only an archive holds.
  template <class TAction>
  auto ReadFile(TAction&& AAction);
  template <class TAction>
  auto WriteFile(TAction&& AAction);

  bool FileFound() const;

  std::string FCurrentBlock;
  std::vector<std::string> FInlineBlocks;  // the enclosing blocks
  const std::string FFileName;
  const bool FOnlyRead;
  TFixedIniFile* FMemory = nullptr;  // the file of a stream that keeps its own, not the cache's
};

// Reads an ini file; every write raises ENotSupportedException "Write".
class TIniReader : public TIniResource {
public:
  explicit TIniReader(std::string AFileName) : TIniResource(std::move(AFileName), true) {}
  // Whether the key exists in the section of that full name.
  bool ValueExists(std::string_view ABlockName, std::string_view AName);

protected:
  TIniReader(std::string AFileName, bool AOnlyRead) : TIniResource(std::move(AFileName), AOnlyRead) {}
  void DoWriteString(std::string_view AName, std::string_view AValue) override;
  void DoWriteBool(std::string_view AName, bool AValue) override;
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override;
};

// Reads and writes an ini file in the cache; SaveCache writes it to disk.
class TIniWriter : public TIniReader {
public:
  explicit TIniWriter(std::string AFileName) : TIniReader(std::move(AFileName), false) {}

protected:
  void DoWriteString(std::string_view AName, std::string_view AValue) override;
  void DoWriteBool(std::string_view AName, bool AValue) override;
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override;
};

// An ini writer over a new file of its own in memory, outside the cache and the file system,
// for text that is hashed and never stored: it reads and writes as a writer of a new cached
// file does, and File() holds what that file would. AName names it in reports.
class TMemoryIniWriter : public TIniWriter {
public:
  explicit TMemoryIniWriter(std::string AName) : TIniWriter(std::move(AName)) { FMemory = &FFile; }
  TFixedIniFile& File() { return FFile; }

private:
  TFixedIniFile FFile;
};

// A user file over a default file: a value is read from the user file when that file exists
// and holds the key in the current block, else from the default file; writes go to the user
// file, which the first write creates. Nothing is reported missing.
class TOverridedSettings : public TGameStream {
public:
  TOverridedSettings(std::string AReal, std::string ADefault);
  ~TOverridedSettings() override;

  // Erases every section of the user file but AExceptSection in the cache, so the default
  // file answers again; the next SaveCache of the user file writes it.
  void ResetCustomFile(std::string_view AExceptSection);
  // The integer AName of the current block: the user file's when it is one within AMin..AMax,
  // else the default file's when that one is, else AFallback.
  std::int64_t ReadIntInRange(std::string_view AName, std::int64_t AMin, std::int64_t AMax, std::int64_t AFallback);

  void ErrorValueNotExists(std::string_view AName) override {}
  bool HasValue(std::string_view AName) override { return true; }
  std::string ReadStrWithDefault(std::string_view AName, std::string_view ADefault) override;
  void BeginBlock(std::string_view ABlockName) override;
  void EndBlock() override;
  bool HasBlock(std::string_view ABlockName) override { return true; }
  std::string CurrentBlock() override;
  std::vector<std::string> BlockAsArray(std::string_view ABlockName) override;

protected:
  void DoWriteString(std::string_view AName, std::string_view AValue) override;
  void DoWriteBool(std::string_view AName, bool AValue) override;
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override;
  std::int32_t DoReadInt(std::string_view AName, std::int32_t ADefault) override;
  std::int64_t DoReadInt64(std::string_view AName, std::int64_t ADefault) override;
  bool DoReadBool(std::string_view AName, bool ADefault) override;
  float DoReadReal(std::string_view AName, float ADefault) override;

private:
  bool RealFileExists();
  // The stream that answers for AName in the current block.
  TIniReader& Chosen(std::string_view AName);

  std::unique_ptr<TIniReader> FDefault;
  std::unique_ptr<TIniWriter> FReal;
};

// Runs AAction on the cached file of AFileName under its monitor; a file the cache dropped
// between the fetch and the lock is fetched again.
template <class TAction>
auto WithIniFile(std::string_view AFileName, bool AOnlyRead, TAction&& AAction) {
  while (true) {
    const TCachedIniRef file = TIniResource::GetIniFile(AFileName, AOnlyRead);
    TMonitorLock lock(file->Monitor());
    if (file->Dropped()) continue;
    return AAction(*file);
  }
}

template <class TAction>
auto TIniResource::ReadFile(TAction&& AAction) {
  if (FMemory) return AAction(*FMemory);
  return WithIniFile(FFileName, FOnlyRead || FileFound(), std::forward<TAction>(AAction));
}

template <class TAction>
auto TIniResource::WriteFile(TAction&& AAction) {
  if (FMemory) return AAction(*FMemory);
  return WithIniFile(FFileName, FOnlyRead, std::forward<TAction>(AAction));
}

// Readers of single values by file, section (step) and key. The plain ones report a missing
// section ("В файле <file> не найдена секция <step>") or key through the queued error box and
// give false, "" or 0; the WithDefault ones give the default and report nothing.
bool ReadSettingsBool(std::string_view FileName, std::string_view step, std::string_view paramenter);
bool ReadSettingsBoolWithDefault(std::string_view FileName, std::string_view step, std::string_view param, bool ADefault);
std::int32_t ReadSettingsIntWithDefault(std::string_view FileName, std::string_view step, std::string_view param,
                                        std::int32_t ADefault);
std::string ReadSettingsStr(std::string_view FileName, std::string_view step, std::string_view paramenter);
std::string ReadSettingsStrWithDefault(std::string_view FileName, std::string_view step, std::string_view paramenter,
                                       std::string_view ADefault);
double ReadSettingsReal(std::string_view FileName, std::string_view step, std::string_view paramenter);

// Reads the key with ADefault in the block step (left again even on failure); true and AValue
// set only when the text read differs from ADefault.
bool TryReadSettingsStrExceptDefault(TGameStream& AReader, std::string_view step, std::string_view paramenter,
                                     std::string_view ADefault, std::string& AValue);
// The same in the current block.
bool TryReadSettingsStrExceptDefault(TGameStream& AReader, std::string_view paramenter, std::string_view ADefault,
                                     std::string& AValue);
