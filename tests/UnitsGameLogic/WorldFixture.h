#pragma once
// A running local game with the world events installed behind the end of the round, on a copy
// of a bundled scenario that each test may change key by key or file by file before it loads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

// A key of the scenario's copy: by default one of "settings.ini" [Main].
struct TScenarioKey {
  std::string File = "settings.ini";
  std::string Section = "Main";
  std::string Key;
  std::string Value;
};

class WorldFixture : public LobbyFixture {
protected:
  void PrepareScenario() override;
  void SetUp() override;
  void TearDown() override;
  // The keys and whole files (scenario-relative name, text) this test changes.
  virtual std::vector<TScenarioKey> Keys() { return {}; }
  virtual std::vector<std::pair<std::string, std::string>> Files() { return {}; }

  // A game of the slots AFractions begun; the data errors of the load are dropped.
  void Begin(const std::vector<std::int32_t>& AFractions = {0});
  // Changes the game as the event thread would, under the write lock.
  void Change(const std::function<void(TGameData&)>& AChange);
  // Reads the game under the read lock.
  template <class TResult>
  TResult Read(const std::function<TResult(TGameData&)>& ARead) {
    TLobbyReadLock lock(Lobby());
    return ARead(Game());
  }
  // Every zone's troops, zone 1 first.
  std::vector<TRecruits> AllTroops();
  TFractionData* Fraction(std::int32_t AIndex) { return Game().GetFractionData(AIndex); }
  TZoneData* Zone(std::int32_t ANumber) { return Game().GetZoneData(ANumber); }

  template <class T>
  std::unique_ptr<T> Make() {
    return GetEventFactory().CreateEvent<T>();
  }
  // Applies AEvent on the event thread; the history keeps it.
  template <class T>
  T* Apply(std::unique_ptr<T> AEvent) {
    T* applied = AEvent.get();
    Lobby().AddAndProcessEvent(std::move(AEvent), true);
    return applied;
  }
  // Ends the turn of the fraction that plays, as the world screen or the AI does; a lone
  // spectator's day opens with an end without creator. Waits until the lobby is idle.
  void EndTurn();
  // Ends turns until day ADay has begun.
  void PlayUntilDay(std::int32_t ADay);
  // Seeds the lobby's generator with ASeed, as every event after it will draw.
  void Seed(std::int32_t ASeed);
  // What the generator gives from seed ASeed for the ranges in order; the seed is left at
  // ASeed.
  std::vector<std::int32_t> Draws(std::int32_t ASeed, const std::vector<std::int32_t>& ARanges);
  // The events of the history of class T, in order.
  template <class T>
  std::vector<T*> InHistory() {
    std::vector<T*> found;
    for (std::int32_t i = 0; i < History().GetCount(); ++i)
      if (auto* event = dynamic_cast<T*>(History().GetEvent(i))) found.push_back(event);
    return found;
  }
};
