#pragma once
// Small scenarios laid in a temporary data folder and read the way the game reads them:
// through the file manager mounted at ":active:\", the ini cache and the language files,
// with everything the error box shows caught.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "SharedGame/ScenarioFiles.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "tests/support/TestSupport.h"

// The game's scenario files, with listings shuffled as a file system might give them.
class TShuffledScenarioFiles : public TActiveScenarioFiles {
public:
  std::vector<std::string> ListObjects(std::string_view AFolder) override;
  std::uint32_t Seed = 0;  // 0: the file manager's own order
};

// The texts the fixture gives the keys of values out of range.
inline constexpr std::string_view kBadValueInFile = "file %s [%s] %s: bad %s";
inline constexpr std::string_view kBadValueInSave = "save [%s] %s: bad %d";

// What the error box shows for a language key with its arguments.
template <class... TArgs>
std::string Shown(std::string_view AKey, const TArgs&... AArgs) {
  const TFormatArg args[] = {TFormatArg(AArgs)..., TFormatArg(0)};
  return KeyText(AKey, std::span<const TFormatArg>(args, sizeof...(TArgs)));
}

class ScenarioFixture : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Lays a file at its virtual path under ":active:\"; the file manager is made again at its
  // next use, so files may be replaced between loads.
  void AddFile(const std::string& APath, const std::string& AText);
  // A text of the language files.
  void AddText(const std::string& AKey, const std::string& AText);
  // The files as the loaders see them.
  TShuffledScenarioFiles& Files();
  // A reader on ":active:\" + AName, laid with AText.
  std::unique_ptr<TGameStream> Reader(const std::string& AName, const std::string& AText);
  // The texts the error box showed since the last call.
  std::vector<std::string> TakeErrors();

private:
  void Unmount();

  TTempDir FDir;
  std::unique_ptr<TFileManager> FManager;
  TShuffledScenarioFiles FFiles;
  // Texts of values out of range by default: the loaders must show them by key, with every argument.
  std::string FTexts = "[Other].BadValueInFile;" + std::string(kBadValueInFile) + "\n[Other].BadValueInSave;" +
                       std::string(kBadValueInSave) + "\n";
  std::shared_ptr<std::vector<std::string>> FErrors = std::make_shared<std::vector<std::string>>();
};

// What the error box shows for a required key that a file lacks.
std::string MissingKey(const std::string& AFile, const std::string& ASection, const std::string& AKey);
std::vector<std::string> MissingKeys(const std::string& AFile, const std::string& ASection,
                                     std::initializer_list<const char*> AKeys);
// What the error box shows for a value of a data file or a save outside its range.
inline std::string BadValue(const std::string& AFile, const std::string& ASection, const std::string& AKey,
                            const std::string& AValue) {
  return Format(kBadValueInFile, AFile, ASection, AKey, AValue);
}
inline std::string BadSaveValue(const std::string& ASection, const std::string& AKey, std::int32_t AValue) {
  return Format(kBadValueInSave, ASection, AKey, AValue);
}
// What the error box shows for a language key without a text.
inline std::string KeyShown(const std::string& AKey) { return "<" + AKey + ">"; }
