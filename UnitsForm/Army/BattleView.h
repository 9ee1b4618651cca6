#pragma once
// How battles show themselves to the players concerned: the display classes of the attack on a
// zone, the clearing of a zone's mutants and the mutants' raid fill the battle result and end
// screens from the battle's result; a battle against the player seen on its turn is shown at
// once or waits in the notification centre. Main thread only.

#include <cstdint>

#include "SharedGame/OrderedTextDictionary.h"
#include "UnitsGameLogic/AttackZone.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

class TFractionData;
class TStoryEventBase;
struct TBattleResult;

// What the replay of a battle against the player does.
enum class TBattleNotice : std::uint8_t {
  bnNone,   // nothing: not the player's turn on this machine
  bnCount,  // it waits in the notification centre
  bnShow    // the warning and the battle are shown now
};
// AOwnTurn: the attacked fraction has the turn on this machine; ALevelAbove: the notification
// centre's level is above the battle's threshold; AReplaying: the centre replays what waits in
// it; AFlagged: this battle waits there.
TBattleNotice BattleNotice(bool AOwnTurn, bool ALevelAbove, bool AReplaying, bool AFlagged);

// The running game's fraction "Mutants"; null in a game without it.
TFractionData* MutantsFraction();

// Fills the result and end screens from AResult as the viewer sees it: IsAttack, the viewer
// attacked (the booty is its own, and what the attack spent shows); the outcome is the viewer's
// own, so a defender whose zone fell reads a defeat. AResources: the goods of a fallen main base
// (may be null): the attacker's booty, the defender's loss, shown apart from what he spent; only
// the attacker's victory brings them, so with any other outcome they are reported and left out.
void GetDataForAtackEndForm(const TBattleResult& AResult, bool IsAttack,
                            const TOrderedTextDictionary<std::int32_t>* AResources, const TFractionData& Attack,
                            const TFractionData& Defend);

// The battle of an invasion, shown after its story event's window: the invaders the event's
// description names against the zone's defenders before it, seen by the invading side when
// AAttackerView.
void ShowInvasion(const TStoryEventBase& AEvent, bool AAttackerView);

class TAtackZone : public TAtackZoneBase {
  TV_EVENT_CLASS(TAtackZone, TAtackZoneBase)

public:
  // On the defender's turn: counted in the notification centre, or the warning and the battle.
  void AutoPlay() override;
  // The battle for the attacker and the defender (or with the debug setting).
  void TryShow() override;
  void InternalShow();
};

class TClearZone : public TClearZoneBase {
  TV_EVENT_CLASS(TClearZone, TClearZoneBase)

public:
  // The battle for the fraction that fought it (or with the debug setting).
  void TryShow() override;
};

class TMutantsInZone : public TMutantsInZoneBase {
  TV_EVENT_CLASS(TMutantsInZone, TMutantsInZoneBase)

public:
  // A raid on the owner's turn: counted in the notification centre, or the warning and the battle.
  void AutoPlay() override;
  // The raid for the zone's owner (or with the debug setting).
  void TryShow() override;
  void InternalShow();
};
