#pragma once
// Achievements a single player earns during play. Definitions stand in ":active:\Achievements.ini"
// (section "Achiv-" + number); what this user has earned stands in "\:userData\data.ini"
// (section "data"), once for all games. At the end of each round the turn cycle runs the check
// on the lobby's task thread; every fulfilled achievement becomes one event, and applying it
// records the achievement.

#include <cstdint>
#include <memory>
#include <string_view>

#include "UnitsGameLogic/GameEvents.h"

class TLobbyBase;

// An achievement earned: its game-log line, and the record in the user's data file.
class TAchivementEventBase : public TTechnicalEvent {
  TV_EVENT_CLASS(TAchivementEventBase, TTechnicalEvent)

public:
  std::int32_t AchivIndex() const { return FAchivIndex; }
  // Stores the index and fills the line: detail level 1, magenta, "[Window_Event].LT_3" with
  // the achievement's display name.
  void SetAchivIndex(std::int32_t achivIndex);
  // Adds "AchivIndex".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Writes the achievement's "ID" as earned and saves the user's data file.
  void DoProcess() override;

protected:
  std::int32_t FAchivIndex = 0;
};

// The event installed for TAchivementEventBase, its index set.
std::unique_ptr<TAchivementEventBase> CreateEvent(std::int32_t achivIndex);

// Whether the end of round checks achievements at all: a single-player lobby whose active
// slot plays a fraction (no spectator), in a scenario with the constant "Achievements" on.
bool NeedAchivCheck(TLobbyBase& ALobby);

// The check (task thread, after the event queue has emptied): every achievement not yet
// earned whose conditions hold gets its event queued, without waiting. Definition errors are
// shown asynchronously and the check goes on. Does nothing when NeedAchivCheck fails.
void achivMainProcedure();

// "Type" as a number: "Conquest" 1, "KillFraction" 2, "ZonaControl" 3, "IdeologyOnly" 4,
// "EventFlag" 5, anything else 0 (letter case counts).
std::int32_t AchivConvertType(std::int32_t achivIndex);
// "DifficultyLevel" is "Any" or at most the running lobby's difficulty (an unknown name counts
// as "Novice").
bool AchivWorkInCurrentDifBool(std::int32_t achivIndex);
// Fraction (an identifier) is none of the achievement's excluded fractions.
bool AchivWorkForFraction(std::string_view Fraction, std::int32_t achivIndex);
// The day window: "StartStep" <= day <= "LimitStep", always when "LimitStep" is 0; a window
// that ends before it starts is shown as an error ("[Other].Exception_15") and fails.
bool CheckAchivStepBool(std::int32_t achivIndex);
// "CountNeedZona" is 0, or the fraction owns every zone "Zona-1".. listed. A zone number the
// map lacks raises EGameDataException; a negative count raises EGameDataException too.
bool AchivFractionControlOfZones(std::int32_t FractionIndex, std::int32_t achivIndex);

// The module's start: registers TAchivementEventBase (the event window installs its subclass
// over it), so a game without screens can earn achievements.
void AchievementsInitialize();
