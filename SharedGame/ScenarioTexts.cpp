// Display texts of the map, the tutorial and the events, looked up by key on demand.

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "core/Format.h"

namespace {

// Expects exactly one %s in AKeyFormat: "[RandomEvents.%s].Name" with "Flood" looks up
// "[RandomEvents.Flood].Name".
std::string Text(std::string_view AKeyFormat, const std::string& AArg) { return GameText(Format(AKeyFormat, AArg)); }

// Map texts: the scenario's own, then the map's, then the default language file.
std::string MapText(std::string_view AKey) { return TEngineSettings::GetMapMessagesStr(AKey); }

}  // namespace

std::string TScenarioSettingsInfo::Title() const { return GameText("ScenarioName"); }

std::string TScenarioSettingsInfo::Description() const { return GameText("ScenarioDescription"); }

std::string TScenarioSettingsInfo::ScenarioVictoryDescription() const { return GameText("ScenarioVictoryDescription"); }

std::string TScenarioSettingsInfo::ScenarioLoseDescription() const { return GameText("ScenarioLoseDescription"); }

// The zone number goes into the entry, not the section, and is not shifted: FID 7 reads
// "[Territories.Name].Zona7".
std::string TZoneInfo::Title() const { return MapText(Format("[Territories.Name].Zona%d", FID)); }

std::string TZoneInfo::GetArtifactsText() const {
  // FT_1 .. FT_8 by the bits low, medium, high.
  static constexpr const char* kKeys[8] = {"FT_1", "FT_2", "FT_3", "FT_5", "FT_4", "FT_7", "FT_6", "FT_8"};
  // The table is not in numeric order: low and medium together are 3 and give FT_5, while high
  // alone is 4 and gives FT_4. The mask keeps the index within the eight entries.
  return GameText(std::string("[Form_ZonaMenu].") + kKeys[FArtifacts.Bits() & 7]);
}

std::string TTypeLand::Title() const { return MapText(Format("[TypeLands.%s].Name", FIdentificator)); }

std::string TLocationInfo::Title() const { return MapText(Format("[Locations.%s].Name", FIdentificator)); }

std::string TTutorialInfo::PageText(std::int32_t AIndex) const {
  // The returned page is not used; an exception raised by Page for this index ends the call before
  // any text is looked up.
  Page(AIndex);
  // Pages count from 0 in code and from 1 in the language file, so AIndex 0 reads
  // "[Tutorial.Page-1].Text".
  return GameText(Format("[Tutorial.Page-%d].Text", AIndex + 1));
}

// Story events build their keys from FName, random and special events from FIdentificator; a
// changed name no longer finds its language entries.
std::string TStoryEventInfo::GetTitle() const { return Text("[StoryEvents.%s].Name", FName); }

std::string TStoryEventInfo::Description(bool AOwner) const {
  return Text(AOwner ? "[StoryEvents.%s].Desc-Owner" : "[StoryEvents.%s].Desc-NonOwner", FName);
}

std::string TRandomEventInfo::GetTitle() const { return Text("[RandomEvents.%s].Name", FIdentificator); }

std::string TRandomEventInfo::Description(bool AYes) const {
  return Text(AYes ? "[RandomEvents.%s].Desc-Yes" : "[RandomEvents.%s].Desc-No", FIdentificator);
}

std::string TSpecialEventInfo::Title() const { return Text("[SpecialEvents.%s].Name", FIdentificator); }

std::string TSpecialEventInfo::Description(bool AYes) const {
  return Text(AYes ? "[SpecialEvents.%s].Desc-Yes" : "[SpecialEvents.%s].Desc-No", FIdentificator);
}
