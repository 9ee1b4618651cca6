#pragma once
// The twenty rules a fraction chooses from: one branch of five on each of four levels.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "SharedGame/Bonuses.h"

class IScenarioFiles;
class TGameStream;

class TRuleInfo {
public:
  // Reads the section "Rule-" + n, n = (ALevel - 1) * 5 + ABranch.
  TRuleInfo(std::int32_t ABranch, std::int32_t ALevel, TGameStream& AReader);

  // "Rule-" followed by the rule's number 1 to 20.
  std::string Identificator() const;
  std::string Title() const;
  const TBonusesList& FullBonuses() const { return FBonuses; }
  const std::string& LogoNonActive() const { return FLogoNonActive; }
  const std::string& LogoActive() const { return FLogoActive; }
  const std::string& LogoSelected() const { return FLogoSelected; }
  const std::string& LogoSelectedActive() const { return FLogoSelectedActive; }
  std::int32_t Level() const { return FLevel; }
  std::int32_t Branch() const { return FBranch; }

private:
  TBonusesList FBonuses;
  std::string FLogoNonActive;
  std::string FLogoActive;
  std::string FLogoSelected;
  std::string FLogoSelectedActive;
  std::int32_t FLevel = 0;   // 1 to 4
  std::int32_t FBranch = 0;  // 1 to 5
};

// The rules by level 1..4 and branch 1..5, read from ":active:\rules.ini".
class TRulesTable {
public:
  static constexpr std::int32_t kLevels = 4;
  static constexpr std::int32_t kBranches = 5;

  void Load(IScenarioFiles& AFiles);
  // ERangeError outside 1..4 and 1..5, or before Load.
  const TRuleInfo& Rule(std::int32_t ALevel, std::int32_t ABranch) const;

private:
  std::array<std::array<std::unique_ptr<TRuleInfo>, kBranches>, kLevels> FRules;
};
