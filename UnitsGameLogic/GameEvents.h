#pragma once
// The event model: every change of a running game is an event object, created through the
// event factory, filled and checked by its creator, queued to the lobby's event thread,
// stamped there (seed, day, identifier), applied under the lobby's write lock, kept in the
// history and later replayed into the game log. One routine moves an event's values through
// a named-value stream in either direction, for saves and the network.
//
// Events reach the lobby, the game, the scenario and the history through the engine holder,
// never through references of their own.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioTypes.h"
#include "UnitsGameLogic/EventFactory.h"

class TFractionData;
class TFractionKnownData;
class TGameHistoryLog;
class TGameStream;

// A Windows colour value 0x00BBGGRR.
using TColor = std::int32_t;

// The index of AFraction, -1 for none.
std::int32_t FractionIndexOf(const TFractionData* AFraction);

// The root of every event: the day it belongs to and whether it has been applied.
class TBaseEvent {
public:
  // Fields at their initial values; the factory then runs the virtual constructor Create.
  TBaseEvent() = default;
  virtual ~TBaseEvent() = default;
  TBaseEvent(const TBaseEvent&) = delete;
  TBaseEvent& operator=(const TBaseEvent&) = delete;

  static const TEventClass& ClassType();
  virtual const TEventClass& GetClass() const { return ClassType(); }
  const char* ClassName() const { return GetClass().ClassName(); }

  std::int32_t EventStep() const { return FEventStep; }
  bool ProcessedEvent() const { return FProcessedEvent; }
  bool NeedShowNotfication() const { return FNeedShowNotfication; }
  void SetNeedShowNotfication(bool Value) { FNeedShowNotfication = Value; }
  std::string LogMessage() const { return GetLogMessage(); }
  TColor Color() const { return GetColor(); }
  std::int32_t DetailLevel() const { return GetDetailLevel(); }

  // --- the virtual operations ---
  virtual std::string GetLogMessage() const = 0;
  // $FFFFFF.
  virtual TColor GetColor() const;
  // 4.
  virtual std::int32_t GetDetailLevel() const;
  // The virtual constructor: the event belongs to the game's current day.
  virtual void Create();
  // The results of an applied event; nothing here.
  virtual void ProcessProcessedData(TGameStream& AStream, bool IsRead);
  // The event's inputs: "GameDay", "ProcessedEvent".
  virtual void ProcessConvertation(TGameStream& AStream, bool IsRead);
  // Changes the game state; runs only inside BeginProcess.
  virtual void DoProcess();
  // Whether the viewer's game log shows the event (IsRightDetailLevel here).
  virtual bool NeedAddToLog() const;
  // Shows the event at once when a screen asks (display subclasses).
  virtual void TryShow();
  // Shows the event to other players during the replay (display subclasses).
  virtual void AutoPlay();
  // Lets the event inform a computer fraction's knowledge.
  virtual void ProcessAI(TFractionKnownData* AAIFraction);
  // Empty when allowed; otherwise the reasons for refusing, one a line.
  virtual std::string CheckResources();
  // Computes derived values before the event is applied.
  virtual void PostProcess();
  // Takes the lobby's seed, the day and an identifier (game events).
  virtual void ActualizeSeed();
  // The history holds the event at AIndex now, applied or read from a save; called under the
  // history's lock, so it may look at earlier events but must not take the lobby's lock.
  // Nothing here.
  virtual void AfterAppend(TGameHistoryLog& AHistory, std::int32_t AIndex);

  // Applies the event under the lobby's write lock (the class name as lock text); marks it
  // processed only when DoProcess completed.
  void BeginProcess();
  // A game-log line: "[GameLog].LT_1" with the day, AFraction and AMessage, or
  // "[GameLog].LT_2" with the day and AMessage when AFraction is empty. The day is the
  // event's, or the current one for an event of day 0.
  std::string CreateEventString(std::string_view AMessage, std::string_view AFraction) const;
  // The viewer's [Main] "GameLogPriority" is at least the event's detail level.
  bool IsRightDetailLevel() const;
  // The inputs; then, for an unapplied event being read, PostProcess; then, for an applied
  // one, its results. So an applied event carries its results, an unapplied one recomputes.
  void ReadWriteData(TGameStream& AStream, bool IsRead);

protected:
  std::int32_t FEventStep = 0;
  bool FProcessedEvent = false;
  bool FNeedShowNotfication = false;
};

