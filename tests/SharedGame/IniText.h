#pragma once
// An ini file held in memory and read or written through the named-value stream, so that
// fixtures can be written in the ini text form right in a test.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/core/GameStream.h"

class TIniText : public TGameStream {
public:
  explicit TIniText(std::string_view AText = {});
  // Missing values go to ASink, shared with other streams.
  TIniText(std::string_view AText, std::shared_ptr<std::vector<std::string>> ASink);

  // "[block]key" of every required value found missing, in order.
  const std::vector<std::string>& Missing() const { return *FMissing; }
  // Section names in file order, repetitions included.
  std::vector<std::string> Sections() const;

  void ErrorValueNotExists(std::string_view AName) override;
  bool HasValue(std::string_view AName) override;
  std::string ReadStrWithDefault(std::string_view AName, std::string_view ADefault) override;
  void BeginBlock(std::string_view ABlockName) override;
  void EndBlock() override;
  bool HasBlock(std::string_view ABlockName) override;
  std::string CurrentBlock() override { return FCurrentBlock; }
  std::vector<std::string> BlockAsArray(std::string_view ABlockName) override;

protected:
  void DoWriteString(std::string_view AName, std::string_view AValue) override;
  void DoWriteBool(std::string_view AName, bool AValue) override;
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override;
  std::int32_t DoReadInt(std::string_view AName, std::int32_t ADefault) override;
  std::int64_t DoReadInt64(std::string_view AName, std::int64_t ADefault) override;
  bool DoReadBool(std::string_view AName, bool ADefault) override;
  float DoReadReal(std::string_view AName, float ADefault) override;

private:
  using TEntries = std::vector<std::pair<std::string, std::string>>;
  struct TSection {
    std::string Name;
    TEntries Entries;
  };
  TSection* FindSection(std::string_view AName);
  const std::string* FindValue(std::string_view AName);

  std::vector<TSection> FSections;
  std::string FCurrentBlock;
  std::vector<std::string> FBlocks;
  std::shared_ptr<std::vector<std::string>> FMissing = std::make_shared<std::vector<std::string>>();
};
