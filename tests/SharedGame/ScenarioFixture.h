#pragma once
// Small scenarios built in memory: ini files by virtual path, listed and opened through the
// loaders' file interface, with the data errors they report caught from the interface bridge.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SharedGame/ScenarioObjects.h"
#include "tests/SharedGame/ScenarioSample.h"

// Files by virtual path (compared without regard to case). Listings come in the order of
// a seeded shuffle when AShuffleSeed is set, as a file system might give them.
class TMemoryScenarioFiles : public IScenarioFiles {
public:
  void Add(const std::string& APath, const std::string& AText) { FFiles[FoldCase(APath)] = {APath, AText}; }
  void SetShuffleSeed(std::uint32_t ASeed) { FShuffleSeed = ASeed; }
  // "[block]key" of every required value found missing in any file opened, in order.
  const std::vector<std::string>& Missing() const { return *FMissing; }

  std::vector<std::string> ListObjects(std::string_view AFolder) override;
  std::unique_ptr<TGameStream> OpenIni(std::string_view APath) override;
  std::vector<std::string> IniSections(std::string_view APath) override;

private:
  const std::string& Text(std::string_view APath) const;

  TMemoryFiles FFiles;
  std::uint32_t FShuffleSeed = 0;
  std::shared_ptr<std::vector<std::string>> FMissing = std::make_shared<std::vector<std::string>>();
};

// A test with in-memory scenario files and a recording error box.
class ScenarioFixture : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // The error texts shown since the last call.
  std::vector<std::string> TakeErrors();

  TMemoryScenarioFiles Files;

private:
  std::shared_ptr<std::vector<std::string>> FErrors = std::make_shared<std::vector<std::string>>();
};

// What the error box shows for a language key without a text.
inline std::string KeyShown(const std::string& AKey) { return "<" + AKey + ">"; }
