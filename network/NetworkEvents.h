#pragma once
// The turn events of a network game: the host's and the client's starts of a fraction's day,
// the host's and the client's ends of a turn, the client's end of a round (the client's follow
// the host, which decides), the end of the game as every machine sees it, and a player who left.
//
// The lobbies install the variants in InitCustomEvents; the module "uNetwork" registers the two
// events that only network games make.

#include <cstdint>
#include <string>

#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/GameEvents.h"

// The host's start of a fraction's day: an absent player's fraction is marked as played by the
// computer, whose AI then plays it; the host player's own turn is announced.
class TFractionStartDayIPHost : public TFractionStartDayHost {
  TV_EVENT_CLASS(TFractionStartDayIPHost, TFractionStartDayHost)

public:
  void DoProcess() override;
};

// The host's end of a fraction's turn: the leaves held while a person on another machine had
// the turn (TLobbyIPHost::LeaveInTurn) go first, then the next turn is chosen.
class TFractionEndRoundEventIPHost : public TFractionEndRoundEventMain {
  TV_EVENT_CLASS(TFractionEndRoundEventIPHost, TFractionEndRoundEventMain)

public:
  void DoProcess() override;
};

// A client's start of a fraction's day: no AI runs here (the computer's actions come from the
// host); a fraction seen for the first time gets its known data.
class TFractionStartDayClient : public TFractionStartDayBase {
  TV_EVENT_CLASS(TFractionStartDayClient, TFractionStartDayBase)

public:
  void DoProcess() override;
};

// A client's end of a turn: only the alive statuses; the host chooses who plays next.
class TFractionEndRoundEventClient : public TFractionEndRoundEventBase {
  TV_EVENT_CLASS(TFractionEndRoundEventClient, TFractionEndRoundEventBase)
};

// A client's end of the round: the base step, then the alive statuses and the ideology growth,
// run by the client lobby where the host ran them in its sequence of events.
class TEndRoundEventClient : public TEndRoundEventBase {
  TV_EVENT_CLASS(TEndRoundEventClient, TEndRoundEventBase)

public:
  void DoProcess() override;
};

// The end of the game as each machine shows it; neither logged nor shown in the game log.
class TClientGameEnd : public TGameEvent {
  TV_EVENT_CLASS(TClientGameEnd, TGameEvent)

public:
  std::string GetLogMessage() const override { return {}; }
  std::string GetMessage() const override { return {}; }
  std::string GetName() const override { return {}; }
  TColor GetColor() const override { return 0; }
  std::int32_t GetDetailLevel() const override { return 0; }
  bool NeedAddToLog() const override { return false; }
  // Queues the lobby's end of the game to the main thread unless this machine's player has an
  // open turn, which the end never meets: the host makes it after a new day begins, before any
  // start. A turn over leaves its fraction the current one.
  void DoProcess() override;
  // The replay shows the end of the game.
  void AutoPlay() override;
};

// A player left or was removed, at this point of every machine's sequence of events: from here
// on his slot is the computer's for the saves and the game's end. The host makes it and sends
// it like its other events; there it also ends the fraction's turn when the player himself
// plays it (never a turn the computer already plays for him, which ends by itself). A second
// leave of one slot changes nothing.
class TPlayerDisconnectEvent : public TGameEvent {
  TV_EVENT_CLASS(TPlayerDisconnectEvent, TGameEvent)

public:
  std::int32_t FractionIndex() const { return FFractionIndex; }
  void SetFractionIndex(std::int32_t Value) { FFractionIndex = Value; }

  std::string GetLogMessage() const override { return {}; }
  std::string GetMessage() const override { return {}; }
  std::string GetName() const override { return {}; }
  TColor GetColor() const override { return 0; }
  std::int32_t GetDetailLevel() const override { return 0; }
  bool NeedAddToLog() const override { return false; }
  // Adds "FractionIndex".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;

private:
  std::int32_t FFractionIndex = -1;
};

// The module "uNetwork": registers TClientGameEnd and TPlayerDisconnectEvent.
void NetworkInitialize();
