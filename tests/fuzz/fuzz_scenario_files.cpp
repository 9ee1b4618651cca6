// Scenario files come with mods: no constants file and no event, map or tutorial file may
// crash the load. The first byte chooses the file of the bundled sample that the rest
// replaces; a refused load must be one of our exceptions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/ScenarioInfo.h"
#include "services/Global.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "tests/SharedGame/ScenarioSample.h"

namespace {

const char* const kTargets[] = {
    ":active:\\settings.ini",         ":active:\\Events_Story.ini",          ":active:\\RandomEvents\\fuzz.ini",
    ":active:\\SpecialEvents\\Burst.ini", ":active:\\map\\Links.ini",     ":active:\\map\\Territories.ini",
    ":active:\\map\\TerritoriesInfo.ini",   ":active:\\tutorial.ini",       ":active:\\main.ini",
    ":active:\\Traders.ini",          ":active:\\map\\Territories_Icon_Coordinates.ini"};

// The smaller sample; each run changes one file and puts it back.
TScenarioSample& Sample() {
  static TScenarioSample sample = [] {
    TThread::SetMainThread();
    InitWorkWithIniFiles();
    TGlobal::SetErrorMessage([](const std::string&) {});
    TScenarioSample s;
    s.AddSample("jorv/ferrocove");
    return s;
  }();
  return sample;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 1 || ASize > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(AData) + 1, ASize - 1);
  const char* target = kTargets[AData[0] % std::size(kTargets)];
  TScenarioSample& sample = Sample();
  const bool existed = sample.FileExists(target);
  const std::string kept = existed ? sample.Text(target) : std::string();
  sample.Add(target, text);
  try {
    sample.Load(true, true);
  } catch (const Exception&) {
  }
  if (existed)
    sample.Add(target, kept);
  else
    sample.Remove(target);
  while (TThread::CheckSynchronize(0)) {  // the reports queued to the error box
  }
  return 0;
}
