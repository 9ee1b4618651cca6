/*
 * Reads and writes named values in cached ini files, either through stream objects that remember a
 * current section or through free functions given file, section and key. Most operations wrap
 * their work in a small lambda that ReadFile, WriteFile or WithIniFile runs on the file under its
 * monitor, so no file reference is kept between calls. The layered settings object owns one stream
 * for the user file and one for the default file and keeps both at the same section. BeginBlock
 * and EndBlock must be paired, because access by name uses whichever section they leave current.
 */
#include "FileManagerUtils/IniStreams.h"

#include "FileManagerUtils/FileManager.h"
#include "services/Global.h"
#include "core/StrUtils.h"

namespace {

void ReportMissing(const std::string& AMessage) { TGlobal::ShowErrorMessageAsync(AMessage, nullptr); }

std::string MissingKeyMessage(std::string_view AFileName, std::string_view ASection, std::string_view AKey) {
  return "В файле " + std::string(AFileName) + " в секции " + std::string(ASection) + " не найден параметр " +
         std::string(AKey);
}

// The report of a missing section or key, or "" when both exist.
std::string MissingMessage(const TFixedIniFile& AFile, std::string_view AFileName, std::string_view ASection,
                           std::string_view AKey) {
  // The section is tested before the key so that a missing section is reported as such and not
  // blamed on the key.
  if (!AFile.SectionExists(ASection))
    return "В файле " + std::string(AFileName) + " не найдена секция " + std::string(ASection);
  if (!AFile.ValueExists(ASection, AKey)) return MissingKeyMessage(AFileName, ASection, AKey);
  return {};
}

// Reads with ARead when the section and key exist, else reports them (after leaving the
// file's monitor: the report may run the error box at once) and gives AMissing.
template <class T, class TRead>
T ReadReported(std::string_view AFileName, std::string_view ASection, std::string_view AKey, T AMissing, TRead ARead) {
  std::string message;
  // The check and the read share one lambda, and so one hold of the monitor: what was found
  // present is read from the same file state. The message lives outside the lambda so that it can
  // be shown later.
  T result = WithIniFile(AFileName, true, [&](TFixedIniFile& AFile) -> T {
    message = MissingMessage(AFile, AFileName, ASection, AKey);
    return message.empty() ? ARead(AFile) : AMissing;
  });
  // An empty message doubles as the sign that the value was read.
  if (!message.empty()) ReportMissing(message);
  return result;
}

}  // namespace

// --- TIniResource ---

bool TIniResource::FileFound() const { return FM && FM->FileExists(FFileName); }

std::vector<std::string> TIniResource::GetBlocksList() {
  return ReadFile([](TFixedIniFile& AFile) { return AFile.ReadSections(); });
}

// Reports without looking into the file, so the caller must already know that the key is missing.
// The message carries the full dotted name of the block.
void TIniResource::ErrorValueNotExists(std::string_view AName) {
  ReportMissing(MissingKeyMessage(FFileName, FCurrentBlock, AName));
}

bool TIniResource::HasValue(std::string_view AName) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.ValueExists(FCurrentBlock, AName); });
}

std::string TIniResource::ReadStrWithDefault(std::string_view AName, std::string_view ADefault) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.ReadString(FCurrentBlock, AName, ADefault); });
}

// The whole previous name is saved, not just its length or last part. After "Main" and then
// "Sounds" the stack holds "" and "Main" while the current block is "Main.Sounds"; a name that
// itself contains a dot is therefore undone in one step too.
void TIniResource::BeginBlock(std::string_view ABlockName) {
  FInlineBlocks.push_back(FCurrentBlock);
  FCurrentBlock = FCurrentBlock.empty() ? std::string(ABlockName) : FCurrentBlock + "." + std::string(ABlockName);
}

void TIniResource::EndBlock() {
  // Each call needs its own earlier BeginBlock: back() on an empty vector is undefined behaviour.
  TV_ASSERT(!FInlineBlocks.empty(), "EndBlock without BeginBlock");
  FCurrentBlock = std::move(FInlineBlocks.back());
  FInlineBlocks.pop_back();
}

// ABlockName is a full section name. Unlike BeginBlock, neither this nor BlockAsArray puts the
// current block in front of it.
bool TIniResource::HasBlock(std::string_view ABlockName) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.SectionExists(ABlockName); });
}

std::vector<std::string> TIniResource::BlockAsArray(std::string_view ABlockName) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.SectionAsArray(ABlockName); });
}

std::int32_t TIniResource::DoReadInt(std::string_view AName, std::int32_t ADefault) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.ReadInteger(FCurrentBlock, AName, ADefault); });
}

std::int64_t TIniResource::DoReadInt64(std::string_view AName, std::int64_t ADefault) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.ReadInt64(FCurrentBlock, AName, ADefault); });
}