// An event that changes the game: stamped with the lobby's seed and an identifier, saved in
// the history and relayed to network peers.
class TGameEvent : public TBaseEvent {
  TV_EVENT_CLASS(TGameEvent, TBaseEvent)

public:
  std::int32_t RandomSeed() const { return FRandomSeed; }
  std::int64_t Id() const { return FId; }

  // The line of GetMessage and GetName.
  std::string GetLogMessage() const override;
  // Adds "RandSeed" and "EventID".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // The lobby's seed, the current day and the lobby's next identifier.
  void ActualizeSeed() override;
  virtual std::string GetMessage() const = 0;
  virtual std::string GetName() const = 0;

protected:
  std::int32_t FRandomSeed = 0;
  std::int64_t FId = 0;
};

// An event one fraction makes.
class TOnePlayerEvent : public TGameEvent {
  TV_EVENT_CLASS(TOnePlayerEvent, TGameEvent)

public:
  TFractionData* EventCreator() const { return FEventCreator; }
  void SetEventCreator(TFractionData* Value) { FEventCreator = Value; }

  // The base constructor, then the game's current fraction as creator (none before a
  // fraction has the turn).
  void Create() override;
  // The creator's display name.
  std::string GetName() const override;
  // The lobby's active player is the creator.
  bool IsEventCreator() const;
  // (Debug setting or IsEventCreator) and the base test.
  bool NeedAddToLog() const override;
  // Adds "EventCreator".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;

protected:
  TFractionData* FEventCreator = nullptr;  // not owned
};

// An event between the creator and another fraction.
class TTwoPlayerEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TTwoPlayerEvent, TOnePlayerEvent)

public:
  TFractionData* OtherFraction() const { return FOtherFraction; }
  void SetOtherFraction(TFractionData* Value) { FOtherFraction = Value; }

  bool IsOtherPlayer() const;
  // (IsEventCreator or IsOtherPlayer or debug setting) and IsRightDetailLevel.
  bool NeedAddToLog() const override;
  // Adds "OtherFraction".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;

protected:
  TFractionData* FOtherFraction = nullptr;  // not owned
};

// An offer to another fraction, which the replay holds back until the offering fraction's
// turn ends.
class T2PFloatEvent : public TTwoPlayerEvent {
  TV_EVENT_CLASS(T2PFloatEvent, TTwoPlayerEvent)
};

// Diplomacy between two fractions: logged for every viewer whose detail setting allows it.
class TDiplomacyBase : public TTwoPlayerEvent {
  TV_EVENT_CLASS(TDiplomacyBase, TTwoPlayerEvent)

public:
  // 3 for the creator, 2 for the other fraction, 4 for everyone else.
  std::int32_t GetDetailLevel() const override;
  bool NeedAddToLog() const override;
  void TryShow() override;
  // Shows the event when it is the other fraction's turn here.
  void AutoPlay() override;
  virtual void ShowInfo(bool AIsAutoPlay) = 0;
};

// An event about one fraction that no fraction made (world events).
class TGlobalEvent : public TGameEvent {
  TV_EVENT_CLASS(TGlobalEvent, TGameEvent)

public:
  TFractionData* Fraction() const { return FFraction; }
  void SetFraction(TFractionData* Value) { FFraction = Value; }

  TColor GetColor() const override;
  std::int32_t GetDetailLevel() const override;
  std::string GetName() const override;
  // The base test and, under fog of war, the viewer is the fraction.
  bool NeedAddToLog() const override;
  // Adds "Fraction".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;

protected:
  TFractionData* FFraction = nullptr;  // not owned; set by the creator
};

// The start of one fraction's turn: makes it the game's current fraction. Each kind of lobby
// installs its own subclass.
class TFractionStartDayBase : public TGlobalEvent {
  TV_EVENT_CLASS(TFractionStartDayBase, TGlobalEvent)

public:
  // The computer plays the turn, as the machine that ordered it decided.
  bool ComputerPlays() const { return FComputerPlays; }
  // Called only by tests: the game decides it where the turn is ordered (ActualizeSeed), and
  // a received or loaded event reads it from its stream.
  void SetComputerPlays(bool Value) { FComputerPlays = Value; }

  void DoProcess() override;
  std::string GetMessage() const override;
  std::string GetName() const override;
  // Adds "ComputerPlays" (absent from older saves: false).
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // The base stamp; then who plays the turn: the computer unless a player slot that takes
  // part holds the fraction.
  void ActualizeSeed() override;

protected:
  bool FComputerPlays = false;
};

