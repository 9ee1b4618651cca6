/*
 * Checks the status comparisons, name lookups, recruit arithmetic and ordinal conversions of the
 * game constants, then the diplomacy record in its two stored forms. The first group calls free
 * functions directly and needs no setup. The record tests write a fraction number and a status
 * under a prefix and build a second record from the same storage, once through memory streams and
 * once through an INI block, so writer and reader are held to the same keys. An ordinal past the
 * last status must raise the same range error whether it is converted directly or arrives inside a
 * record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioTypes.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "FileManagerUtils/IniStreams.h"
#include "tests/SharedGame/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using enum TDiplomacyStatus;

// The plain status an "always" status stands for, spelled out case by case.
TDiplomacyStatus Plain(TDiplomacyStatus A) {
  // dsSelf takes the default branch and stands for itself, so the comparison below expects it to
  // equal no other status.
  switch (A) {
    case dsAlwaysWar: return dsWar;
    case dsAlwaysNeutral: return dsNeutral;
    case dsAlwaysAlly: return dsAlly;
    default: return A;
  }
}

TEST(GameConstantsTest, AlwaysStatusesEqualTheirPlainStatusAndSelfOnlyItself) {
  // Both orders of each pair are run, so a comparison that unfolds the "always" form on one side
  // only would fail.
  for (TDiplomacyStatus a : EnumValues<TDiplomacyStatus>())
    for (TDiplomacyStatus b : EnumValues<TDiplomacyStatus>())
      EXPECT_EQ(IsDiplomacyStatusEquals(a, b), Plain(a) == Plain(b)) << Ord(a) << " vs " << Ord(b);
  // These two checks do not go through Plain, so a mistake there that happened to match one in the
  // tested function would still show.
  EXPECT_TRUE(IsDiplomacyStatusEquals(dsAlwaysNeutral, dsNeutral));
  EXPECT_FALSE(IsDiplomacyStatusEquals(dsSelf, dsAlwaysAlly));
}

TEST(GameConstantsTest, NoAllyIsWarOrNeutralityOnly) {
  const struct {
    TDiplomacyStatus Status;
    bool NoAlly;
  } cases[] = {{dsWar, true},         {dsNeutral, true},        {dsAlly, false},       {dsSelf, false},
               {dsAlwaysWar, true},   {dsAlwaysNeutral, true},  {dsAlwaysAlly, false}};
  // dsSelf is expected to give false although it is no alliance: the function asks for war or
  // neutrality, not for "anything but ally".
  for (const auto& c : cases) EXPECT_EQ(IsDiplomacyStatusNoAlly(c.Status), c.NoAlly) << Ord(c.Status);
}

TEST(GameConstantsTest, ConvertDifficultyMatchesNamesWithoutRegardToCase) {
  using enum TDifficulty;
  // Where a name should match, the default differs from the expected level, so falling back cannot
  // pass for a match. " Novice" with its leading space must give the default difMaster, which
  // shows that names are not trimmed.
  const struct {
    const char* Name;
    TDifficulty Default, Expected;
  } cases[] = {{"veteran", difNovice, difVeteran}, {"MASTER", difNovice, difMaster},
               {"Skilled", difMaster, difSkilled}, {"Grandmaster", difSkilled, difSkilled},
               {"", difVeteran, difVeteran},       {" Novice", difMaster, difMaster}};
  for (const auto& c : cases) EXPECT_EQ(ConvertDifficulty(c.Name, c.Default), c.Expected) << c.Name;
}

TEST(GameConstantsTest, RecruitArithmeticIsRankByRankAndRaisesOnOverflow) {
  // Only overflow is an error; a rank may go below zero, here 1 - 2 = -1.
  EXPECT_EQ(DecreaseRecruits(TRecruits{{1, 0, 0, 0}}, TRecruits{{2, 0, 0, 0}}), (TRecruits{{-1, 0, 0, 0}}));
  EXPECT_EQ(IncreaseRecruits(TRecruits{{1, 2, 3, 4}}, TRecruits{{10, 20, 30, 40}}), (TRecruits{{11, 22, 33, 44}}));
  // The overflowing rank is the last one here and the second one below, with zeros elsewhere, so a
  // check of the first rank alone would not do.
  EXPECT_THROW(IncreaseRecruits(TRecruits{{0, 0, 0, INT32_MAX}}, TRecruits{{0, 0, 0, 1}}), EIntOverflow);
  EXPECT_THROW(DecreaseRecruits(TRecruits{{0, INT32_MIN, 0, 0}}, TRecruits{{0, 1, 0, 0}}), EIntOverflow);
  EXPECT_TRUE(RecruitsIsZero(TRecruits{}));
  // A single negative rank already counts as not zero.
  EXPECT_FALSE(RecruitsIsZero(TRecruits{{0, 0, 0, -1}}));
}

// A table with a missing initialiser would leave an empty name that no file can match.
TEST(GameConstantsTest, EveryNameTableEntryIsSpelledOut) {
  // Reports the table and the index of a blank entry; AFirst lets a table leave out its leading
  // entries.
  auto expectFull = [](std::span<const std::string_view> ANames, std::size_t AFirst, const char* ATable) {
    for (std::size_t i = AFirst; i < ANames.size(); ++i) EXPECT_FALSE(ANames[i].empty()) << ATable << "[" << i << "]";
  };
  expectFull(Artifacts, 0, "Artifacts");
  expectFull(MutantsParts, 0, "MutantsParts");
  expectFull(GameEndReasons, 0, "GameEndReasons");
  expectFull(UnitTypes, 0, "UnitTypes");
  expectFull(DifficultyLevels, 0, "DifficultyLevels");
  expectFull(Campaings, 0, "Campaings");
  expectFull(StoryEventTypes, 1, "StoryEventTypes");
  expectFull(SpecialEventNames, 0, "SpecialEventNames");
  expectFull(SpecialEventParamsNames, 0, "SpecialEventParamsNames");
  expectFull(DiplomaticActionKeys, 0, "DiplomaticActionKeys");
  // A full table can still be in the wrong order, so one entry is also compared under its
  // enumerator.
  EXPECT_EQ(StoryEventTypes[TStoryEventType::setChangeIdeology], "ChangeIdeology");
}

TEST(GameConstantsTest, NameLookupIgnoresCaseAndNeverMatchesTheEmptyEntry) {
  // The starting value serves as a marker: a failed lookup must leave the output as it was.
  TStoryEventType type = TStoryEventType::setInfo;
  EXPECT_FALSE(TryEnumByName(StoryEventTypes, "", type));
  EXPECT_EQ(type, TStoryEventType::setInfo);
  EXPECT_TRUE(TryEnumByName(StoryEventTypes, "checkgreaterorequalresources", type));
  EXPECT_EQ(type, TStoryEventType::setCheckGEResources);
  // The table's spelling counts, not the enumerator's: setCheckGEResources is found as
  // "CheckGreaterOrEqualResources" only.
  EXPECT_FALSE(TryEnumByName(StoryEventTypes, "CheckGEResources", type));
}

TEST(GameConstantsTest, OrdinalsOutsideTheirTypeRaiseRangeErrors) {
  // 6 is the last status and 7 the first ordinal past it, so the pair pins the upper bound.
  EXPECT_EQ(EnumFromOrdinal<TDiplomacyStatus>(6), dsAlwaysAlly);
  EXPECT_RAISES_MSG(EnumFromOrdinal<TDiplomacyStatus>(7), ERangeError, "TDiplomacyStatus: 7 is out of range");
  EXPECT_THROW(EnumFromOrdinal<TTypeRecruit>(-1), ERangeError);
  EXPECT_THROW(EnumFromOrdinal<TAIBlock>(INT64_MAX), ERangeError);
}

TEST(GameConstantsTest, DiplomaticStatusRecordTravelsUnderItsPrefix) {
  const TFractionDiplomacyStatus sent(3, dsAlwaysNeutral);
  TMemoryResourceWriter writer;
  // Two records share one stream, and their prefixes alone keep the keys apart.
  sent.Save(writer, "A");
  TFractionDiplomacyStatus(1, dsSelf).Save(writer, "B");
  TMemoryStream& bytes = writer.GetMemory();
  TMemoryResourceReader reader(bytes.Memory(), bytes.GetSize());
  EXPECT_EQ(TFractionDiplomacyStatus(reader, "A"), sent);
  EXPECT_EQ(TFractionDiplomacyStatus(reader, "B"), TFractionDiplomacyStatus(1, dsSelf));

  // A peer whose build knows more statuses must not hand us one we cannot index.
  TMemoryResourceWriter bad;
  // The fraction number is acceptable, so the error can come only from the status, one past the
  // last ordinal 6.
  bad.WriteValue("C-DipOtherFrac", 2);
  bad.WriteValue("C-DipStatus", 7);
  TMemoryStream& badBytes = bad.GetMemory();
  TMemoryResourceReader badReader(badBytes.Memory(), badBytes.GetSize());
  EXPECT_RAISES_MSG(TFractionDiplomacyStatus(badReader, "C"), ERangeError, "TDiplomacyStatus: 7 is out of range");
}

using DiplomaticStatusIniTest = ScenarioFixture;

TEST_F(DiplomaticStatusIniTest, RecordIsWrittenAsTwoKeysAndReadBack) {
  AddFile(":active:\\event.ini", "[Event]\n");
  Files();
  TIniWriter ini(":active:\\event.ini");
  ini.BeginBlock("Event");
  const TFractionDiplomacyStatus sent(3, dsAlwaysNeutral);
  sent.Save(ini, "Peer");
  EXPECT_EQ(ini.ReadStr("Peer-DipOtherFrac"), "3");
  // 5 is the ordinal of dsAlwaysNeutral. The Diplomacy section of a saved game has its own codes
  // and writes the same status as 4.
  EXPECT_EQ(ini.ReadStr("Peer-DipStatus"), "5");
  EXPECT_EQ(TFractionDiplomacyStatus(ini, "Peer"), sent);
}

TEST_F(DiplomaticStatusIniTest, RecordRefusesAnUnknownStatus) {
  const auto ini = Reader("event.ini", "[Event]\nX-DipOtherFrac=2\nX-DipStatus=9\n");
  ini->BeginBlock("Event");
  EXPECT_RAISES_MSG(TFractionDiplomacyStatus(*ini, "X"), ERangeError, "TDiplomacyStatus: 9 is out of range");
}

TEST_F(DiplomaticStatusIniTest, RecordReportsMissingKeysAndReadsZero) {
  const auto ini = Reader("event.ini", "[Event]\n");
  ini->BeginBlock("Event");
  // A missing number reads as 0, and ordinal 0 is dsWar, so an absent record comes out as war with
  // fraction 0 instead of raising.
  EXPECT_EQ(TFractionDiplomacyStatus(*ini, "X"), TFractionDiplomacyStatus(0, dsWar));
  // The reports come in reading order, the fraction before the status.
  EXPECT_EQ(TakeErrors(), (std::vector<std::string>{MissingKey(":active:\\event.ini", "Event", "X-DipOtherFrac"),
                                                    MissingKey(":active:\\event.ini", "Event", "X-DipStatus")}));
}

}  // namespace
