// The module list keeps the order of the process-wide objects' lifetimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SharedGame/MovePaths.h"
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/Achievements.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "network/NetworkEvents.h"
#include "program/ProgramModules.h"
#include "tests/UnitsGameLogic/WorldHooks.h"

namespace {

// Every module of the program that has work at start-up or shut-down, in initialisation order.
// The event factory's module comes before the engine holder's, so it is finalised after it: a
// lobby freed there may still make events while its tasks drain.
const std::vector<std::string> kModuleOrder = {
    "FileManager",   "uFileUtils",  "WorkWithIniFiles",  "WinAPIExtensions", "ExceptionStackTrace",
    "uDebugUtils",   "LoadZonaInfoHelper", "uUserActionEvents", "uTwoUserActionEvents", "OpenGLUtils",
    "UI2DUtils",     "OpenGLWrappers", "uMediaPlayer",   "uSocketUtils",     "SteamAPI.Interfaces",
    "lAI",           "uNetwork",    "fSelectTrader",     "fSpy",             "fDiplomacy",
    "fSearchArts",   "fArmyMove",   "fAtackResult",      "wEvent",           "lEvents",
    "lAchiv",        "lEndRound",   "uGameEvents",       "uGameEngine",      "uGameData",
    "WinHTTP",       "wEnd",        "TVX",
};

// Turns each listed module into its index in kModuleOrder and checks that the indices rise. The
// list may skip names of kModuleOrder, but it may not hold a name unknown there.
TEST(ProgramModules, FollowTheLifetimeOrderEachOnce) {
  std::vector<std::size_t> positions;
  std::set<std::string> seen;
  for (const TModule& module : ProgramModules()) {
    SCOPED_TRACE(module.Name);
    // The sortedness check below accepts equal neighbours, so a repeated name has to be caught
    // here.
    EXPECT_TRUE(seen.insert(module.Name).second) << "listed twice";
    const auto found = std::find(kModuleOrder.begin(), kModuleOrder.end(), module.Name);
    // Ends the test at an unknown name, whose index would otherwise be the table's size and pass
    // as sorted when it came last.
    ASSERT_NE(found, kModuleOrder.end()) << "not a module of the program";
    positions.push_back(static_cast<std::size_t>(found - kModuleOrder.begin()));
    EXPECT_TRUE(module.Initialize || module.Finalize) << "a module without work";
  }
  // FileManager, uFileUtils, uDebugUtils give 0, 1, 5 and pass; with the first two swapped, 1, 0,
  // 5 fails.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // An empty list counts as sorted and would pass everything above.
  ASSERT_FALSE(positions.empty());
}

TEST(ProgramModules, ZoneHelpersHoldTheSelectedZonesPathsBetweenStartAndEnd) {
  const std::vector<TModule> modules = ProgramModules();
  const auto found = std::find_if(modules.begin(), modules.end(),
                                  [](const TModule& AModule) { return AModule.Name == "LoadZonaInfoHelper"; });
  ASSERT_NE(found, modules.end());
  // EnabledMoves is shared by the whole process, so the test must find it unset; otherwise the
  // check after Initialize would prove nothing.
  ASSERT_FALSE(EnabledMoves.Initialized());
  found->Initialize();
  EXPECT_TRUE(EnabledMoves.Initialized());
  found->Finalize();
  EXPECT_FALSE(EnabledMoves.Initialized());
}

// Only the two modules' Initialize may fill the hooks: they are emptied first, and an empty answer
// from MissingEndRoundHooks then means that these two suffice.
TEST(ProgramModules, AHeadlessEndOfRoundRunsTheWorldEventsAndTheAchievementCheck) {
  SetEndRoundHooks({});
  for (const TModule& module : HeadlessProgramModules())
    if (module.Name == "lEvents" || module.Name == "lEndRound") module.Initialize();
  EXPECT_EQ(MissingEndRoundHooks(), "");
  // No Finalize runs in this test, so the hooks and the event factory are put back by hand for the
  // tests that follow.
  SetEndRoundHooks({});
  FreeEventFactory();
}

TEST(ProgramModules, TheHeadlessListKeepsTheOrderAndLeavesOutScreensSoundAndTheWeb) {
  std::vector<std::string> all, headless;
  for (const TModule& module : ProgramModules()) all.push_back(module.Name);
  for (const TModule& module : HeadlessProgramModules()) headless.push_back(module.Name);
  // A subsequence of the full list: the same lifetimes in the same order.
  auto at = all.begin();
  // Each search starts at the previous match and not at the beginning. Against a full list A, B, C
  // the names A, C are found, while C, A fails because A lies before the place reached.
  for (const std::string& name : headless) {
    at = std::find(at, all.end(), name);
    ASSERT_NE(at, all.end()) << name << " out of order or not a module of the program";
  }
  // An empty headless list would pass the loop above, so some names are required outright.
  for (const char* needed : {"FileManager", "uFileUtils", "WorkWithIniFiles", "uDebugUtils", "uGameEngine"})
    EXPECT_NE(std::find(headless.begin(), headless.end(), needed), headless.end()) << needed;
  for (const char* left : {"OpenGLWrappers", "uMediaPlayer", "WinHTTP", "TVX"})
    EXPECT_EQ(std::find(headless.begin(), headless.end(), left), headless.end()) << left;
}

TEST(ProgramModules, TheLogicsRowsRegisterEveryEventAGameWithoutScreensMakes) {
  // The rows are picked by name but keep the list's order, which the reversed finalisation at the
  // end relies on.
  const std::set<std::string> registering = {"uUserActionEvents", "lAI", "uNetwork", "lAchiv", "lEndRound", "uGameEvents"};
  std::vector<TModule> logic;
  for (TModule& module : HeadlessProgramModules())
    if (registering.contains(module.Name)) logic.push_back(std::move(module));
  // Stops before any module is initialised when a named row is absent from the headless list or
  // stands in it twice.
  ASSERT_EQ(logic.size(), registering.size());
  for (const TModule& module : logic)
    if (module.Initialize) module.Initialize();
  // The factory is asked for each base class, and an exception counts as a missing registration.
  // The failure names the class and the loop goes on, so one run reports every gap.
  for (const TEventClass* base :
       {&TTechnicalEvent::ClassType(), &TNewDayStarted::ClassType(), &TDebugEvent::ClassType(),
        &TFractionStartDayBase::ClassType(), &TGameEndEventBase::ClassType(), &TAchivementEventBase::ClassType(),
        &TConnectWithTraderBase::ClassType(), &TFractionEndRoundEventBase::ClassType(),
        &TResourceProcessEventBase::ClassType(), &TEndRoundEventBase::ClassType(),
        &TMutantsInZoneBase::ClassType(), &TAICheatMoneyEvent::ClassType(), &TClientGameEnd::ClassType(),
        &TPlayerDisconnectEvent::ClassType()})
    EXPECT_NO_THROW(GetEventFactory().CreateEvent(*base)) << base->ClassName();
  // Finalised in reverse: the factory goes with its own module.
  for (auto module = logic.rbegin(); module != logic.rend(); ++module)
    if (module->Finalize) module->Finalize();
  // The hooks are process-wide, so they are emptied here whatever the finalisers did.
  SetEndRoundHooks({});
}

}  // namespace
