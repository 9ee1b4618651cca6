/*
 * Provides an add-on whose members are texts in a map, and which a test can change while it is
 * mounted. Names are folded on the way in and on each lookup, so case never matters. One lock
 * guards the map and the remembered options, so a test may put and remove members while other
 * threads read.
 */
#pragma once
// An archive held in memory, for mounting as an add-on in tests.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileManagerUtils/AddOn.h"
#include "core/Streams.h"
#include "core/StrUtils.h"

class TTestAddOn : public IAddOn {
public:
  explicit TTestAddOn(std::map<std::string, std::string> AMembers) {
    // Names that differ only in case fall on one key, and the later one in map order wins.
    for (auto& [name, content] : AMembers) FMembers[FoldCase(name)] = content;
  }
  static std::shared_ptr<TTestAddOn> Make(std::map<std::string, std::string> AMembers) {
    return std::make_shared<TTestAddOn>(std::move(AMembers));
  }

  bool FileExist(const std::string& FileName) override {
    std::lock_guard lock(FLock);
    return FMembers.count(FoldCase(FileName)) != 0;
  }
  std::unique_ptr<TStream> GetFile(const std::string& FileName, TStreamOptions Options) override {
    std::lock_guard lock(FLock);
    // Remembered before the lookup, so a request for an unknown name is recorded as well.
    FLastOptions = Options;
    const auto found = FMembers.find(FoldCase(FileName));
    if (found == FMembers.end()) return nullptr;
    return std::make_unique<TMemoryStream>(found->second);
  }
  void GetFileList(std::vector<std::string>& List) override {
    std::lock_guard lock(FLock);
    // Adds to what the list already holds, and gives the folded names rather than the spelling the
    // test used.
    for (const auto& member : FMembers) List.push_back(member.first);
  }

  void Put(const std::string& AName, const std::string& AContent) {
    std::lock_guard lock(FLock);
    FMembers[FoldCase(AName)] = AContent;
  }
  void Remove(const std::string& AName) {
    std::lock_guard lock(FLock);
    FMembers.erase(FoldCase(AName));
  }
  TStreamOptions LastOptions() {
    std::lock_guard lock(FLock);
    return FLastOptions;
  }

private:
  std::mutex FLock;
  std::map<std::string, std::string> FMembers;
  TStreamOptions FLastOptions;
};
