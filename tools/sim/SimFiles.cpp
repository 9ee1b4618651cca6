/*
 * Turns game state, reports and saves into plain text for the tool, working through the virtual
 * file system and leaving no scratch file or mount behind when it succeeds.
 */
#include "tools/sim/SimFiles.h"

#include <memory>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "core/StrUtils.h"
#include "core/Streams.h"

namespace {

void RemoveSimScratch(const std::string& AScratch) {
  RemoveCache(AScratch);
  if (FM->FileExists(AScratch)) FM->DeleteFile(AScratch);
}

}  // namespace

std::string IniText(const std::string& AScratch, const std::function<void(TGameStream&)>& AWrite) {
  // Clears what a call whose AWrite threw has left, since such a call never reaches the removal at
  // the end.
  RemoveSimScratch(AScratch);
  {
    TIniWriter writer(AScratch);
    AWrite(writer);
  }
  SaveCache(AScratch);
  std::string text = FM->GetFileStream(AScratch, {})->ReadAll();
  RemoveSimScratch(AScratch);
  return text;
}

std::string OneLine(std::string AText) {
  // The pair goes first, so "a\r\nb" becomes "a b" with one blank, not two.
  for (const char* lineBreak : {"\r\n", "\r", "\n"}) AText = StringReplace(AText, lineBreak, " ", true);
  return AText;
}

std::string SaveMainIni(const std::string& AFile, const std::string& APassword) {
  const std::shared_ptr<TGameSave> save = TGameSave::Create(AFile, APassword);
  constexpr const char* kPeek = "\\:simpeek";
  FM->ConnectAddOnAs(save, kPeek);
  std::string text;
  try {
    text = FM->GetFileStream(std::string(kPeek) + "\\main.ini", {})->ReadAll();
  } catch (...) {
    // The mount must not outlive a failed read either.
    FM->DisconnectAddOn(save, kPeek);
    throw;
  }
  FM->DisconnectAddOn(save, kPeek);
  return text;
}