bool TIniResource::DoReadBool(std::string_view AName, bool ADefault) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.ReadBool(FCurrentBlock, AName, ADefault); });
}

float TIniResource::DoReadReal(std::string_view AName, float ADefault) {
  // The value is narrowed to float, so digits beyond about seven significant ones are lost;
  // ReadSettingsReal keeps a double.
  return ReadFile([&](TFixedIniFile& AFile) { return static_cast<float>(AFile.ReadFloat(FCurrentBlock, AName, ADefault)); });
}

// --- TIniReader ---

bool TIniReader::ValueExists(std::string_view ABlockName, std::string_view AName) {
  return ReadFile([&](TFixedIniFile& AFile) { return AFile.ValueExists(ABlockName, AName); });
}

// The three writes throw before touching the file. TIniWriter overrides all of them, which lets it
// inherit the reading side from this class.
void TIniReader::DoWriteString(std::string_view, std::string_view) { throw ENotSupportedException("Write"); }
void TIniReader::DoWriteBool(std::string_view, bool) { throw ENotSupportedException("Write"); }
void TIniReader::DoWriteInt64(std::string_view, std::int64_t) { throw ENotSupportedException("Write"); }

// --- TIniWriter ---

void TIniWriter::DoWriteString(std::string_view AName, std::string_view AValue) {
  // WriteFile passes on the stream's own open mode, which for a writer allows the file to be
  // created, whereas ReadFile asks for read-only access when the file exists.
  WriteFile([&](TFixedIniFile& AFile) { AFile.WriteString(FCurrentBlock, AName, AValue); });
}

void TIniWriter::DoWriteBool(std::string_view AName, bool AValue) {
  WriteFile([&](TFixedIniFile& AFile) { AFile.WriteBool(FCurrentBlock, AName, AValue); });
}

// The number is stored as decimal text through DoWriteString, so 42 is written as "42".
void TIniWriter::DoWriteInt64(std::string_view AName, std::int64_t AValue) { DoWriteString(AName, IntToStr(AValue)); }

// --- TOverridedSettings ---

TOverridedSettings::TOverridedSettings(std::string AReal, std::string ADefault)
    : FDefault(std::make_unique<TIniReader>(std::move(ADefault))), FReal(std::make_unique<TIniWriter>(std::move(AReal))) {}

TOverridedSettings::~TOverridedSettings() = default;

// Asked again for each read and not remembered, because the user file can appear or go during the
// life of this object.
bool TOverridedSettings::RealFileExists() { return FM && FM->FileExists(FReal->FileName()); }

TIniReader& TOverridedSettings::Chosen(std::string_view AName) {
  // The existence test must come first: FReal is a writer, and its reads open a file that is not
  // found for writing, which would create an empty user file just by asking for a key.
  if (RealFileExists() && FReal->ValueExists(FReal->CurrentBlock(), AName)) return *FReal;
  return *FDefault;
}

void TOverridedSettings::ResetCustomFile(std::string_view AExceptSection) {
  // Opening for writing below would create a missing file, and there is nothing to erase in it
  // anyway.
  if (!RealFileExists()) return;
  WithIniFile(FReal->FileName(), false, [&](TFixedIniFile& AFile) {
    // The exception is matched against the whole section name, so keeping "Main" still erases
    // "Main.Sounds".
    for (const std::string& section : AFile.ReadSections())
      if (!SameText(section, AExceptSection)) AFile.EraseSection(section);
  });
}

std::int64_t TOverridedSettings::ReadIntInRange(std::string_view AName, std::int64_t AMin, std::int64_t AMax,
                                                std::int64_t AFallback) {
  // Reads the value as text and parses it here, so that bad text or a number outside the range is
  // told apart from a good value. With a range of 1..10, a user value of 50 parses but is refused,
  // and a default file value of 5 is then returned. Both bounds are inclusive.
  const auto inRange = [&](TIniReader& AFile, std::int64_t& AValue) {
    return TryStrToInt64(AFile.ReadStrWithDefault(AName, {}), AValue) && AValue >= AMin && AValue <= AMax;
  };
  std::int64_t value = 0;
  if (RealFileExists() && FReal->ValueExists(FReal->CurrentBlock(), AName) && inRange(*FReal, value)) return value;
  if (inRange(*FDefault, value)) return value;
  // A refused number may still be in value, so it must not be returned here. AFallback is given
  // back as it is, without a range check.
  return AFallback;
}

std::string TOverridedSettings::ReadStrWithDefault(std::string_view AName, std::string_view ADefault) {
  return Chosen(AName).ReadStrWithDefault(AName, ADefault);
}

// Both streams enter the block together, since Chosen looks the key up in the user file's block
// and may then read from the default file's. Moving just one would make them answer for different
// sections.
void TOverridedSettings::BeginBlock(std::string_view ABlockName) {
  FReal->BeginBlock(ABlockName);
  FDefault->BeginBlock(ABlockName);
}

