#pragma once
// A host lobby on a copy of the bundled scenario, with scripted peers over loopback. The host
// listens on a port the system chooses; its game begins headless while the test pumps the
// main thread's calls. Errors the lobby raises on the main thread (discrepancies, verdicts)
// are collected, not failures.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "network/LobbyIPHost.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"
#include "tests/UnitsGameLogic/TestEvents.h"
#include "tests/network/FakePeer.h"
#include "tests/network/StampedEvent.h"

// An event whose check always refuses.
class TRefusedAction : public TOnePlayerEvent {
  TV_EVENT_CLASS(TRefusedAction, TOnePlayerEvent)

public:
  std::string GetMessage() const override { return "refused"; }
  std::string CheckResources() override { return "Не хватает денег"; }
};

// A host that runs OnSaveDataPrepared once a returning player's game has been packed.
class THookedHost : public TLobbyIPHost {
public:
  THookedHost() : TLobbyIPHost(nullptr, nullptr, 0) {}
  std::function<void()> OnSaveDataPrepared;  // set before the rejoin

protected:
  void SaveDataPrepared(std::int32_t) override {
    if (OnSaveDataPrepared) OnSaveDataPrepared();
  }
};

// A clock the test moves; it starts far from zero, as a steady clock does.
class TFakeLobbyClock final : public TLobbyClock {
public:
  std::int64_t NowMs() const override { return FNow.load(); }
  void Advance(std::int64_t AMs) { FNow += AMs; }

private:
  std::atomic<std::int64_t> FNow{5'000'000'000};
};

class NetLobbyFixture : public LobbyFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // A host lobby installed in the holder, open for a new game (or the save's header).
  // The host lobby MakeHost opens.
  virtual TLobbyIPHost* NewHost() { return new TLobbyIPHost(nullptr, nullptr, 0); }
  TLobbyIPHost& MakeHost(const TGameSaveData* ASave = nullptr);
  TLobbyIPHost& Host();
  std::uint16_t Port();
  // Connects APeer from ASource and introduces it; the host's answer, or none.
  std::optional<TLobbyInfo> Join(TFakePeer& APeer, const std::string& AName, std::int64_t AUserID = 0,
                                 const std::string& ASource = "127.0.0.1");
  // Reads APeer's frames up to the players message that lists ACount players.
  bool WaitPlayers(TFakePeer& APeer, std::int32_t ACount);
  // Pumps until APredicate holds, collecting what the main thread raises.
  bool NetPumpUntil(const std::function<bool()>& APredicate);
  // Runs the main thread's queued calls, collecting what they raise.
  void PumpAll();
  // Pumps until the lobby's three queues are empty and idle.
  void NetSettle();
  // Begins the host's game and waits until a fraction has the turn.
  void BeginHostGame();
  // The frame of a game event: T made for fraction AFraction with the given stamp.
  template <class T>
  std::vector<std::uint8_t> EventPayload(std::int32_t AFraction, std::int32_t ASeed, std::int64_t AId,
                                         std::int32_t AStep, bool AProcessed = false) {
    TStamped<T> event;
    event.Create();
    if constexpr (std::is_base_of_v<TOnePlayerEvent, T>)
      event.SetEventCreator(Game().GetFractionData(AFraction));
    else
      event.SetFraction(Game().GetFractionData(AFraction));
    event.Stamp(ASeed, AId, AStep, AProcessed);
    return WriteGameEventPayload(event);
  }
  // The running lobby's slots and options, read under its read lock as other threads write them.
  std::int32_t Players();
  std::int32_t FractionOf(std::int32_t AIndex);
  std::string NameOf(std::int32_t AIndex);
  template <class TFunc>
  auto UnderReadLock(const TFunc& AFunc) {
    TLobbyReadLock lock(RunningLobby());
    return AFunc();
  }
  // What the main thread raised since the last call.
  std::vector<std::string> TakeRaised();
  // What was logged since the test began (entries queued to the main thread once pumped).
  std::string LogText();
  // How often ATExt appears in the log.
  std::size_t LogCount(const std::string& AText);

  std::vector<std::string> FRaised;
  // Every lobby the fixture makes runs its windows on this clock.
  TFakeLobbyClock FClock;
};
