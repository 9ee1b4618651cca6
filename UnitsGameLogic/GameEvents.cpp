/*
 * Gives events their shared life cycle: creation fills in the day and perhaps the creator,
 * ActualizeSeed stamps seed, day and identifier, and BeginProcess runs DoProcess under the lobby's
 * write lock and then marks the event processed. ReadWriteData carries the same event through a
 * stream, and the processed mark decides whether derived values are recomputed or stored results
 * are moved. Log filtering compares an event's detail level with the viewer's priority, and
 * subclasses narrow it by who is watching. Overrides of ProcessConvertation call their parent
 * first, so a stream holds base values before derived ones.
 */
#include "UnitsGameLogic/GameEvents.h"

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "services/Global.h"
#include "core/Checked.h"
#include "core/GameStream.h"

namespace {

using C = TGameDataConverter;

// A language text used as a format; a text that does not fit is shown with its arguments.
template <class... TArgs>
std::string GameLogText(std::string_view AKey, const TArgs&... AArgs) {
  // The span below only views this local array, so the arguments live no longer than this call. At
  // least one argument is needed, because standard C++ has no array of size zero.
  const TFormatArg args[] = {TFormatArg(AArgs)...};
  return KeyText(AKey, std::span<const TFormatArg>(args, sizeof...(TArgs)));
}

}  // namespace

std::int32_t FractionIndexOf(const TFractionData* AFraction) { return AFraction ? AFraction->FractionIndex() : -1; }

// --- TBaseEvent ---------------------------------------------------------------------------

const TEventClass& TBaseEvent::ClassType() {
  // Written out by hand because TV_EVENT_CLASS needs a parent class and the root has none.
  // GetLogMessage is pure here, so MakeOf yields nullptr and the root itself cannot be
  // instantiated.
  static const TEventClass kClass("TBaseEvent", nullptr, &TEventClass::MakeOf<TBaseEvent>);
  return kClass;
}

TColor TBaseEvent::GetColor() const { return 0xFFFFFF; }

std::int32_t TBaseEvent::GetDetailLevel() const { return 4; }

void TBaseEvent::Create() { FEventStep = GameCurrentDay(); }

void TBaseEvent::ProcessProcessedData(TGameStream& AStream, bool IsRead) {}

void TBaseEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  C::ProcessValue(AStream, "GameDay", FEventStep, IsRead);
  // This flag has to be moved with the inputs: ReadWriteData tests it straight afterwards to
  // choose between PostProcess and ProcessProcessedData.
  C::ProcessValue(AStream, "ProcessedEvent", FProcessedEvent, IsRead);
}

void TBaseEvent::DoProcess() {}

bool TBaseEvent::NeedAddToLog() const { return IsRightDetailLevel(); }

void TBaseEvent::TryShow() {}

void TBaseEvent::AutoPlay() {}

void TBaseEvent::ProcessAI(TFractionKnownData* AAIFraction) {}

std::string TBaseEvent::CheckResources() { return {}; }

void TBaseEvent::PostProcess() {}

void TBaseEvent::ActualizeSeed() {}

void TBaseEvent::AfterAppend(TGameHistoryLog& AHistory, std::int32_t AIndex) {}

void TBaseEvent::BeginProcess() {
  {
    // The inner block releases the lock before the flag is set. If DoProcess throws, the lock's
    // destructor still runs and the flag stays false.
    TLobbyWriteLock lock(RunningLobby(), ClassName());
    DoProcess();
  }
  FProcessedEvent = true;
}

std::string TBaseEvent::CreateEventString(std::string_view AMessage, std::string_view AFraction) const {
  // A stamped event keeps its own day: one from day 5 replayed on day 9 still prints 5, while an
  // event with step 0 prints 9.
  const std::int32_t day = FEventStep != 0 ? FEventStep : GameCurrentDay();
  if (!AFraction.empty()) return GameLogText("[GameLog].LT_1", day, AFraction, AMessage);
  return GameLogText("[GameLog].LT_2", day, AMessage);
}

bool TBaseEvent::IsRightDetailLevel() const {
  // Lower levels matter more: a priority of 3 lets levels 1 to 3 through and hides the default
  // level 4.
  return GetGameLogPriorityInt() >= GetDetailLevel();
}

void TBaseEvent::ReadWriteData(TGameStream& AStream, bool IsRead) {
  // Must run first, since on reading it loads the flag both tests below depend on. Writing an
  // unapplied event does nothing beyond this call.
  ProcessConvertation(AStream, IsRead);
  if (IsRead && !FProcessedEvent) PostProcess();
  if (FProcessedEvent) ProcessProcessedData(AStream, IsRead);
}

// --- game events ---------------------------------------------------------------------------

std::string TGameEvent::GetLogMessage() const { return CreateEventString(GetMessage(), GetName()); }

void TGameEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TBaseEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "RandSeed", FRandomSeed, IsRead);
  C::ProcessValue(AStream, "EventID", FId, IsRead);
}

