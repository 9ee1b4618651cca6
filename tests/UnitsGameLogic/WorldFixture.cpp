/*
 * Runs a real lobby game for tests, with the world events hooked into the end of the round.
 * Scenario edits go in before loading, and setup installs the hooks before a test begins its game.
 * Helpers then touch the game under the lobby's lock, and turns advance by posting end events.
 */
#include "tests/UnitsGameLogic/WorldFixture.h"

#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/WorldEvents.h"

void WorldFixture::PrepareScenario() {
  // Whole files go first, so a key can still alter a file replaced here.
  for (const auto& [file, text] : Files()) Write(Scenario(file), text);
  for (const TScenarioKey& key : Keys()) SetKey(Scenario(key.File), key.Section, key.Key, key.Value);
}

void WorldFixture::SetUp() {
  LobbyFixture::SetUp();
  EndRoundInitialize();
  WorldEventsInitialize();
  GetEventFactory().RegisterBase<TGameEndEventBase>();
}

void WorldFixture::TearDown() {
  LobbyFixture::TearDown();
  // These hooks are set through free functions, not the lobby, so they are reset separately.
  SetEndRoundHooks({});
  SetSpecialEventWindow(nullptr);
}

void WorldFixture::Begin(const std::vector<std::int32_t>& AFractions) {
  MakeLobby(static_cast<std::int32_t>(AFractions.size()), AFractions);
  BeginNewGame();
  TakeErrors();
}

void WorldFixture::Change(const std::function<void(TGameData&)>& AChange) {
  TLobbyWriteLock lock(Lobby(), "test");
  AChange(Game());
}

void WorldFixture::Seed(std::int32_t ASeed) {
  TLobbyWriteLock lock(Lobby(), "test");
  Lobby().SetRandomSeed(ASeed);
}

std::vector<std::int32_t> WorldFixture::Draws(std::int32_t ASeed, const std::vector<std::int32_t>& ARanges) {
  TLobbyWriteLock lock(Lobby(), "test");
  Lobby().SetRandomSeed(ASeed);
  std::vector<std::int32_t> draws;
  for (const std::int32_t range : ARanges) draws.push_back(Lobby().Random(range));
  // Rewinds the generator, so the next event draws the same numbers just returned.
  Lobby().SetRandomSeed(ASeed);
  return draws;
}

std::vector<TRecruits> WorldFixture::AllTroops() {
  TLobbyReadLock lock(Lobby());
  std::vector<TRecruits> all;
  for (std::int32_t zone = 1; zone <= Game().ZonesCount(); ++zone) all.push_back(Zone(zone)->Troops());
  return all;
}

void WorldFixture::EndTurn() {
  auto end = Make<TFractionEndRoundEventBase>();
  {
    // The lock ends with this block, before the event thread needs to write.
    TLobbyReadLock lock(Lobby());
    std::int32_t started = 0;  // fractions that began a turn today
    for (std::int32_t i = History().EventIndexOfDay(0); i < History().GetCount(); ++i)
      started += dynamic_cast<TFractionStartDayBase*>(History().GetEvent(i)) != nullptr;
    const bool opening = Game().CurrentFraction() < 0 || started == 0;
    end->SetEventCreator(opening ? nullptr : Fraction(Game().CurrentFraction()));
  }
  Lobby().AddAndProcessEvent(std::move(end), true);
  Settle();
}

void WorldFixture::PlayUntilDay(std::int32_t ADay) {
  // The cap turns a stalled day into a failed assertion instead of an endless loop.
  for (std::int32_t turns = 0; turns < 2000 && GameCurrentDay() < ADay; ++turns) EndTurn();
  ASSERT_EQ(GameCurrentDay(), ADay);
}
