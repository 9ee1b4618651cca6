// The history of a save comes from disks and network hosts: no list of saved events may crash
// the load or leave a history the turn order cannot walk. The first byte chooses the form and
// the game: bits 0 to 3 the day the game stands on, bit 4 the binary form of the stream (else
// the text of a "main.ini"). A refused load must be one of our exceptions and leave the history
// empty; a history that loads must start with a new day, hold one day-index entry per day up to
// the game's, answer every day's lookups, and saving it, loading that and saving again must
// give the same bytes. The binary form goes on as a returning player's game does, with the
// host's run state: read, it is at most eight slots and writes back to what reads the same.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "SharedGame/ScenarioSources.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/TurnEngine.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "services/Global.h"
#include "core/MemoryResource.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "network/NetworkLobby.h"
#include "tests/fuzz/FuzzSample.h"

namespace {

// What the trader screen installs for the contact.
class TFuzzConnectWithTrader : public TConnectWithTraderBase {
  TV_EVENT_CLASS(TFuzzConnectWithTrader, TConnectWithTraderBase)

public:
  std::string GetMessage() const override { return {}; }
};

// The smaller sample mounted for the whole run, its scenario loaded into the engine holder,
// with the history log and the event classes a save may name.
struct TWorld : TFuzzSample {
  TScenarioSettings Options;

  TWorld() : TFuzzSample("tv_fuzz_history") {
    Options.InitPlayerList(std::vector<std::string>{"one", "two"}, std::vector<std::int32_t>{0, 1});
    // Story and random events are named by their index, so both lists are loaded; an invasion
    // leads the random events, so its battle can be read too.
    Options.SetEnableStoryEvents(true);
    Options.SetEnableRandomEvents(true);
    Files->Put("randomevents\\aaa_raid.ini",
               "[main]\nType=Invasion\nInvasionOwner=Mutants\nInvasionUnit1=6\nInvasionUnit2=2\nInvasionUnit3=0\n"
               "InvasionUnit4=0\nImg=gfx\\events\\swarm.png\n");
    InstallTurnEngine();
    TGameEngine::ClassCreate();
    GameEventsInitialize();
    EndRoundInitialize();
    UserActionEventsInitialize();
    WorldEventsInitialize();
    TwoUserActionEventsInitialize();
    TEventFactory& factory = GetEventFactory();
    factory.OverrideEvent<TConnectWithTraderBase, TFuzzConnectWithTrader>();
    factory.RegisterBase<TGameEndEventBase>();
    TGameEngine::InitScenarioInfo();
    TIniReader main(":active:\\main.ini");
    TFileManagerScenarioFiles files;
    TGameEngine::Scenario()->Load(Options, Constants, main, files);
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

// A new game of the sample standing on day ADay, installed in the engine holder.
void InstallGame(TWorld& AWorld, std::int32_t ADay) {
  TGameDataPtr game(new TGameData(*TGameEngine::Scenario(), AWorld.Constants));
  TIniReader main(":active:\\main.ini");
  game->Load(true, AWorld.Options, main);
  while (game->CurrentStep() < ADay) game->GoToNextStep();
  TGameEngine::ReplaceGame(std::move(game));
}

std::string SaveBinary(TGameHistoryLog& AHistory) {
  TMemoryResourceWriter writer;
  AHistory.SaveEvents(writer, 0);
  return writer.GetMemory().DataString();
}

void CheckWalkable(TGameHistoryLog& AHistory, std::int32_t ADay) {
  const std::int32_t count = AHistory.GetCount();
  if (count == 0) {
    Check(ADay == 0);
    return;
  }
  Check(dynamic_cast<TNewDayStarted*>(AHistory.GetEvent(0)) != nullptr);
  for (std::int32_t i = 0; i < count; ++i) Check(AHistory.GetEvent(i) != nullptr);
  for (std::int32_t day = AHistory.FirstDay(); day <= ADay; ++day) {
    const std::int32_t first = AHistory.GetFirstEventOfDay(day);
    Check(first >= 0 && first < count);
    const auto* start = dynamic_cast<TNewDayStarted*>(AHistory.GetEvent(first));
    Check(start && start->EventStep() == day);
  }
  Check(AHistory.EventIndexOfDay(0) == AHistory.GetFirstEventOfDay(ADay));
  AHistory.EventIndexOfDay(-1);
  for (std::int32_t fraction = 0; fraction < TGameEngine::RunningGame().GetFractionsCount(); ++fraction)
    AHistory.IsAlreadyPlay(fraction);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 1 || ASize > 64 * 1024) return 0;
  TWorld& world = World();
  const std::int32_t day = AData[0] & 0x0F;
  const bool binary = (AData[0] & 0x10) != 0;
  const std::string input(reinterpret_cast<const char*>(AData) + 1, ASize - 1);
  InstallGame(world, day);
  TGameHistoryLog& history = *TGameEngine::Events();
  bool loaded = false;
  try {
    if (binary) {
      TMemoryResourceReader reader(input.data(), static_cast<std::int64_t>(input.size()));
      history.LoadEvents(reader);
      try {
        const TRunState run = ReadRunState(reader);
        Check(run.Left.size() <= 8);
        TMemoryResourceWriter writer;
        WriteRunState(writer, run);
        const std::string bytes = writer.GetMemory().DataString();
        TMemoryResourceReader again(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        const TRunState back = ReadRunState(again);
        Check(back.EventIdGenerator == run.EventIdGenerator && back.Left == run.Left &&
              back.LeaveDecided == run.LeaveDecided);
      } catch (const Exception&) {
      }
    } else {
      world.Files->Put("history.ini", input);
      RemoveCache(":active:\\history.ini");
      TIniReader reader(":active:\\history.ini");
      history.LoadEvents(reader);
    }
    loaded = true;
  } catch (const Exception&) {
    Check(history.GetCount() == 0);
  }
  if (loaded) {
    CheckWalkable(history, day);
    const std::string first = SaveBinary(history);
    TMemoryResourceReader reader(first.data(), static_cast<std::int64_t>(first.size()));
    history.LoadEvents(reader);
    CheckWalkable(history, day);
    Check(SaveBinary(history) == first);
  }
  while (TThread::CheckSynchronize(0)) {  // the reports queued to the error box
  }
  return 0;
}
