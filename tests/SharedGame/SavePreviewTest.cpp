// The saves list's preview of a save: its header and day read whole or refused, and the
// description made of them.
#include <gtest/gtest.h>

#include <map>

#include "SharedGame/SavePreview.h"
#include "core/GameStream.h"
#include "tests/SharedGame/ScenarioFixture.h"

namespace {

// The raw string starts with a line break, so every line, the first included, follows a "\n".
// PreviewHeaderWith relies on this to find a key at the start of its line.
const char* const kPreviewHeader = R"(
[Scenario]
PlayersCount=1
PlayerGroup-1=1
SaveGameVersion=0.1.0.0
SaveDate=14.12.2024 06:30:00
RandomSeed=7
ActivePlayerIndex=1
ActiveFraction=2
CampaningName=jorv
ScenarioName=ferrocove
RandomEventsEnabled=True
StoryEventsEnabled=False
MoveAndAtackArmyThroughAlly=0
BurstEnabled=0
DifficultyLevel=Veteran
Step=2
)";

// The header with AKey's line replaced by ALine (an empty line drops the key).
std::string PreviewHeaderWith(const std::string& AKey, const std::string& ALine) {
  std::string text = kPreviewHeader;
  // The "\n" before and the "=" after make the whole key match, not a part of a longer one; the +
  // 1 then steps over the line break to the line's first character. AKey must be in the header,
  // because npos + 1 wraps to 0 and would point at the start of the text.
  const std::size_t at = text.find("\n" + AKey + "=") + 1;
  // The length counts the closing line break too, so an empty ALine leaves no blank line behind.
  text.replace(at, text.find('\n', at) + 1 - at, ALine.empty() ? "" : ALine + "\n");
  return text;
}

// Texts that show their key and arguments, so a description tells what went into it.
TSavePreviewTexts PreviewTexts() {
  // std::less<> lets the lookup take a string_view without building a string. Being static, the
  // map outlives this call and the lambda below can use it without a capture.
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"[Window_SaveList].SaveMainDesc", "saved %s, %s, day %d"},
      {"[Window_SaveList].SaveSinglePlayer", "; playing %s"},
      {"[Window_SaveList].SaveMultiplayerList", "; %s as %s"},
      {"[Common_Strings].DifLevel3", "veteran"},
      {"[Groups.:Spectator.:main].Name", "judge"},
      {"[Groups.wardens.:main].Name", "Wardens"},
      {"[Groups.drifters.:main].Name", "Drifters"},
      {"[Groups.ashen.:main].Name", "Ashen"},
  };
  TSavePreviewTexts result;
  result.Text = [](std::string_view AKey) {
    const auto found = texts.find(AKey);
    // An unknown key comes back in angle brackets, so a wrong lookup shows up in the compared
    // description.
    return found == texts.end() ? "<" + std::string(AKey) + ">" : found->second;
  };
  result.Nickname = [](std::int32_t APlayer) { return "P" + std::to_string(APlayer); };
  // Group numbers in the saves index this list: 0 is wardens, 1 drifters, 2 ashen.
  result.PlayerGroups = {"wardens", "drifters", "ashen"};
  return result;
}

using SavePreviewTest = ScenarioFixture;

