#pragma once
// A data root in a temporary folder with the global file manager on it, and a subscriber that
// writes down what it hears.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "core/Streams.h"
#include "tests/support/TestSupport.h"

class FileManagerTest : public testing::Test {
protected:
  void TearDown() override { Close(); }

  // The manager over "<temp>/Data", made when first asked, after the test laid its files.
  TFileManager& Manager() {
    if (!FManager) {
      FManager = std::make_unique<TFileManager>((FDir.Path() / "Data").string());
      FM = FManager.get();
    }
    return *FManager;
  }
  void Close() {
    FM = nullptr;
    FManager.reset();
  }
  // Writes a file below the data root.
  void Write(const std::string& ARelative, const std::string& AContent) { FDir.WriteFile("Data/" + ARelative, AContent); }
  std::string Read(const std::string& AVirtual) {
    auto stream = Manager().GetFileStream(AVirtual, {});
    return stream ? stream->ReadAll() : "<none>";
  }
  static std::string ReadLink(const TFileLinkRef& ALink) {
    auto stream = ALink->GetFileStream({});
    return stream ? stream->ReadAll() : "<none>";
  }

  TTempDir FDir;
  std::unique_ptr<TFileManager> FManager;
};

// Writes "name:updated" or "name:deleted" into a shared log; AOnEvent runs after.
struct TRecorder {
  TRecorder(std::vector<std::string>* ALog, std::string AName) : Log(ALog), Name(std::move(AName)) {}

  std::vector<std::string>* Log;
  std::string Name;
  std::function<void(const std::string& AEvent)> OnEvent;

  static void Updated(void* AUserValue) { static_cast<TRecorder*>(AUserValue)->Hear("updated"); }
  static void Deleted(void* AUserValue) { static_cast<TRecorder*>(AUserValue)->Hear("deleted"); }
  TObjectContainer Container() { return {this, &Updated, &Deleted}; }

  void Hear(const std::string& AEvent) {
    Log->push_back(Name + ":" + AEvent);
    if (OnEvent) OnEvent(AEvent);
  }
};