void TGameEvent::ActualizeSeed() {
  TLobbyBase& lobby = RunningLobby();
  FRandomSeed = lobby.RandomSeed();
  // Replaces the day taken in Create, because the game may have moved on between creating the
  // event and stamping it.
  FEventStep = GameCurrentDay();
  FId = lobby.GenerateEventId();
}

void TOnePlayerEvent::Create() {
  TGameEvent::Create();
  // Held to the end of the function, so the checks of the current fraction and its lookup see one
  // unchanged game state.
  TRunningLobbyReadLock lock;
  const TGameData* game = TGameEngine::Game();
  FEventCreator = game && game->CurrentFraction() >= 0 ? game->GetFractionData(game->CurrentFraction()) : nullptr;
}

std::string TOnePlayerEvent::GetName() const { return FractionName(FEventCreator); }

bool TOnePlayerEvent::IsEventCreator() const { return IsActivePlayer(FEventCreator); }

bool TOnePlayerEvent::NeedAddToLog() const {
  return (IsDebugMode() || IsEventCreator()) && TGameEvent::NeedAddToLog();
}

void TOnePlayerEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TGameEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "EventCreator", FEventCreator, IsRead);
}

bool TTwoPlayerEvent::IsOtherPlayer() const { return IsActivePlayer(FOtherFraction); }

bool TTwoPlayerEvent::NeedAddToLog() const {
  // Does not call the one-player version, which would drop the event for the other fraction when
  // debug is off.
  return (IsEventCreator() || IsOtherPlayer() || IsDebugMode()) && IsRightDetailLevel();
}

void TTwoPlayerEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TOnePlayerEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "OtherFraction", FOtherFraction, IsRead);
}

std::int32_t TDiplomacyBase::GetDetailLevel() const {
  // With a priority of 2 the other fraction sees the line but the creator, who needs 3, does not;
  // onlookers need 4.
  if (IsEventCreator()) return 3;
  if (IsOtherPlayer()) return 2;
  return 4;
}

// Drops the participant test of TTwoPlayerEvent, so the detail level alone decides and uninvolved
// viewers can see the line too.
bool TDiplomacyBase::NeedAddToLog() const { return IsRightDetailLevel(); }

void TDiplomacyBase::TryShow() { ShowInfo(false); }

void TDiplomacyBase::AutoPlay() {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (lobby && FOtherFraction && lobby->IsPlayerTurn(FOtherFraction->FractionIndex())) ShowInfo(true);
}

TColor TGlobalEvent::GetColor() const { return 0xFFFFFF; }

std::int32_t TGlobalEvent::GetDetailLevel() const { return 1; }

std::string TGlobalEvent::GetName() const { return {}; }

bool TGlobalEvent::NeedAddToLog() const {
  if (!TGameEvent::NeedAddToLog()) return false;
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  // Missing scenario settings count as no fog. Under fog an event without a fraction is hidden
  // from everyone, as IsActivePlayer is false for null.
  return !(constants && constants->FogOfWar()) || IsActivePlayer(FFraction);
}

void TGlobalEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TGameEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "Fraction", FFraction, IsRead);
}

void TFractionStartDayBase::DoProcess() {
  TGameData& game = TGameEngine::RunningGame();
  FEventStep = game.CurrentStep();
  // An event without a fraction passes -1 here.
  game.SetActiveFraction(FractionIndexOf(FFraction));
}

std::string TFractionStartDayBase::GetMessage() const { return GameText("[GameLog].FT_3"); }

std::string TFractionStartDayBase::GetName() const { return FractionName(FFraction); }

void TFractionStartDayBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TGlobalEvent::ProcessConvertation(AStream, IsRead);
  if (IsRead)
    FComputerPlays = AStream.ReadBool("ComputerPlays", false);
  else
    AStream.WriteValue("ComputerPlays", FComputerPlays);
}

void TFractionStartDayBase::ActualizeSeed() {
  TGlobalEvent::ActualizeSeed();
  // Decided once, where the turn is ordered, and carried with the event: every machine then
  // knows who plays the turn from the event, whatever it has heard of the slot's connection.
  FComputerPlays = FFraction && !RunningLobby().IsActivePlayerFraction(FFraction->FractionIndex());
}

void TNewDayStarted::Create() {
  TGameEvent::Create();
  // On day 4 the event carries day 5. CheckedAdd raises an error instead of wrapping at the 32-bit
  // limit.
  FEventStep = CheckedAdd(FEventStep, 1);
}

void TNewDayStarted::ActualizeSeed() {
  TGameEvent::ActualizeSeed();
  // The base stamp has just reset the step to the current day, so adding 1 again does not count
  // twice: Create gave 5, the stamp sets 4, and this makes it 5 again.
  FEventStep = CheckedAdd(FEventStep, 1);
}

void TNewDayStarted::DoProcess() {
  TGameData& game = TGameEngine::RunningGame();
  // The day must advance first, because the history and this event both take the new value of
  // CurrentStep below.
  game.GoToNextStep();
  if (TGameHistoryLog* events = TGameEngine::Events()) events->NextDay(game.CurrentStep());
  FEventStep = game.CurrentStep();
  if (game.IconInThisStep()) {
    game.HideIcon();  // the icon of the day that ended stays one more day
    return;
  }
  // The icon is held both in TGlobal and in the game, so both are cleared together.
  TGlobal::SetIcon("", TPoint(0, 0));
  game.SetIcon("", TPoint(0, 0));
}

