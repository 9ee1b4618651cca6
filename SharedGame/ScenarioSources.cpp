/*
 * Answers file queries and opens raw streams through the file manager; a missing file gives a null
 * stream.
 */
#include "SharedGame/ScenarioSources.h"

#include "FileManagerUtils/FileManager.h"
#include "core/Streams.h"

bool TFileManagerScenarioFiles::FileExists(std::string_view APath) { return FM->FileExists(APath); }

std::unique_ptr<TStream> TFileManagerScenarioFiles::OpenFile(std::string_view APath) {
  if (!FM->FileExists(APath)) return nullptr;
  return FM->GetFileStream(APath, {});
}