void TOverridedSettings::EndBlock() {
  FReal->EndBlock();
  FDefault->EndBlock();
}

// Either stream could answer, as both start outside any block and move in step.
std::string TOverridedSettings::CurrentBlock() { return FDefault->CurrentBlock(); }

// The block comes whole from one file and is never merged: a user block holding one line hides all
// ten lines of the same block in the default file.
std::vector<std::string> TOverridedSettings::BlockAsArray(std::string_view ABlockName) {
  if (RealFileExists() && FReal->HasBlock(ABlockName)) return FReal->BlockAsArray(ABlockName);
  return FDefault->BlockAsArray(ABlockName);
}

// The writes go through the public WriteValue because the DoWrite methods of the other stream are
// protected and cannot be called from here.
void TOverridedSettings::DoWriteString(std::string_view AName, std::string_view AValue) { FReal->WriteValue(AName, AValue); }
void TOverridedSettings::DoWriteBool(std::string_view AName, bool AValue) { FReal->WriteValue(AName, AValue); }
void TOverridedSettings::DoWriteInt64(std::string_view AName, std::int64_t AValue) { FReal->WriteValue(AName, AValue); }

std::int32_t TOverridedSettings::DoReadInt(std::string_view AName, std::int32_t ADefault) {
  return Chosen(AName).ReadInt(AName, ADefault);
}

std::int64_t TOverridedSettings::DoReadInt64(std::string_view AName, std::int64_t ADefault) {
  return Chosen(AName).ReadInt64(AName, ADefault);
}

bool TOverridedSettings::DoReadBool(std::string_view AName, bool ADefault) { return Chosen(AName).ReadBool(AName, ADefault); }

float TOverridedSettings::DoReadReal(std::string_view AName, float ADefault) { return Chosen(AName).ReadReal(AName, ADefault); }

// --- readers of single values ---

bool ReadSettingsBool(std::string_view FileName, std::string_view step, std::string_view paramenter) {
  // A returned false may be a stored value or a missing key; only the report tells them apart.
  return ReadReported(FileName, step, paramenter, false,
                      [&](TFixedIniFile& AFile) { return AFile.ReadBool(step, paramenter, false); });
}

bool ReadSettingsBoolWithDefault(std::string_view FileName, std::string_view step, std::string_view param, bool ADefault) {
  // The default covers a missing section or key but not a missing file, for which the read-only
  // fetch raises EFileNotFoundException.
  return WithIniFile(FileName, true, [&](TFixedIniFile& AFile) { return AFile.ReadBool(step, param, ADefault); });
}

std::int32_t ReadSettingsIntWithDefault(std::string_view FileName, std::string_view step, std::string_view param,
                                        std::int32_t ADefault) {
  return WithIniFile(FileName, true, [&](TFixedIniFile& AFile) { return AFile.ReadInteger(step, param, ADefault); });
}

std::string ReadSettingsStr(std::string_view FileName, std::string_view step, std::string_view paramenter) {
  return ReadReported(FileName, step, paramenter, std::string(),
                      [&](TFixedIniFile& AFile) { return AFile.ReadString(step, paramenter, {}); });
}

std::string ReadSettingsStrWithDefault(std::string_view FileName, std::string_view step, std::string_view paramenter,
                                       std::string_view ADefault) {
  return WithIniFile(FileName, true, [&](TFixedIniFile& AFile) { return AFile.ReadString(step, paramenter, ADefault); });
}

double ReadSettingsReal(std::string_view FileName, std::string_view step, std::string_view paramenter) {
  return ReadReported(FileName, step, paramenter, 0.0,
                      [&](TFixedIniFile& AFile) { return AFile.ReadFloat(step, paramenter, 0.0); });
}

bool TryReadSettingsStrExceptDefault(TGameStream& AReader, std::string_view step, std::string_view paramenter,
                                     std::string_view ADefault, std::string& AValue) {
  // Entered outside the try, so EndBlock runs only for a block that was really begun.
  AReader.BeginBlock(step);
  bool found;
  try {
    // Calls the overload without a section, not itself.
    found = TryReadSettingsStrExceptDefault(AReader, paramenter, ADefault, AValue);
  } catch (...) {
    // Leaves the block before passing the exception on; otherwise later reads from the caller's
    // stream would use the wrong section.
    AReader.EndBlock();
    throw;
  }
  AReader.EndBlock();
  return found;
}

bool TryReadSettingsStrExceptDefault(TGameStream& AReader, std::string_view paramenter, std::string_view ADefault,
                                     std::string& AValue) {
  std::string value = AReader.ReadStrWithDefault(paramenter, ADefault);
  // The comparison is of text, so a key stored with exactly the default counts as not found: with
  // default "100", a stored "100" gives false and "100.0" gives true. On false AValue keeps its
  // earlier content.
  if (value == ADefault) return false;
  AValue = std::move(value);
  return true;
}