// In the 0x00BBGGRR layout this is pure blue, not red.
TColor TNewDayStarted::GetColor() const { return 0xFF0000; }

std::int32_t TNewDayStarted::GetDetailLevel() const { return 1; }

// --- technical events ----------------------------------------------------------------------

TTechnicalEvent::TTechnicalEvent(std::int32_t ADetailLevel, TColor AColor)
    : FDetailLevel(ADetailLevel), FColor(AColor) {
  // Sets the day for events built directly by a constructor, without the factory running Create.
  // The qualified name selects the base version explicitly.
  TBaseEvent::Create();
}

TTechnicalEvent::TTechnicalEvent(std::int32_t ADetailLevel, TColor AColor, std::string_view AMessage,
                                 std::string_view AName)
    : TTechnicalEvent(ADetailLevel, AColor) {
  // The delegated constructor has already set the day, which CreateEventString puts into the line.
  // The text is fixed from here on.
  FMessage = CreateEventString(AMessage, AName);
}

TTechnicalEvent::TTechnicalEvent(std::string AMessage, std::int32_t ADetailLevel, TColor AColor)
    : TTechnicalEvent(ADetailLevel, AColor) {
  FMessage = std::move(AMessage);
}

void TTechnicalEvent::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TBaseEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "DetailLevel", FDetailLevel, IsRead);
  C::ProcessValue(AStream, "Message", FMessage, IsRead);
  C::ProcessValue(AStream, "Color", FColor, IsRead);
}

void TTechnicalEvent::QueueEvent(std::unique_ptr<TTechnicalEvent> AEvent) {
  // Ownership passes to the lobby, so the caller's pointer is empty afterwards.
  RunningLobby().AddAndProcessEvent(std::move(AEvent), false);
}

namespace {

// The display name of the scenario's fraction AIndex; empty for none.
std::string ScenarioFractionName(std::int32_t AIndex) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // An index such as -1 gives an empty name, which makes CreateEventString choose the line without
  // a fraction.
  if (!scenario || AIndex < 0 || AIndex >= scenario->FractionsCount()) return {};
  return scenario->GetFractionInfo(AIndex)->Name();
}

}  // namespace

TDebugEvent::TDebugEvent(std::int32_t AEventCreator, std::string_view AMessage, TColor AColor)
    : TTechnicalEvent(4, AColor, AMessage, ScenarioFractionName(AEventCreator)) {}

// Both conditions must hold: with debug on, a priority of 3 still hides these level 4 lines.
bool TDebugEvent::NeedAddToLog() const { return IsDebugMode() && TTechnicalEvent::NeedAddToLog(); }

void TGameEndEventBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TBaseEvent::ProcessConvertation(AStream, IsRead);
  C::ProcessValue(AStream, "FractionIndex", FFractionIndex, IsRead);
  C::ProcessEnum(AStream, "TypeEnd", FTypeEnd, IsRead);
  C::ProcessEnum(AStream, "Status", FStatus, IsRead);
}

// The braces take index, status, then reason, which differs from the order in which the stream
// holds them.
void TGameEndEventBase::DoProcess() { RunningLobby().SetGameEnd({FFractionIndex, FStatus, FTypeEnd}); }

void TFractionEndRoundEventBase::DoProcess() { TGameEngine::RunningGame().ActualizeLiveStatuses(); }

std::string TFractionEndRoundEventBase::GetMessage() const { return GameText("[GameLog].FT_1"); }

// Debug is required here even for the creator, whereas TOnePlayerEvent accepts either one.
bool TFractionEndRoundEventBase::NeedAddToLog() const { return IsDebugMode() && IsRightDetailLevel(); }

// --- helpers and the module -----------------------------------------------------------------

std::int32_t IsSumIntOverflow(std::int32_t A, std::int32_t B) { return CheckedAdd(A, B); }

bool IsActivePlayer(const TFractionData* AFraction) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // Compares object identity, not the index, so a different object for the same fraction does not
  // match.
  return AFraction && lobby && lobby->GetActivePlayer() == AFraction;
}

bool IsDebugMode() { return TEngineSettings::GetEngineSettingsBool("Main", "Debug", false); }

void GameEventsInitialize() {
  // Registration must come before events are created or read by class: CreateEvent fails for an
  // unregistered class and ReadEvent returns null. Running this again keeps installed subclasses,
  // since RegisterBase leaves present names alone.
  TEventFactory& factory = GetEventFactory();
  factory.RegisterBase<TTechnicalEvent>();
  factory.RegisterBase<TNewDayStarted>();
  factory.RegisterBase<TDebugEvent>();
  factory.RegisterBase<TFractionStartDayBase>();
  factory.RegisterBase<TGameEndEventBase>();
}

// Installed subclasses are lost with the factory, so a later use starts with an empty registry
// until classes are registered again.
void GameEventsFinalize() { FreeEventFactory(); }
