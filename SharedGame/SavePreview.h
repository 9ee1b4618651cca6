#pragma once
// What the saves list shows of a save before it loads it: the header and the day read from the
// save's "main.ini", refused whole when anything is missing, and the description made of them;
// and which player groups still hold a zone in it, which a host reads before the game loads.
// A save is outside input: a damaged one is refused, never half read.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/ScenarioSettings.h"
#include "core/SysUtils.h"

class TGameStream;

// A save's header is missing a key or names slots it does not hold.
TV_DECLARE_EXCEPTION(EDamagedSaveException, Exception);

struct TSavePreview {
  TGameSaveData Header;
  std::int32_t Day = 0;  // [Scenario] "Step"
};

// Reads block "Scenario": every key of the header and "Step" must be there, and "PlayersCount"
// may count no slot the block lacks; otherwise EDamagedSaveException naming the key, and nothing
// goes to the error box. Values that are no option raise ERangeError.
TSavePreview ReadSavePreview(TGameStream& AReader);

// Where a description takes its texts from.
struct TSavePreviewTexts {
  std::function<std::string(std::string_view AKey)> Text;   // a language text by key
  std::function<std::string(std::int32_t APlayer)> Nickname;  // the nickname of player 1, 2 ...
  std::vector<std::string> PlayerGroups;                     // the scenario's selectable fractions
};

// "[Window_SaveList].SaveMainDesc" with the save's date, its difficulty's title and its day;
// then, for one slot, "SaveSinglePlayer" with the group of the save's current fraction, for
// more, one "SaveMultiplayerList" per slot with the player's nickname and the slot's group.
std::string SaveDescription(const TSavePreview& APreview, const TSavePreviewTexts& ATexts);

// For each of the player groups AGroups (identifiers, in the scenario's order, so a group's
// place is its fraction index): whether it owns a zone in the game AReader reads, a save's
// "main.ini" whose blocks "Zona1", "Zona2" ... (up to the first one missing) name each zone's
// "Owner", without regard to case. A group that owns none is beaten: the loaded game never
// starts its turn.
std::vector<bool> GroupsOwningZones(TGameStream& AReader, const std::vector<std::string>& AGroups);
