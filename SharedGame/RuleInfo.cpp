/*
 * Builds the table of rules from one ini stream and hands them out by level and branch. Load
 * creates a TRuleInfo for each cell, and the constructor finds its own section through
 * Identificator. Title uses the same identifier to look up the language text, so ini sections and
 * text keys share one numbering.
 */
#include "SharedGame/RuleInfo.h"

#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioObjects.h"
#include "core/GameStream.h"

TRuleInfo::TRuleInfo(std::int32_t ABranch, std::int32_t ALevel, TGameStream& AReader)
    : FLevel(ALevel), FBranch(ABranch) {
  // Identificator uses FLevel and FBranch, so both must be set in the initialiser list before this
  // line. Level 2, branch 3 opens "Rule-8".
  const TStreamBlock block(AReader, Identificator());
  FBonuses.Load(AReader);
  FLogoNonActive = DataPath(AReader, "Img-NonAvailable", AReader.ReadStr("Img-NonAvailable"));
  FLogoActive = DataPath(AReader, "Img-Available", AReader.ReadStr("Img-Available"));
  FLogoSelected = DataPath(AReader, "Img-NonAvailable-Selected", AReader.ReadStr("Img-NonAvailable-Selected"));
  FLogoSelectedActive = DataPath(AReader, "Img-Available-Selected", AReader.ReadStr("Img-Available-Selected"));
}

std::string TRuleInfo::Identificator() const { return "Rule-" + IntToStr((FLevel - 1) * 5 + FBranch); }

std::string TRuleInfo::Title() const { return GameText("[Rules." + Identificator() + "].Name"); }

void TRulesTable::Load(IScenarioFiles& AFiles) {
  const auto reader = AFiles.OpenIni(":active:\\rules.ini");
  for (std::int32_t level = 1; level <= kLevels; ++level)
    for (std::int32_t branch = 1; branch <= kBranches; ++branch)
      FRules[level - 1][branch - 1] = std::make_unique<TRuleInfo>(branch, level, *reader);
}

const TRuleInfo& TRulesTable::Rule(std::int32_t ALevel, std::int32_t ABranch) const {
  // The range tests come first so that the null test never indexes outside the table.
  if (ALevel < 1 || ALevel > kLevels || ABranch < 1 || ABranch > kBranches || !FRules[ALevel - 1][ABranch - 1])
    throw ERangeError();
  return *FRules[ALevel - 1][ABranch - 1];
}
