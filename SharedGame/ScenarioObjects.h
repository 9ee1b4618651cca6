#pragma once
// What every scenario object shares: the bases by which saves and events refer to objects
// (an index or an identifier), the owning lists with their case-insensitive lookup, the
// files the loaders read, and the reporting of data errors.
//
// Identifiers are file or section names and compare without regard to case. Every order
// that decides an index compares folded names by code point, so all machines agree.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

class TGameStream;

// A reference to scenario data that cannot be resolved: the load ends.
TV_DECLARE_EXCEPTION(EGameDataException, Exception);

// An object referred to by index in saves and events; -1 stands for none.
class TIndexedObject {
public:
  virtual ~TIndexedObject() = default;
  virtual std::int32_t GetObjectIndex() const = 0;
  std::int32_t ObjectIndex() const { return GetObjectIndex(); }
};

// The index of AObject, -1 for none.
inline std::int32_t ObjectIndexOf(const TIndexedObject* AObject) { return AObject ? AObject->ObjectIndex() : -1; }

// An object referred to by identifier.
class TUniqueNamedObject {
public:
  virtual ~TUniqueNamedObject() = default;
  virtual const std::string& GetIdentificator() const = 0;
  const std::string& Identificator() const { return GetIdentificator(); }
};

// Opens a block of a stream for one scope, closing it also when reading fails.
class TStreamBlock {
public:
  TStreamBlock(TGameStream& AStream, std::string_view ABlockName);
  TStreamBlock(const TStreamBlock&) = delete;
  TStreamBlock& operator=(const TStreamBlock&) = delete;
  ~TStreamBlock();

private:
  TGameStream& FStream;
};

// The files a scenario is read from (TActiveScenarioFiles: through the file manager and the
// ini cache).
class IScenarioFiles {
public:
  virtual ~IScenarioFiles() = default;
  // Identifiers (names without ".ini") of the "*.ini" files directly in AFolder.
  virtual std::vector<std::string> ListObjects(std::string_view AFolder) = 0;
  // A reader on the ini file APath; a missing file raises at the first read.
  virtual std::unique_ptr<TGameStream> OpenIni(std::string_view APath) = 0;
  // Section names of the ini file APath in file order, repetitions included.
  virtual std::vector<std::string> IniSections(std::string_view APath) = 0;
};

// The identifiers of AFolder's objects ordered by the code points of their folded names,
// whatever order the listing came in.
std::vector<std::string> ListObjectsSorted(IScenarioFiles& AFiles, std::string_view AFolder);

// Scenario objects in their list order, owned, with a lookup by identifier without regard
// to case. A second object under the same identifier raises EListError.
template <class T>
class TScenarioObjects {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  // "Argument out of range" outside 0..Count-1.
  T* operator[](std::int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EArgumentOutOfRangeException();
    return FItems[static_cast<std::size_t>(AIndex)];
  }
  const std::vector<T*>& Items() const { return FItems; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  // The object of that identifier, or null.
  T* Find(std::string_view AName) const {
    const auto found = FByName.find(FoldCase(AName));
    return found == FByName.end() ? nullptr : found->second.get();
  }
  bool Contains(std::string_view AName) const { return Find(AName) != nullptr; }

  // Appends AObject under AName; EListError "Duplicates not allowed" when AName is taken.
  T* Add(std::string_view AName, std::unique_ptr<T> AObject) {
    auto [at, added] = FByName.try_emplace(FoldCase(AName));
    if (!added) throw EListError("Duplicates not allowed");
    at->second = std::move(AObject);
    FItems.push_back(at->second.get());
    return FItems.back();
  }

  // Reorders the list; equal items keep their order.
  template <class TLess>
  void StableSort(TLess ALess) {
    std::stable_sort(FItems.begin(), FItems.end(), ALess);
  }

private:
  std::vector<T*> FItems;
  std::map<std::string, std::unique_ptr<T>> FByName;  // folded identifier -> object
};

// Items i = 1..count of a counted list in a data file exist while their key AKey does: a
// missing one is reported (false) and ends the list, so a corrupt count cannot bring a
// flood of reports.
bool HasItemOrReport(TGameStream& AReader, const std::string& AKey);

// The text of a value of a data file outside what it may hold ("[Other].BadValueInFile").
std::string BadValueText(std::string_view AFileName, std::string_view ASection, std::string_view AKey,
                         std::string_view AValue);
// Reports a value of a data file outside what it may hold; the caller leaves it out.
void ReportBadValue(std::string_view AFileName, std::string_view ASection, std::string_view AKey,
                    std::string_view AValue);

// A picture, sound or music path read from a data file: relative, and staying below the
// folder it is read under (IsConfinedRelativePath), so it resolves inside the mounted layers.
// Any other value is reported (ReportBadValue) and reads as empty, which shows or plays
// nothing; empty stays empty.
std::string DataPath(std::string AValue, std::string_view AFileName, std::string_view ASection, std::string_view AKey);
// The same for AKey's value in ASection (empty: AReader's current block); an ini reader names
// its file.
std::string DataPath(TGameStream& AReader, std::string_view AKey, std::string AValue, std::string_view ASection = {});

// The language text of AKey used as a format with AArgs; when the text does not fit the
// arguments, the text followed by the arguments, so a faulty language file never hides
// the error it should describe.
std::string KeyText(std::string_view AKey, std::span<const TFormatArg> AArgs);
// The same with the text in the form that tells ACount of something.
std::string CountKeyText(std::string_view AKey, std::int64_t ACount, std::span<const TFormatArg> AArgs);

// Shows a data error that loading steps over, queued to the main thread.
void ShowDataError(const std::string& AText);

template <class... TArgs>
void ReportDataError(std::string_view AKey, const TArgs&... AArgs) {
  const TFormatArg args[] = {TFormatArg(AArgs)..., TFormatArg(0)};
  ShowDataError(KeyText(AKey, std::span<const TFormatArg>(args, sizeof...(TArgs))));
}

template <class... TArgs>
[[noreturn]] void RaiseGameDataError(std::string_view AKey, const TArgs&... AArgs) {
  const TFormatArg args[] = {TFormatArg(AArgs)..., TFormatArg(0)};
  throw EGameDataException(KeyText(AKey, std::span<const TFormatArg>(args, sizeof...(TArgs))));
}
