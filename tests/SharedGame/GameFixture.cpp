/*
 * Edits to Sample become files, the files become constants and a scenario, and a game is built on
 * those two. A test edits Sample and Options first, then calls NewGame, LoadSave or
 * InstallInEngine; later sample edits reach the files only through another LoadScenario or
 * InstallInEngine. Scenario points either at the fixture's own copy or at the engine holder's, and
 * G() chooses between the two games.
 */
#include "tests/SharedGame/GameFixture.h"

#include <map>
#include <vector>

#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioSources.h"
#include "core/StrUtils.h"
#include "core/Streams.h"

void GameFixture::SetUp() {
  ScenarioFixture::SetUp();
  Sample.AddSample("jorv/vurnbasin");
}

void GameFixture::TearDown() {
  // The engine holder is emptied only if a game was installed, the game before the scenario it was
  // built on.
  if (FInstalled) {
    TGameEngine::ReplaceGame(nullptr);
    TGameEngine::FreeScenarioInfo();
  }
  Game.reset();
  FScenario.reset();
  ScenarioFixture::TearDown();
}

void GameFixture::UseSample(const std::string& ASample) {
  // A fresh sample drops the keys set before, so a test picks its sample first and edits it
  // afterwards.
  Sample = TScenarioSample();
  Sample.AddSample(ASample);
}

void GameFixture::LayTenZoneMap() {
  LayTenZoneMap({{1, {2, 4}}, {2, {1, 5}}, {3, {4}}, {4, {1, 3}}, {5, {6}}, {6, {1}}, {7, {8}}, {8, {7}}, {9, {10}}, {10, {9}}},
                {{1, "wardens"}, {2, "wardens"}, {3, "wardens"}, {4, "drifters"}, {5, "wardens"}, {6, "ashen"},
                 {7, "wardens"}, {8, "Mutants"}, {9, "Mutants"}, {10, "Mutants"}},
                {{"wardens", 1}, {"drifters", 4}, {"ashen", 6}, {"Mutants", 0}});
}

void GameFixture::LayTenZoneMap(const std::map<std::int32_t, std::vector<std::int32_t>>& ALinks,
                                const std::map<std::int32_t, std::string>& AOwners,
                                const std::map<std::string, std::int32_t>& AMainZones) {
  UseSample("jorv/ferrocove");
  std::string text;
  for (const auto& [zone, targets] : ALinks) {
    // Targets are numbered from 1 under their count: {1, {2, 4}} gives "[Zona-1]", "Count=2",
    // "1=2", "2=4".
    text += "[Zona-" + IntToStr(zone) + "]\nCount=" + IntToStr(static_cast<std::int32_t>(targets.size())) + "\n";
    for (std::size_t i = 0; i < targets.size(); ++i)
      text += IntToStr(static_cast<std::int32_t>(i + 1)) + "=" + IntToStr(targets[i]) + "\n";
  }
  Sample.Add(":active:\\map\\links.ini", text);
  for (const auto& [zone, owner] : AOwners) Sample.SetKey(":active:\\main.ini", "Zona" + IntToStr(zone), "Owner", owner);
  for (const auto& [fraction, zone] : AMainZones)
    Sample.SetKey(":active:\\main.ini", "MainZoneFraction", fraction, IntToStr(zone));
}

const TScenarioInfo& GameFixture::LoadScenario() {
  // Laid again every time: the test may have changed the sample since.
  for (const auto& [path, text] : Sample.Files()) AddFile(":active:\\" + path, text);
  Files();
  Constants = std::make_unique<TScenarioSettingsInfo>();
  {
    TIniReader settings(":active:\\settings.ini");
    Constants->Load(settings);
  }
  // The old game goes before the scenario it was built on is replaced.
  Game.reset();
  FScenario = std::make_unique<TScenarioInfo>();
  Scenario = FScenario.get();
  TIniReader main(":active:\\main.ini");
  TFileManagerScenarioFiles files;
  Scenario->Load(Options, *Constants, main, files);
  return *Scenario;
}

TGameData& GameFixture::NewGame() {
  // A scenario already loaded is reused, so sample edits made since then are not laid here.
  if (!Scenario) LoadScenario();
  Files();
  Game = TGameDataPtr(new TGameData(*Scenario, *Constants));
  TIniReader main(":active:\\main.ini");
  Game->Load(true, Options, main);
  return *Game;
}

TGameDataPtr GameFixture::LoadSaveAside(const std::string& AText) {
  if (!Scenario) LoadScenario();
  // The counter is shared with SaveText and grows on each call, so a path is not used twice in a
  // test.
  const std::string path = ":active:\\save-" + IntToStr(++FFileCounter) + ".ini";
  AddFile(path, AText);
  Files();
  TGameDataPtr game(new TGameData(*Scenario, *Constants));
  TIniReader reader(path);
  game->Load(false, Options, reader);
  return game;
}

TGameData& GameFixture::LoadSave(const std::string& AText) {
  Game = LoadSaveAside(AText);
  return *Game;
}

std::string GameFixture::SaveText(const TGameData& AGame) {
  Files();
  const std::string path = ":active:\\out-" + IntToStr(++FFileCounter) + ".ini";
  {
    // The inner block ends the writer's life before the cache is saved and the file is read back.
    TIniWriter writer(path);
    AGame.Save(writer);
  }
  SaveCache(path);
  return FM->GetFileStream(path, {})->ReadAll();
}

void GameFixture::SetWardensSources(const std::string& AKey, const std::array<std::int32_t, 7>& AValues) {
  Sample.SetKey(":active:\\leaders\\marshal_vey.ini", "main", AKey, IntToStr(AValues[0]));
  Sample.SetKey(":active:\\Advisors.ini", "hale", AKey, IntToStr(AValues[1]));
  Sample.SetKey(":active:\\ideologies\\order.ini", "main", AKey, IntToStr(AValues[2]));
  // Rules are numbered five to a level, so branch 1 of levels 1 to 4 is Rule-1, Rule-6, Rule-11
  // and Rule-16, which take AValues[3] to AValues[6].
  for (std::int32_t level = 1; level <= 4; ++level)
    Sample.SetKey(":active:\\rules.ini", "Rule-" + IntToStr((level - 1) * 5 + 1), AKey,
                  IntToStr(AValues[static_cast<std::size_t>(level + 2)]));
}

// Game wins when it is set, so a save loaded after InstallInEngine hides the installed game from
// F() and Z() too.
TGameData& GameFixture::G() { return Game ? *Game : TGameEngine::RunningGame(); }

void GameFixture::InstallInEngine() {
  // On a second install the running game still rests on the constants and scenario about to be
  // replaced, so it goes first.
  TGameEngine::ReplaceGame(nullptr);
  // Needed for the laid files and for Constants; the scenario it loads is given up below.
  LoadScenario();
  TGameEngine::InitScenarioInfo();
  // The engine holder owns its own scenario: load it there and build the game on it.
  Scenario = TGameEngine::Scenario();
  Files();
  TIniReader main(":active:\\main.ini");
  TFileManagerScenarioFiles files;
  Scenario->Load(Options, *Constants, main, files);
  FScenario.reset();
  Game.reset();
  // Scenario is already set, so NewGame builds on the engine's scenario instead of loading
  // another.
  NewGame();
  TGameEngine::ReplaceGame(std::move(Game));
  // With Game empty, G() falls through to the engine's running game.
  Game.reset();
  FInstalled = true;
}
