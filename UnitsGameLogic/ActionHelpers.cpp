/*
 * Supplies the refusal texts, cost arithmetic, path lookup and log lines that several action
 * events share. A check first calls RouteRefusal, which settles that the creator and both zones
 * exist, and later passes the length from FindPathLength and the cost to AddPathRefusals. An empty
 * string means no refusal, so callers test it before they dereference the pointers that were
 * checked. When the event is applied, Spend and PayBattle take resources with checked arithmetic,
 * and BattleLine builds the text from the result. Nothing is kept here between calls: state comes
 * from TGameEngine or from the objects passed in.
 */
#include "UnitsGameLogic/ActionHelpers.h"

#include <span>

#include "SharedGame/BattleCalculator.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/Checked.h"
#include "core/SysUtils.h"

std::string ZoneTitle(const TZoneData* AZone) { return AZone ? AZone->ZoneInfo().Title() : std::string(); }

std::string LocationTitle(const TZoneData* AZone) {
  return AZone && AZone->ZoneInfo().Location() ? AZone->ZoneInfo().Location()->Title() : std::string();
}

std::string FractionName(const TFractionData* AFraction) { return AFraction ? AFraction->Info().Name() : std::string(); }

std::string KeyWith(std::string_view AKey, std::initializer_list<TFormatArg> AArgs) {
  return KeyText(AKey, std::span<const TFormatArg>(AArgs.begin(), AArgs.size()));
}

std::string CountKeyWith(std::string_view AKey, std::int64_t ACount, std::initializer_list<TFormatArg> AArgs) {
  return CountKeyText(AKey, ACount, std::span<const TFormatArg>(AArgs.begin(), AArgs.size()));
}

std::string TooBigSum() { return GameText("[Actions].TooBigSum"); }

const TScenarioSettingsInfo& Constants() {
  // The constants the running game was made with, which a game built aside carries too.
  if (const TGameData* game = TGameEngine::Game()) return game->Constants();
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  TV_ASSERT(constants, "No scenario is loaded");
  return *constants;
}

void Spend(TFractionData& AFraction, TFractionResources AResource, std::int32_t ACost) {
  AFraction.SetResources(AResource, CheckedSub(AFraction.GetResources(AResource), ACost < 0 ? 0 : ACost));
}

// With a base of 5, a bonus of 7 gives 5 - 7 = -2 and so a cost of 0, while a bonus of -2 raises
// the cost to 7.
std::int32_t LoweredCost(std::int32_t ABase, std::int32_t ABonus) {
  const std::int32_t cost = CheckedSub(ABase, ABonus);
  return cost < 0 ? 0 : cost;
}

std::string OwnershipText(const TZoneData* AZone, const TFractionData* ACreator) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TGameData* game = TGameEngine::Game();
  // A missing zone is printed as 0, and a missing owner, game, creator or lobby as -1, so the text
  // can be built from null pointers too.
  return Format("Зона должна принадлежать создателю события. Зона: %d Владелец: %d Текущая фракция: %d "
                "Фракция события: %d Фракция активного игрока: %d",
                AZone ? AZone->ZoneIndex() : 0, AZone && AZone->Owner() ? AZone->Owner()->FractionIndex() : -1,
                game ? game->CurrentFraction() : -1, ACreator ? ACreator->FractionIndex() : -1,
                lobby ? lobby->GetActivePlayerFraction() : -1);
}

std::string ZoneOwnerRefusal(const TZoneData* AZone, const TFractionData* ACreator) {
  // The creator is tested for null before the owners are compared; otherwise a request without a
  // fraction would match a zone without an owner.
  if (ACreator && AZone && AZone->Owner() == ACreator) return {};
  return OwnershipText(AZone, ACreator);
}

std::string CreatorRefusal(const TFractionData* ACreator) {
  return ACreator ? std::string() : GameText("[Actions].NoFraction");
}

