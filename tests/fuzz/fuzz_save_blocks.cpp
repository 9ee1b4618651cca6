// Saves come from disks and network hosts: no game state block may crash the load. The first
// byte chooses the form: bit 0 the binary form of the stream (else the text of a "main.ini"),
// bit 1 a new game (with the difficulty bonuses) rather than a save. A refused load must be
// one of our exceptions; a state that loads must be whole, and saving it, loading that and
// saving again must give the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/GameData.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioSettings.h"
#include "SharedGame/ScenarioSources.h"
#include "services/Global.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "tests/fuzz/FuzzSample.h"

namespace {

// The smaller sample mounted for the whole run, with its scenario loaded once.
struct TWorld : TFuzzSample {
  TScenarioSettings Options;
  TScenarioInfo Scenario;

  TWorld() : TFuzzSample("tv_fuzz_save_blocks") {
    Options.SetDifficulty(TDifficulty::difVeteran);
    Options.InitPlayerList(std::vector<std::string>{"one"}, std::vector<std::int32_t>{1});
    TIniReader main(":active:\\main.ini");
    TFileManagerScenarioFiles files;
    Scenario.Load(Options, Constants, main, files);
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

void CheckWhole(const TGameData& AGame) {
  std::int32_t owned = 0;
  for (std::int32_t i = 0; i < AGame.GetFractionsCount(); ++i) {
    const TFractionData& fraction = *AGame.GetFractionData(i);
    Check(fraction.Ideology() && fraction.Advisor() && fraction.Leader());
    for (std::int32_t level = 1; level <= 4; ++level) Check(fraction.Rules(level) >= 1 && fraction.Rules(level) <= 5);
    for (const TZoneData* zone : fraction.Zones()) Check(zone->Owner() == &fraction);
    owned += fraction.ZonesCount();
    for (std::int32_t j = 0; j < AGame.GetFractionsCount(); ++j)
      Check(IsEnumOrdinal<TDiplomacyStatus>(Ord(AGame.GetDiplomaticStatus(i, j))));
  }
  Check(owned == AGame.ZonesCount());
  for (std::int32_t number = 1; number <= AGame.ZonesCount(); ++number) {
    const TZoneData& zone = *AGame.GetZoneData(number);
    Check(IsEnumOrdinal<TZonePosition>(Ord(zone.Position())));
    Check(zone.ActiveMutantsPercent() >= 0 && zone.ActiveMutantsPercent() <= 100);
    for (std::int32_t count : zone.Troops()) Check(count >= 0);
  }
}

std::string SaveBinary(const TGameData& AGame) {
  TMemoryResourceWriter writer;
  AGame.Save(writer);
  return writer.GetMemory().DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 1 || ASize > 64 * 1024) return 0;
  TWorld& world = World();
  const bool binary = (AData[0] & 1) != 0;
  const bool newGame = !binary && (AData[0] & 2) != 0;
  const std::string input(reinterpret_cast<const char*>(AData) + 1, ASize - 1);
  TGameDataPtr game(new TGameData(world.Scenario, world.Constants));
  bool loaded = false;
  try {
    if (binary) {
      TMemoryResourceReader reader(input.data(), static_cast<std::int64_t>(input.size()));
      game->Load(false, world.Options, reader);
    } else {
      world.Files->Put("save.ini", input);
      RemoveCache(":active:\\save.ini");
      TIniReader reader(":active:\\save.ini");
      game->Load(newGame, world.Options, reader);
    }
    loaded = true;
  } catch (const Exception&) {
    // a refusal with one of the system's errors is a valid outcome
  }
  if (loaded) {
    CheckWhole(*game);
    const std::string first = SaveBinary(*game);
    TGameDataPtr again(new TGameData(world.Scenario, world.Constants));
    TMemoryResourceReader reader(first.data(), static_cast<std::int64_t>(first.size()));
    again->Load(false, world.Options, reader);
    Check(SaveBinary(*again) == first);
  }
  while (TThread::CheckSynchronize(0)) {  // the reports queued to the error box
  }
  return 0;
}
