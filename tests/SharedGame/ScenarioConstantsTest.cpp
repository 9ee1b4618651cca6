/*
 * Checks how the scenario's constants are read from the text of its settings: the defaults, the
 * spelling of the keys, and what happens to values that cannot be used. Each test loads a short
 * text through LoadConstants and compares the getters' answers. Unusable values fall into two
 * kinds: some are reported and replaced or left out, which the tests see through TakeErrors, while
 * a malformed zone list ends the load with an exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedGame/ScenarioConstants.h"
#include "core/SysUtils.h"
#include "tests/SharedGame/ScenarioFixture.h"

namespace {

using enum TFractionResources;

class ScenarioConstantsTest : public ScenarioFixture {
protected:
  // The constants of a "settings.ini" of that text.
  TScenarioSettingsInfo LoadConstants(const std::string& AText) {
    TScenarioSettingsInfo info;
    info.Load(*Reader("settings.ini", AText));
    return info;
  }
};

TEST_F(ScenarioConstantsTest, EmptyMainBlockGivesTheDefaultsAndReportsOnlyTheLogos) {
  const TScenarioSettingsInfo info = LoadConstants("[Main]\n");
  // The other keys fall back silently; of the missing ones only the two logos are reported.
  EXPECT_EQ(TakeErrors(), MissingKeys(":active:\\settings.ini", "Main", {"ScenarioLogo-Standart", "ScenarioLogo-Active"}));
  EXPECT_EQ(info.GetFractionResourcesString(frSupplies), "Supplies");
  EXPECT_EQ(info.GetFractionResourcesString(frMedic), "Medic");
  EXPECT_EQ(info.GetFractionResourcesString(frFood), "Food");
  EXPECT_EQ(info.GetFractionResourcesString(frCommands), "Comands");
  EXPECT_EQ(info.GetFractionResourcesString(frHightParts), "HightParts");
  EXPECT_EQ(info.GetFractionResourcesString(frMaster), "Master");
  EXPECT_EQ(info.RearmRule(), TRearmRule::trrDefault);
  EXPECT_EQ(info.OwnerFractionOfAbandonedZone(), "Mutants");
  EXPECT_EQ(info.DefaultLocale(), "ruru");
  EXPECT_EQ(info.MoneyRequestLimit(), 50000);
  EXPECT_EQ(info.Map(), "");
  // An event without a key of its own keeps the name from the built-in table.
  for (const TSpecialEvents event : EnumValues<TSpecialEvents>())
    EXPECT_EQ(info.SpecialEventNamesList(event), SpecialEventNames[event]);
  EXPECT_FALSE(info.HasMusic());
  EXPECT_FALSE(info.HasAmbient());
  // Choosing a file from an empty list throws, so HasMusic and HasAmbient tell beforehand whether
  // there is one to choose.
  EXPECT_THROW(info.GetNameMusicFileScenario(), ERangeError);
  EXPECT_THROW(info.GetNameAmbientSoundFileScenario(), ERangeError);
}

TEST_F(ScenarioConstantsTest, ReadsTheKeysUnderTheirOwnSpellings) {
  const TScenarioSettingsInfo info = LoadConstants(
      "[Main]\nMedicName=Bandage\nBasedChanceOfDethForSearchArts=11\nMaxAutoArtsNameRule=13\n"
      "PartAutoArtsNameRule=8\nBasedCostForUpgradeAmmo-Comands=2\nBasedCostForUpgradeAmmo-Money=25,5\n"
      "End-Standart-Victory=True\nEnd-EventFlag-Lose=1\nActiveMutantScaleForMutantUnit4=8\n"
      "MoveAndAtackArmyThroughAllyCanChange=2\nMoveAndAtackArmyThroughAllyDefault=1\nRearmRule=2\n"
      "BurstNumEvent=Shimmer\nDefaultLocale=EnUs\nGroupsForPlayer= a , b,,c\nDisabledZonesForMainBase=5,22\n"
      "ScenarioLogo-Standart=s.png\nScenarioLogo-Active=a.png\n"
      "[AmbientSounds]\nsfx\\wind.wav\n\n[Music]\nmusic\\one.wav\n");
  EXPECT_EQ(info.GetFractionResourcesString(frMedic), "Bandage");
  EXPECT_EQ(info.BasedChanceOfDeathForSearchArts(), 11);
  EXPECT_EQ(info.IndexRuleForMaxAutoSearchArts(), 13);
  EXPECT_EQ(info.IndexRuleForPartAutoSearchArts(), 8);
  EXPECT_EQ(info.BasedCostForUpgradeAmmoComands(), 2);
  // The text "25,5" has a decimal comma and still reads as 25.5.
  EXPECT_DOUBLE_EQ(info.BasedCostForUpgradeAmmoMoney(), 25.5);
  EXPECT_TRUE(info.EndStandardVictory());
  EXPECT_TRUE(info.EndEventFlagLose());
  EXPECT_FALSE(info.EndStepVictory());
  EXPECT_EQ(info.ActiveMutantScaleForMutant()[TTypeRecruit::trMaster], 8);
  // The two keys are separate: CanChange=2 gives moving and attacking here, while Default=1 gives
  // plain moving in the getter below and in the defaults for a new game.
  EXPECT_EQ(info.ThroughAlliesMoveOption(), TThroughAlliesMoveOption::tamoMoveAndAttack);
  EXPECT_EQ(info.ThroughAlliesMoveOptionDefault(), TThroughAlliesMoveOption::tamoMove);
  EXPECT_EQ(info.NewGameDefaults().ThroughAlliesMoveOptionDefault, TThroughAlliesMoveOption::tamoMove);
  EXPECT_EQ(info.RearmRule(), TRearmRule::trrExactlyTheSame);
  EXPECT_EQ(info.SpecialEventNamesList(TSpecialEvents::seBurstEvent), "Shimmer");
  // Renaming one event leaves the others with their built-in names.
  EXPECT_EQ(info.SpecialEventNamesList(TSpecialEvents::seNoFoodEvent), "NoFood");
  // The locale is brought to lower case: "EnUs" becomes "enus".
  EXPECT_EQ(info.DefaultLocale(), "enus");
  // Items are trimmed and empty ones dropped, so " a , b,,c" gives three groups.
  EXPECT_EQ(info.PlayerGroups(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(info.DisabledZonesForMainBase(), (std::vector<std::int32_t>{5, 22}));
  EXPECT_EQ(info.ScenarioLogo(false), "s.png");
  EXPECT_EQ(info.ScenarioLogo(true), "a.png");
  EXPECT_EQ(info.AmbientSounds(), (std::vector<std::string>{"sfx\\wind.wav"}));
  // With a single track listed, the result does not depend on how one is chosen.
  EXPECT_EQ(info.GetNameMusicFileScenario(), "music\\one.wav");
}

// Logos, music and ambient sounds stay inside the mounted layers: a path that would climb out
// is reported and left out.
TEST_F(ScenarioConstantsTest, LogosAndSoundsOutsideTheDataAreReportedAndLeftOut) {
  // Three forms are refused: climbing with "..", starting at the root, and naming a drive. A
  // relative path with forward slashes, as in "music/two.wav", is accepted.
  const TScenarioSettingsInfo info = LoadConstants(
      "[Main]\nScenarioLogo-Standart=..\\..\\logo.png\nScenarioLogo-Active=\\etc\\a.png\n"
      "[AmbientSounds]\nsfx\\wind.wav\n..\\x.wav\n[Music]\nc:\\music\\one.wav\nmusic/two.wav\n");
  EXPECT_EQ(info.ScenarioLogo(false), "");
  EXPECT_EQ(info.ScenarioLogo(true), "");
  EXPECT_EQ(info.AmbientSounds(), (std::vector<std::string>{"sfx\\wind.wav"}));
  EXPECT_EQ(info.Music(), (std::vector<std::string>{"music/two.wav"}));
  const auto bad = [](const char* ASection, const char* AKey, const char* AValue) {
    return BadValue(":active:\\settings.ini", ASection, AKey, AValue);
  };
  // Lines in the sound sections have no key, so a report gives their position counted from 1:
  // "..\x.wav" is the second ambient line, the drive path the first music line. The accepted
  // neighbours stay in the lists.
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{bad("Main", "ScenarioLogo-Standart", "..\\..\\logo.png"),
                                                    bad("Main", "ScenarioLogo-Active", "\\etc\\a.png"),
                                                    bad("AmbientSounds", "2", "..\\x.wav"),
                                                    bad("Music", "1", "c:\\music\\one.wav")}));
}

TEST_F(ScenarioConstantsTest, StandardResourcesAndListsCompareWithoutCase) {
  const TScenarioSettingsInfo info = LoadConstants(
      "[Main]\nFoodName=Bread\nNoBaseNeeded=Mutants\nBrainPsyAffectedZones=4,5\nBrainMixerAffectedZones=30\n");
  struct TCase {
    const char* Name;
    bool Found;
    TFractionResources Resource;
  };
  // A name set in the file replaces the built-in one: with FoodName=Bread, "BREAD" is found and
  // "Food" no longer is. "medic" and "comands" still match their defaults, and an empty name
  // matches nothing.
  for (const TCase& c : {TCase{"medic", true, frMedic}, TCase{"BREAD", true, frFood}, TCase{"Food", false, frMoney},
                         TCase{"comands", true, frCommands}, TCase{"", false, frMoney}}) {
    TFractionResources resource = frMoney;
    EXPECT_EQ(info.IsStandardResource(c.Name, resource), c.Found) << c.Name;
    // The resource is compared only after a match; what a failed lookup leaves in it is not part
    // of this check.
    if (c.Found) {
      EXPECT_EQ(resource, c.Resource) << c.Name;
    }
  }
  EXPECT_FALSE(info.IsEnableAutoMainBase("mutants"));
  EXPECT_TRUE(info.IsEnableAutoMainBase("wardens"));
  EXPECT_TRUE(info.BrainPsyWorkForZona(5));
  // The two installations keep separate lists: zone 30 belongs to the mixer alone.
  EXPECT_FALSE(info.BrainPsyWorkForZona(30));
  EXPECT_TRUE(info.BrainMixerWorkForZona(30));
}

TEST_F(ScenarioConstantsTest, OutOfRangeOptionsAreReportedAndTakeTheirDefaults) {
  // 3 lies just past the highest value of both options and -1 just below the lowest. The logos are
  // given so that no reports of missing keys mix with the expected ones.
  const TScenarioSettingsInfo info = LoadConstants(
      "[Main]\nMoveAndAtackArmyThroughAllyCanChange=3\nMoveAndAtackArmyThroughAllyDefault=-1\nRearmRule=3\n"
      "ScenarioLogo-Standart=a\nScenarioLogo-Active=b\n");
  EXPECT_EQ(info.ThroughAlliesMoveOption(), TThroughAlliesMoveOption::tamoNone);
  EXPECT_EQ(info.ThroughAlliesMoveOptionDefault(), TThroughAlliesMoveOption::tamoNone);
  EXPECT_EQ(info.RearmRule(), TRearmRule::trrDefault);
  // Reports come in the order the load reads the keys, not in that of the text: RearmRule stands
  // last in the file but is reported second.
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{
                              BadValue("settings.ini", "Main", "MoveAndAtackArmyThroughAllyCanChange", "3"),
                              BadValue("settings.ini", "Main", "RearmRule", "3"),
                              BadValue("settings.ini", "Main", "MoveAndAtackArmyThroughAllyDefault", "-1")}));
}

TEST_F(ScenarioConstantsTest, AZoneListThatIsNoListOfNumbersRefusesTheLoad) {
  // Unlike an option out of range, the "x" is neither reported nor replaced by a default; the
  // exception leaves Load, so no constants are returned.
  EXPECT_THROW(LoadConstants("[Main]\nBrainPsyAffectedZones=4,x\n"), EConvertError);
}

}  // namespace