void AddTroopRefusals(std::string& AResult, const TRecruits& AAsked, const TRecruits& AHeld) {
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
    // A negative count must be caught first, because it would pass the shortage test: -1 asked
    // with 0 held is not short. Asking 3 with 2 held names the rank as short. Ranks are judged one
    // by one, so a surplus of one does not cover another.
    if (AAsked[rank] < 0)
      AddRefusal(AResult, GameText("[Other].Exception_50"));
    else if (AHeld[rank] < AAsked[rank])
      AddShortage(AResult, UnitTypes[rank]);
  }
  // A request of zeros passes the tests of each rank above, so it needs a refusal of its own.
  if (RecruitsIsZero(AAsked)) AddRefusal(AResult, GameText("[Common_Strings].NeedSomeTroops"));
}

std::string RouteRefusal(const TFractionData* ACreator, const TZoneData* AFrom, const TZoneData* ATo) {
  if (std::string refusal = CreatorRefusal(ACreator); !refusal.empty()) return refusal;
  // Null zones are ruled out before the comparison below, which would report two nulls as the same
  // zone.
  if (!AFrom || !ATo) return GameText("[Actions].Unreachable");
  if (AFrom == ATo) return GameText("[Form_ArmyMove].Message_1");
  return ZoneOwnerRefusal(AFrom, ACreator);
}

void AddPathRefusals(std::string& AResult, const TFractionData& ACreator, std::int32_t APathLength,
                     std::int32_t ACost, const TRecruits& AAsked, const TRecruits& AHeld) {
  // The cost has no meaning without a path, so the length is tested first. Having exactly ACost
  // command points is enough.
  if (APathLength <= 0)
    AddRefusal(AResult, GameText("[Actions].Unreachable"));
  else if (ACreator.GetResources(TFractionResources::frCommands) < ACost)
    AddShortage(AResult, kCommands);
  else
    AddTroopRefusals(AResult, AAsked, AHeld);
}

void PayBattle(TFractionData& AFraction, const TBattleResult& AResult, bool AIsAttack) {
  using R = TFractionResources;
  // The flag is also the array index, 1 for the attacker's share and 0 for the defender's, so it
  // must name the side AFraction fought on.
  AFraction.SetResources(R::frMedic, CheckedSub(AFraction.GetResources(R::frMedic), AResult.Medic[AIsAttack]));
  AFraction.SetResources(R::frSupplies, CheckedSub(AFraction.GetResources(R::frSupplies), AResult.Supplies[AIsAttack]));
}

std::string BattleLine(std::string_view AHeader, const TZoneData* AZone, const TFractionData* AFraction,
                       const TBattleResult& AResult) {
  std::string_view outcome;
  switch (AResult.BattleResult) {
    case TBattleFinal::brDraw: outcome = "[GameLog].LT_7"; break;
    case TBattleFinal::brVictory: outcome = "[GameLog].LT_8"; break;
    case TBattleFinal::brDefeat: outcome = "[GameLog].LT_9"; break;
  }
  return std::string(AHeader) + " " +
         KeyWith("[Gamelog].LT_10", {ZoneTitle(AZone), LocationTitle(AZone), FractionName(AFraction)}) + " " +
         GameText(outcome);
}

std::optional<std::int32_t> FindPathLength(std::int32_t AFrom, std::int32_t ATo, bool AAttack) {
  // The search's table lives from Initialize to Finalize, also when the search raises.
  struct TSearch {
    TMovePaths Paths;
    TSearch() { Paths.Initialize(); }
    ~TSearch() { Paths.Finalize(); }
  } search;
  if (AAttack)
    search.Paths.PrepareAttackArmyData(AFrom);
  else
    search.Paths.PrepareMoveArmyData(AFrom);
  // The result is built before the local search is destroyed, so Finalize runs after the last use
  // of the table.
  return search.Paths.GetPathLength(ATo);
}
