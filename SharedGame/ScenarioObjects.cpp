/*
 * Gives the loaders block scoping, a repeatable object order and one way of reporting bad data. A
 * rejected value goes from DataPath through ReportBadValue and BadValueText to KeyText, which
 * fills in the language text, and ShowDataError queues the result. A bad path does not stop the
 * load: DataPath hands back an empty string in its place.
 */
#include "SharedGame/ScenarioObjects.h"

#include <algorithm>

#include "FileManagerUtils/FilePaths.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/GameTexts.h"
#include "services/Global.h"
#include "core/GameStream.h"

TStreamBlock::TStreamBlock(TGameStream& AStream, std::string_view ABlockName) : FStream(AStream) {
  // If BeginBlock throws, the object was never constructed and its destructor does not run, so
  // EndBlock is called only for a block that was opened.
  FStream.BeginBlock(ABlockName);
}

TStreamBlock::~TStreamBlock() { FStream.EndBlock(); }

std::vector<std::string> ListObjectsSorted(IScenarioFiles& AFiles, std::string_view AFolder) {
  std::vector<std::string> names = AFiles.ListObjects(AFolder);
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  return names;
}

std::string KeyText(std::string_view AKey, std::span<const TFormatArg> AArgs) {
  return FormatDataTextArgs(GameText(AKey), AArgs);
}

std::string CountKeyText(std::string_view AKey, std::int64_t ACount, std::span<const TFormatArg> AArgs) {
  return FormatDataTextArgs(GameCountText(AKey, ACount), AArgs);
}

void ShowDataError(const std::string& AText) { TGlobal::ShowErrorMessageAsync(AText, nullptr); }

bool HasItemOrReport(TGameStream& AReader, const std::string& AKey) {
  if (AReader.HasValue(AKey)) return true;
  AReader.ErrorValueNotExists(AKey);
  return false;
}

std::string BadValueText(std::string_view AFileName, std::string_view ASection, std::string_view AKey,
                         std::string_view AValue) {
  // The language text takes its arguments in this order: file, section, key, value.
  const TFormatArg args[] = {AFileName, ASection, AKey, AValue};
  return KeyText("[Other].BadValueInFile", args);
}

void ReportBadValue(std::string_view AFileName, std::string_view ASection, std::string_view AKey,
                    std::string_view AValue) {
  ShowDataError(BadValueText(AFileName, ASection, AKey, AValue));
}

std::string DataPath(std::string AValue, std::string_view AFileName, std::string_view ASection, std::string_view AKey) {
  if (AValue.empty() || IsConfinedRelativePath(AValue)) return AValue;
  ReportBadValue(AFileName, ASection, AKey, AValue);
  return {};
}

std::string DataPath(TGameStream& AReader, std::string_view AKey, std::string AValue, std::string_view ASection) {
  if (AValue.empty() || IsConfinedRelativePath(AValue)) return AValue;
  const auto* ini = dynamic_cast<const TIniResource*>(&AReader);
  // A reader that is not an ini resource is reported with an empty file name. Both conditionals
  // yield strings that live until the call returns, so the views made from them stay valid.
  return DataPath(std::move(AValue), ini ? ini->FileName() : std::string(),
                  ASection.empty() ? AReader.CurrentBlock() : std::string(ASection), AKey);
}
