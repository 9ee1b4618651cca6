/*
 * Reads just enough of a save to show it in a list, turns that into text, and finds the groups
 * that still own zones. ReadSavePreview checks the header's keys before the header loads itself,
 * and SaveDescription then works on the result alone, with its texts supplied through callbacks.
 * GroupsOwningZones needs neither of them and walks the zone blocks directly.
 */
#include "SharedGame/SavePreview.h"

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

namespace {

// The header's keys besides the counted slots, and the day.
constexpr std::string_view kHeaderKeys[] = {
    "PlayersCount",       "SaveGameVersion",     "SaveDate",      "RandomSeed",
    "ActivePlayerIndex",  "ActiveFraction",      "CampaningName", "ScenarioName",
    "RandomEventsEnabled", "StoryEventsEnabled", "MoveAndAtackArmyThroughAlly",
    "BurstEnabled",       "DifficultyLevel",     "Step"};

void Require(TGameStream& AReader, std::string_view AKey) {
  if (!AReader.HasValue(AKey)) throw EDamagedSaveException("The save's header has no " + std::string(AKey));
}

// The name of the group a slot's fraction value stands for: the spectator's for -2, nothing for
// a value that is no selectable fraction.
std::string GroupName(const TSavePreviewTexts& ATexts, std::int32_t AFraction) {
  // Must come before the range test, which would turn -2 into an empty name.
  if (AFraction == -2) return ATexts.Text("[Groups.:Spectator.:main].Name");
  if (AFraction < 0 || static_cast<std::size_t>(AFraction) >= ATexts.PlayerGroups.size()) return {};
  return ATexts.Text("[Groups." + ATexts.PlayerGroups[static_cast<std::size_t>(AFraction)] + ".:main].Name");
}

}  // namespace

TSavePreview ReadSavePreview(TGameStream& AReader) {
  TSavePreview preview;
  {
    const TStreamBlock block(AReader, "Scenario");
    for (std::string_view key : kHeaderKeys) Require(AReader, key);
    // Every counted slot must be there: a count beyond the data is a damaged save.
    std::int32_t count = AReader.ReadInt("PlayersCount");
    // A negative count would skip the loop below and pass as a save with no slots. A count of 0 is
    // let through.
    if (count < 0) throw EDamagedSaveException("The save's header counts " + IntToStr(count) + " players");
    for (std::int32_t i = 1; i <= count; ++i) Require(AReader, "PlayerGroup-" + IntToStr(i));
    preview.Day = AReader.ReadInt("Step");
  }
  // Reached only when the checks have passed and the inner scope has closed the "Scenario" block.
  preview.Header.Load(AReader);
  return preview;
}

std::string SaveDescription(const TSavePreview& APreview, const TSavePreviewTexts& ATexts) {
  const TGameSaveData& header = APreview.Header;
  // Ordinals start at 0 but the text keys at 1, so the first difficulty uses "DifLevel1".
  const std::string difficulty = ATexts.Text("[Common_Strings].DifLevel" + IntToStr(Ord(header.Difficulty) + 1));
  std::string text = FormatDataText(ATexts.Text("[Window_SaveList].SaveMainDesc"), header.SaveDate, difficulty, APreview.Day);
  if (header.Fractions.size() < 2) {
    // The -1 stands in for an empty list, where front() must not be called, and leads to the
    // active fraction. A lone slot of -2 wins over ActiveFraction, so the spectator is named; a
    // lone slot of 1 with ActiveFraction 3 names group 3.
    const std::int32_t slot = header.Fractions.empty() ? -1 : header.Fractions.front();
    const std::int32_t fraction = slot == -2 ? -2 : header.ActiveFraction;
    return text + FormatDataText(ATexts.Text("[Window_SaveList].SaveSinglePlayer"), GroupName(ATexts, fraction));
  }
  for (std::size_t i = 0; i < header.Fractions.size(); ++i) {
    const auto player = static_cast<std::int32_t>(i) + 1;
    text += FormatDataText(ATexts.Text("[Window_SaveList].SaveMultiplayerList"), ATexts.Nickname(player),
                           GroupName(ATexts, header.Fractions[i]));
  }
  return text;
}

std::vector<bool> GroupsOwningZones(TGameStream& AReader, const std::vector<std::string>& AGroups) {
  std::vector<bool> owning(AGroups.size(), false);
  for (std::int32_t zone = 1; AReader.HasBlock("Zona" + IntToStr(zone)); ++zone) {
    const TStreamBlock block(AReader, "Zona" + IntToStr(zone));
    const std::string owner = AReader.ReadStrWithDefault("Owner", "");
    // There is no early exit on a match, so an identifier listed twice is marked at both places.
    for (std::size_t i = 0; i < AGroups.size(); ++i)
      if (SameText(owner, AGroups[i])) owning[i] = true;
  }
  return owning;
}
