// The saves list's preview of a save found in the saves folder. The first byte chooses what the
// rest is: bit 0 set, the save archive itself (mounted as the list mounts it); clear, the
// archive's "main.ini". Whatever the bytes, the preview is made or refused with one of our
// errors, nothing is reported to the error box, and a made preview describes itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/SavePreview.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "tests/fuzz/FuzzSample.h"

namespace {

TFuzzSample& Sample() {
  static TFuzzSample sample("tv_fuzz_save_preview");
  return sample;
}

int Reports = 0;

TSavePreview PreviewOfArchive(TFuzzSample& ASample, const std::string& ABytes) {
  ASample.Files->Put("save.qors", ABytes);
  const auto archive = TSaveArchive::Open(":active:\\save.qors", "");
  FM->ConnectAddOnAs(archive, ":testsave");
  try {
    TIniReader reader(":testsave\\main.ini");
    TSavePreview preview = ReadSavePreview(reader);
    FM->DisconnectAddOn(archive, ":testsave");
    RemoveCache(":testsave\\main.ini");
    return preview;
  } catch (...) {
    FM->DisconnectAddOn(archive, ":testsave");
    RemoveCache(":testsave\\main.ini");
    throw;
  }
}

TSavePreview PreviewOfText(TFuzzSample& ASample, const std::string& AText) {
  ASample.Files->Put("preview.ini", AText);
  RemoveCache(":active:\\preview.ini");
  TIniReader reader(":active:\\preview.ini");
  return ReadSavePreview(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 1 || ASize > 256 * 1024) return 0;
  TFuzzSample& sample = Sample();
  TGlobal::SetErrorMessage([](const std::string&) { ++Reports; });
  const bool archive = (AData[0] & 1) != 0;
  const std::string input(reinterpret_cast<const char*>(AData) + 1, ASize - 1);
  try {
    const TSavePreview preview = archive ? PreviewOfArchive(sample, input) : PreviewOfText(sample, input);
    TSavePreviewTexts texts;
    texts.Text = [](std::string_view AKey) { return std::string(AKey) + " %s %s %d"; };
    texts.Nickname = [](std::int32_t APlayer) { return std::to_string(APlayer); };
    texts.PlayerGroups = {"wardens", "drifters", "ashen"};
    Check(!SaveDescription(preview, texts).empty());
  } catch (const Exception&) {
    // a refusal with one of the system's errors is a valid outcome
  }
  while (TThread::CheckSynchronize(0)) {  // reports queued to the error box
  }
  Check(Reports == 0);
  return 0;
}