TEST_F(SavePreviewTest, AWholeHeaderGivesItsDayAndSlots) {
  const auto ini = Reader("main.ini", kPreviewHeader);
  const TSavePreview preview = ReadSavePreview(*ini);
  EXPECT_EQ(preview.Day, 2);
  EXPECT_EQ(preview.Header.Fractions, std::vector<std::int32_t>{1});
  EXPECT_EQ(preview.Header.ScenarioName, "ferrocove");
  // The reader must be back outside any block, as it was before the call.
  EXPECT_EQ(ini->CurrentBlock(), "");
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(SavePreviewTest, ADamagedHeaderIsRefusedWithoutAReport) {
  const struct {
    const char* Key;
    std::string Line;
  } cases[] = {
      {"Step", ""},
      {"SaveGameVersion", ""},
      {"DifficultyLevel", ""},
      {"PlayerGroup-1", ""},
      // A count beyond the slots the file holds.
      {"PlayersCount", "PlayersCount=2000000000"},
      {"PlayersCount", "PlayersCount=-1"},
  };
  for (const auto& c : cases) {
    const auto ini = Reader("main.ini", PreviewHeaderWith(c.Key, c.Line));
    EXPECT_THROW(ReadSavePreview(*ini), EDamagedSaveException) << c.Key << " -> " << c.Line;
    // The block must be closed on the way out of a failed read as well.
    EXPECT_EQ(ini->CurrentBlock(), "") << c.Key;
  }
  // An option value outside its range is told apart from a damaged header: it raises ERangeError
  // instead.
  const auto option = Reader("main.ini", PreviewHeaderWith("MoveAndAtackArmyThroughAlly", "MoveAndAtackArmyThroughAlly=9"));
  EXPECT_THROW(ReadSavePreview(*option), ERangeError);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(SavePreviewTest, TheDescriptionNamesTheDateDifficultyDayAndWhoPlays) {
  // With one player the active fraction names the group: slot 1 with fraction 2 gives Ashen, not
  // Drifters. A slot of -2 is the judge whatever the fraction, and fraction 5, beyond the three
  // groups, gives an empty name. With several players the slots decide: 0, -2 and 1 give Wardens,
  // judge and Drifters, and fraction 2 plays no part.
  const struct {
    const char* Case;
    std::string Slots;
    std::string ActiveFraction;
    std::string Expected;
  } cases[] = {
      {"one player: the current fraction's group", "PlayersCount=1\nPlayerGroup-1=1", "ActiveFraction=2",
       "saved 14.12.2024 06:30:00, veteran, day 2; playing Ashen"},
      {"a lone judge", "PlayersCount=1\nPlayerGroup-1=-2", "ActiveFraction=0",
       "saved 14.12.2024 06:30:00, veteran, day 2; playing judge"},
      {"no fraction stands for no group", "PlayersCount=1\nPlayerGroup-1=-1", "ActiveFraction=5",
       "saved 14.12.2024 06:30:00, veteran, day 2; playing "},
      {"each player of a hot seat with the slot's own group", "PlayersCount=3\nPlayerGroup-1=0\nPlayerGroup-2=-2\nPlayerGroup-3=1",
       "ActiveFraction=2", "saved 14.12.2024 06:30:00, veteran, day 2; P1 as Wardens; P2 as judge; P3 as Drifters"},
  };
  for (const auto& c : cases) {
    // The header's own slot line goes first, since each case brings its slots along with the
    // count. The lengths 14 and 16 below are those of the searched texts, so exactly these are
    // replaced.
    std::string text = PreviewHeaderWith("PlayerGroup-1", "");
    text.replace(text.find("PlayersCount=1"), 14, c.Slots);
    text.replace(text.find("ActiveFraction=2"), 16, c.ActiveFraction);
    const auto ini = Reader("main.ini", text);
    EXPECT_EQ(SaveDescription(ReadSavePreview(*ini), PreviewTexts()), c.Expected) << c.Case;
  }
}

// Which player groups still own a zone in a saved game: by each zone's owner, without regard
// to case, over the zones up to the first block missing.
TEST_F(SavePreviewTest, TheGroupsOwningZonesAreReadFromEachZonesOwner) {
  // The flags follow the order of the groups passed in, not that of the zones: owners Mutants,
  // ashen, wardens give true, false, true. The mutants are not among the groups asked for and so
  // have no flag.
  const struct {
    const char* Case;
    std::string Zones;
    std::vector<bool> Owning;  // wardens, drifters, ashen
  } cases[] = {
      {"each group owns a zone", "[Zona1]\nOwner=ashen\n[Zona2]\nOwner=wardens\n[Zona3]\nOwner=drifters\n",
       {true, true, true}},
      {"a group without zones among the mutants'", "[Zona1]\nOwner=Mutants\n[Zona2]\nOwner=ashen\n[Zona3]\nOwner=wardens\n",
       {true, false, true}},
      {"owners in other letters' case", "[Zona1]\nOwner=DRIFTERS\n[Zona2]\nOwner=Wardens\n", {true, true, false}},
      {"a zone after a missing one is no zone of the game", "[Zona1]\nOwner=wardens\n[Zona3]\nOwner=ashen\n",
       {true, false, false}},
      {"no zones at all", "[Scenario]\nStep=5\n", {false, false, false}},
  };
  for (const auto& c : cases) {
    const auto ini = Reader("main.ini", c.Zones);
    EXPECT_EQ(GroupsOwningZones(*ini, {"wardens", "drifters", "ashen"}), c.Owning) << c.Case;
    EXPECT_EQ(ini->CurrentBlock(), "") << c.Case;
  }
  // Running out of zones is the normal end of the search, so not even the file without zones may
  // cause a report.
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

}  // namespace
