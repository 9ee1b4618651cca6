// The bundled "vurnbasin" scenario played headless for 60 days, every fraction ending its
// turn at once: its story, random and special events, its bursts and the work of its psy
// installation and mixer all fire, nothing reports an error, and the same seed plays the same
// game again.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <set>
#include <string>

#include "SharedGame/EventInfo.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "tests/UnitsGameLogic/WorldFixture.h"

namespace {

class WorldRunTest : public WorldFixture {
protected:
  WorldRunTest() { FSample = "jorv/vurnbasin"; }

  // A new game of a lone spectator seeded with ASeed, played until day ADay has begun;
  // returns its history as a save holds it.
  std::string Play(std::int32_t ASeed, std::int32_t ADay) {
    MakeLobby(1, {-2});
    Seed(ASeed);
    Lobby().BeginGame();
    EXPECT_TRUE(PumpUntil([] { return !TGameEngine::GameLoading() && GameCurrentDay() >= 1; }));
    Settle();
    PlayUntilDay(ADay);
    TMemoryResourceWriter writer;
    History().SaveEvents(writer, 0);
    return writer.GetMemory().DataString();
  }
};

TEST_F(WorldRunTest, SixtyDaysFireEveryKindOfWorldEventWithoutAnErrorTheSameWayTwice) {
  const std::string history = Play(2024, 61);
  Pump();
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});

  std::int32_t story = 0, random = 0, randomActed = 0, special = 0, bursts = 0, desertions = 0, searches = 0,
               productions = 0;
  std::set<std::int32_t> psyDays, mixerDays;
  for (std::int32_t i = 0; i < History().GetCount(); ++i) {
    TBaseEvent* event = History().GetEvent(i);
    story += dynamic_cast<TStoryEventBase*>(event) != nullptr;
    if (auto* chance = dynamic_cast<TRandomEventBase*>(event)) {
      ++random;
      randomActed += chance->Processed();
    }
    special += dynamic_cast<TSpecialEvent*>(event) != nullptr;
    bursts += dynamic_cast<TBurstEventBase*>(event) != nullptr;
    desertions += dynamic_cast<TIdeologyLeaveUnitsEvent*>(event) != nullptr;
    searches += dynamic_cast<TAutoArtsSearchEventBase*>(event) != nullptr;
    productions += dynamic_cast<TBuildingProduceEvent*>(event) != nullptr;
    if (auto* brain = dynamic_cast<TBrainEventBase*>(event))
      (brain->EventNum() == TSpecialEvents::seBrainPsyWorkEvent ? psyDays : mixerDays).insert(brain->EventStep());
  }
  std::cout << "60 days of vurnbasin: story " << story << ", random " << random << " (acted " << randomActed
            << "), special " << special << " (bursts " << bursts << ", desertions " << desertions
            << "), psy steps " << psyDays.size() << ", mixer steps " << mixerDays.size() << ", artefact searches "
            << searches << ", productions " << productions << "\n";
  RecordProperty("story", story);
  RecordProperty("random", random);
  RecordProperty("special", special);
  RecordProperty("bursts", bursts);
  RecordProperty("psy", static_cast<int>(psyDays.size()));
  RecordProperty("mixer", static_cast<int>(mixerDays.size()));
  EXPECT_GT(story, 0);
  EXPECT_EQ(random, 60) << "one a round";
  EXPECT_GT(randomActed, 0);
  EXPECT_GT(special, 0);
  EXPECT_EQ(bursts, 60 / 7) << "the sample's burst comes every seventh day";
  EXPECT_GT(psyDays.size(), 0u);
  EXPECT_GT(mixerDays.size(), 0u);

  EXPECT_TRUE(Play(2024, 61) == history) << "the same seed plays the same game";
}

}  // namespace
