/*
 * Builds ideologies, leaders and advisors from scenario ini data and fills the lists that hold
 * them. Ideologies and leaders have an ini file each, found by listing a folder, while all
 * advisors share one file with a section apiece. The name an object is created with is both its
 * list key and the part of the text key under which its title is looked up. An advisor also turns
 * a fraction identifier into an object through a callback.
 */
#include "SharedGame/LeaderInfo.h"

#include <algorithm>

#include "SharedGame/GameTexts.h"
#include "core/GameStream.h"

TIdeologyInfo::TIdeologyInfo(std::string AName, TGameStream& AReader) : FIdentificator(std::move(AName)) {
  const TStreamBlock block(AReader, "main");
  FBonuses.Load(AReader);
  FImage = DataPath(AReader, "Img", AReader.ReadStr("Img"));
  // Keys count from 1 and the array from 0: i = 0 reads "CanUseRule-Rule-1" and i = 4 reads
  // "CanUseRule-Rule-5". CanUseRuleBranch undoes the same shift.
  for (std::size_t i = 0; i < FCanUseRuleBranch.size(); ++i)
    FCanUseRuleBranch[i] = AReader.ReadBool("CanUseRule-Rule-" + IntToStr(static_cast<std::int64_t>(i + 1)));
}

std::string TIdeologyInfo::Title() const { return GameText("[Ideologies." + FIdentificator + "].Name"); }

bool TIdeologyInfo::CanUseRuleBranch(std::int32_t ABranch) const {
  return ABranch >= 1 && ABranch <= 5 && FCanUseRuleBranch[static_cast<std::size_t>(ABranch - 1)];
}

TLeaderInfo::TLeaderInfo(std::string AName, TGameStream& AReader) : FIdentificator(std::move(AName)) {
  const TStreamBlock block(AReader, "main");
  Load(AReader);
}

// Opens no block itself: the caller must already stand in "main" for a leader or in the advisor's
// own section.
void TLeaderInfo::Load(TGameStream& AReader) {
  FBonuses.Load(AReader);
  FImage = DataPath(AReader, "Img", AReader.ReadStr("Img"));
  FIdeologyBonus = AReader.ReadInt("IdeologyBonus");
  FIdeology = AReader.ReadStr("Ideology");
}

std::string TLeaderInfo::GetTitle() const { return GameText("[Leaders." + FIdentificator + "].Name"); }

TAdvisorInfo::TAdvisorInfo(std::string AName, const TLoadFraction& AFractionLoader, TGameStream& AReader)
    : TLeaderInfo(std::move(AName)) {
  std::string fraction;
  {
    const TStreamBlock block(AReader, Identificator());
    Load(AReader);
    fraction = AReader.ReadStr("Fraction");
  }
  // The section block ended with the braces above, so whatever the loader reads is not read while
  // that section is still open.
  FFraction = AFractionLoader(fraction);
}

std::string TAdvisorInfo::GetTitle() const { return GameText("[Advisors." + Identificator() + "].Name"); }

void TIdeologiesList::Load(IScenarioFiles& AFiles) {
  for (const std::string& name : ListObjectsSorted(AFiles, ":active:\\ideologies"))
    Add(name, std::make_unique<TIdeologyInfo>(name, *AFiles.OpenIni(":active:\\ideologies\\" + name + ".ini")));
}

void TLeadersList::Load(IScenarioFiles& AFiles) {
  for (const std::string& name : ListObjectsSorted(AFiles, ":active:\\leaders"))
    Add(name, std::make_unique<TLeaderInfo>(name, *AFiles.OpenIni(":active:\\leaders\\" + name + ".ini")));
}

void TAdvisorsList::Load(IScenarioFiles& AFiles, const TLoadFraction& AFractionLoader) {
  const std::string path = ":active:\\Advisors.ini";
  const auto reader = AFiles.OpenIni(path);
  std::vector<std::string> sections = AFiles.IniSections(path);
  // Sorting without regard to case puts spellings of one name side by side, so the loop need only
  // look one kept name back. Stability lets the spelling listed first win: "Bob", "anna", "BOB"
  // becomes "anna", "Bob", "BOB", and "BOB" is skipped.
  std::ranges::stable_sort(sections, [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  const std::string* previous = nullptr;
  for (const std::string& section : sections) {
    // Spellings that differ only in case name the same advisor: a repetition, not a second one.
    if (previous && SameText(*previous, section)) {
      ReportDataError("[Other].Exception_58", section);
      continue;
    }
    previous = &section;
    Add(section, std::make_unique<TAdvisorInfo>(section, AFractionLoader, *reader));
  }
}