// The start of the next day; it carries the day it starts.
class TNewDayStarted : public TGameEvent {
  TV_EVENT_CLASS(TNewDayStarted, TGameEvent)

public:
  void Create() override;
  void ActualizeSeed() override;
  // Advances the day, opens it in the history and keeps the map icon one more day when it
  // was set during the day that ended, else removes it.
  void DoProcess() override;
  TColor GetColor() const override;
  std::int32_t GetDetailLevel() const override;
  std::string GetMessage() const override { return {}; }
  std::string GetName() const override { return {}; }
};

// A fixed game-log line with its detail level and colour; applied and logged, never saved.
class TTechnicalEvent : public TBaseEvent {
  TV_EVENT_CLASS(TTechnicalEvent, TBaseEvent)

public:
  TTechnicalEvent() = default;
  // Each runs the base constructor first.
  TTechnicalEvent(std::int32_t ADetailLevel, TColor AColor);
  // The message becomes a whole log line with day and AName.
  TTechnicalEvent(std::int32_t ADetailLevel, TColor AColor, std::string_view AMessage, std::string_view AName);
  // The message as given.
  TTechnicalEvent(std::string AMessage, std::int32_t ADetailLevel, TColor AColor);

  const std::string& Message() const { return FMessage; }
  std::string GetLogMessage() const override { return FMessage; }
  TColor GetColor() const override { return FColor; }
  std::int32_t GetDetailLevel() const override { return FDetailLevel; }
  // Adds "DetailLevel", "Message", "Color".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Hands the event to the current lobby without waiting.
  static void QueueEvent(std::unique_ptr<TTechnicalEvent> AEvent);

protected:
  std::string FMessage;
  std::int32_t FDetailLevel = 0;
  TColor FColor = 0;
};

// A technical line shown only with the [Main] "Debug" setting.
class TDebugEvent : public TTechnicalEvent {
  TV_EVENT_CLASS(TDebugEvent, TTechnicalEvent)

public:
  TDebugEvent() = default;
  // Detail level 4; the line names the scenario's fraction of index AEventCreator.
  TDebugEvent(std::int32_t AEventCreator, std::string_view AMessage, TColor AColor);
  bool NeedAddToLog() const override;
};

// The end of the game for one fraction; applied (the lobby records it for the end window and
// stops its day cycle), neither logged nor saved.
class TGameEndEventBase : public TBaseEvent {
  TV_EVENT_CLASS(TGameEndEventBase, TBaseEvent)

public:
  std::int32_t FractionIndex() const { return FFractionIndex; }
  void SetFractionIndex(std::int32_t Value) { FFractionIndex = Value; }
  TGameEndStatus Status() const { return FStatus; }
  void SetStatus(TGameEndStatus Value) { FStatus = Value; }
  TGameEndReason TypeEnd() const { return FTypeEnd; }
  void SetTypeEnd(TGameEndReason Value) { FTypeEnd = Value; }

  std::string GetLogMessage() const override { return {}; }
  TColor GetColor() const override { return 0; }
  std::int32_t GetDetailLevel() const override { return 0; }
  bool NeedAddToLog() const override { return false; }
  // Adds "FractionIndex", "TypeEnd" and "Status".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Records the end in the running lobby.
  void DoProcess() override;

protected:
  std::int32_t FFractionIndex = 0;
  TGameEndStatus FStatus = TGameEndStatus::gesVictory;
  TGameEndReason FTypeEnd = TGameEndReason::gerStandart;
};

// The end of one fraction's turn (the creator ends it); the replay releases the offers held
// back during that turn here. The turn cycle registers it and installs its variants.
class TFractionEndRoundEventBase : public TOnePlayerEvent {
  TV_EVENT_CLASS(TFractionEndRoundEventBase, TOnePlayerEvent)

public:
  // Recomputes every fraction's alive status.
  void DoProcess() override;
  std::string GetMessage() const override;
  // Logged only with the debug setting.
  bool NeedAddToLog() const override;
};

// A + B; EIntOverflow when the sum does not fit 32 bits.
std::int32_t IsSumIntOverflow(std::int32_t A, std::int32_t B);

// The running lobby's active player is AFraction (never for none).
bool IsActivePlayer(const TFractionData* AFraction);

// Engine setting [Main] "Debug".
bool IsDebugMode();

// The module's start: registers TTechnicalEvent, TNewDayStarted, TDebugEvent,
// TFractionStartDayBase and TGameEndEventBase (the end window installs its subclass over it).
// Its end frees the factory.
void GameEventsInitialize();
void GameEventsFinalize();
