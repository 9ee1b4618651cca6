#pragma once
// Ideologies, leaders and advisors: the bonus carriers that stand for a fraction's beliefs
// and its people, with their loaders.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "SharedGame/Bonuses.h"
#include "SharedGame/ScenarioObjects.h"

class TFractionInfo;
class TGameStream;

// Gives the fraction of that identifier, loading it on its first request.
using TLoadFraction = std::function<TFractionInfo*(std::string_view AName)>;

class TIdeologyInfo : public TUniqueNamedObject {
public:
  // Reads block "main" of the ideology's file.
  TIdeologyInfo(std::string AName, TGameStream& AReader);

  const std::string& GetIdentificator() const override { return FIdentificator; }
  std::string Title() const;
  const std::string& Image() const { return FImage; }
  const TBonusesList& FullBonuses() const { return FBonuses; }
  // Whether a fraction of this ideology may choose rule branch ABranch (1 to 5); false
  // outside that range.
  bool CanUseRuleBranch(std::int32_t ABranch) const;

private:
  std::string FIdentificator;
  std::string FImage;
  TBonusesList FBonuses;
  std::array<bool, 5> FCanUseRuleBranch{};  // branches 1..5
};

class TLeaderInfo {
public:
  // Reads block "main" of the leader's file.
  TLeaderInfo(std::string AName, TGameStream& AReader);
  virtual ~TLeaderInfo() = default;

  virtual std::string GetTitle() const;
  std::string Title() const { return GetTitle(); }
  const std::string& Identificator() const { return FIdentificator; }
  const std::string& Image() const { return FImage; }
  // The identifier of the ideology the leader belongs to.
  const std::string& Ideology() const { return FIdeology; }
  std::int32_t IdeologyBonus() const { return FIdeologyBonus; }
  const TBonusesList& FullBonuses() const { return FBonuses; }

protected:
  explicit TLeaderInfo(std::string AName) : FIdentificator(std::move(AName)) {}
  // Reads the leader keys of the current block.
  void Load(TGameStream& AReader);

private:
  std::string FIdentificator;
  std::string FImage;
  std::string FIdeology;
  std::int32_t FIdeologyBonus = 0;
  TBonusesList FBonuses;
};

// A leader who serves one fraction as its advisor.
class TAdvisorInfo : public TLeaderInfo {
public:
  // Reads the section AName with the leader keys and "Fraction", and takes that fraction
  // from AFractionLoader, which loads it when needed.
  TAdvisorInfo(std::string AName, const TLoadFraction& AFractionLoader, TGameStream& AReader);

  std::string GetTitle() const override;
  const TFractionInfo* Fraction() const { return FFraction; }

private:
  const TFractionInfo* FFraction = nullptr;
};

// The scenario's ideologies in listing order.
class TIdeologiesList : public TScenarioObjects<TIdeologyInfo> {
public:
  void Load(IScenarioFiles& AFiles);
};

// The scenario's leaders in listing order.
class TLeadersList : public TScenarioObjects<TLeaderInfo> {
public:
  void Load(IScenarioFiles& AFiles);
};

// The advisors of ":active:\Advisors.ini" in the order of their sections sorted by folded
// name; a section repeated in any letter case is reported (Exception_58) and skipped.
class TAdvisorsList : public TScenarioObjects<TAdvisorInfo> {
public:
  void Load(IScenarioFiles& AFiles, const TLoadFraction& AFractionLoader);
};
