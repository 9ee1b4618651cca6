#pragma once
// A local game of two player slots (the wardens and the drifters) on a bundled sample with every
// action event registered, and what the action tests do with it: change the state as the event
// thread would, make an action of the current fraction, check it as a screen does, apply it
// through the lobby and look at what the history kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SharedGame/GameData.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

// Texts of the sample's language files.
inline const std::string kNoMoney = "Not enough scrip.";
inline const std::string kNoCommands = "Not enough command points.";
inline const std::string kNoRecruits = "Not enough recruits.";
inline const std::string kNoRegulars = "Not enough regulars.";
inline const std::string kNoVeterans = "Not enough veterans.";
inline const std::string kNoElites = "Not enough elites.";
inline const std::string kTooBigSum = "The sum is too large.";

class ActionFixture : public LobbyFixture {
protected:
  void SetUp() override {
    LobbyFixture::SetUp();
    UserActionEventsInitialize();
    TwoUserActionEventsInitialize();
    MakeLobby(2, {kWardens, kDrifters});
    BeginNewGame();
  }

  TFractionData* Fraction(std::int32_t AIndex) { return Game().GetFractionData(AIndex); }
  TFractionData* Wardens() { return Fraction(kWardens); }
  TZoneData* Zone(std::int32_t ANumber) { return Game().GetZoneData(ANumber); }
  // Changes the game as the event thread would, under the write lock.
  void Change(const std::function<void(TGameData&)>& AChange) {
    TLobbyWriteLock lock(Lobby(), "test");
    AChange(Game());
  }
  // A new event of the current fraction (the wardens).
  template <class T>
  std::unique_ptr<T> Make() {
    return GetEventFactory().CreateEvent<T>();
  }
  // An event of ACreator towards AOther.
  template <class T>
  std::unique_ptr<T> Between(std::int32_t ACreator, std::int32_t AOther) {
    auto event = Make<T>();
    event->SetEventCreator(Fraction(ACreator));
    event->SetOtherFraction(Fraction(AOther));
    return event;
  }
  std::unique_ptr<TDiplomacyOfferBase> Offer(std::int32_t ACreator, std::int32_t AOther, TDiplomacyStatus AType) {
    auto offer = Between<TDiplomacyOfferBase>(ACreator, AOther);
    offer->SetTypeDiplomacyOffer(AType);
    return offer;
  }
  // The refusal text, read as a screen reads it.
  std::string Check(TBaseEvent& AEvent) {
    TLobbyReadLock lock(Lobby());
    return AEvent.CheckResources();
  }
  // Checks and applies the event; it must be allowed.
  void Apply(std::unique_ptr<TBaseEvent> AEvent) {
    ASSERT_EQ(Check(*AEvent), "");
    EXPECT_TRUE(Lobby().AddAndProcessEvent(std::move(AEvent), true));
    Settle();
  }
  // Applies the event as a request that skipped the check would be.
  void Force(std::unique_ptr<TBaseEvent> AEvent) {
    Lobby().AddAndProcessEvent(std::move(AEvent), true);
    Settle();
  }
  // The last event of the history, as the event thread left it.
  template <class T>
  T* Last() {
    return dynamic_cast<T*>(History().GetEvent(History().GetCount() - 1));
  }
  // The whole game state as a save writes it.
  std::string SavedState() {
    TLobbyReadLock lock(Lobby());
    TMemoryResourceWriter writer;
    Game().Save(writer);
    return writer.GetMemory().DataString();
  }
  // The event as the factory writes it in the binary form.
  static std::string Written(TBaseEvent& AEvent) {
    TMemoryResourceWriter writer;
    GetEventFactory().WriteEvent(writer, AEvent);
    return writer.GetMemory().DataString();
  }
  std::int32_t Resource(std::int32_t AFraction, TFractionResources AResource) {
    TLobbyReadLock lock(Lobby());
    return Fraction(AFraction)->GetResources(AResource);
  }
  void SetResource(std::int32_t AFraction, TFractionResources AResource, std::int32_t AValue) {
    Change([&](TGameData&) { Fraction(AFraction)->SetResources(AResource, AValue); });
  }
};
