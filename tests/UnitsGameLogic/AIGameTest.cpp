// Whole games on the small sample in which every fraction is a computer player, through the
// real local lobby: a slot without fraction lets nobody play, so each day the computers take
// their turns one after another until the scenario's last day ends the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "SharedGame/FractionAIInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/AIData.h"
#include "UnitsGameLogic/Achievements.h"
#include "UnitsGameLogic/DiplomacyEvents.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EndTurn.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "UnitsGameLogic/WorldEvents.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

namespace {

// What a finished game leaves behind.
struct TPlayed {
  double Seconds = 0;
  std::int32_t Turns = 0;  // starts of computer turns
  std::int32_t Ends = 0;   // ends of fractions' turns
  TEnumArray<TAIBlock, std::int32_t> Acted{};
  std::string State;                // the game state as a save writes it
  std::vector<std::string> Lines;   // every event's log line, in order
};

class AIGameTest : public LobbyFixture {
protected:
  AIGameTest() { FComputersPlay = true; }
  void SetUp() override {
    LobbyFixture::SetUp();
    // As the module list does it; nothing is registered by hand.
    UserActionEventsInitialize();
    TwoUserActionEventsInitialize();
    WorldEventsInitialize();
    AchievementsInitialize();
    EndRoundInitialize();
    AIInitialize();
  }
  void TearDown() override {
    LobbyFixture::TearDown();
    SetEndRoundHooks({});
  }
  std::int32_t Day() {
    TLobbyReadLock lock(Lobby());
    return Game().CurrentStep();
  }

  // A new game from ASeed played by the computers until it ends.
  TPlayed Play(std::int32_t ASeed) {
    TPlayed played;
    MakeLobby(1, {-1});
    Lobby().SetRandomSeed(ASeed);
    const auto started = std::chrono::steady_clock::now();
    Lobby().BeginGame();
    const bool ended = PumpUntil([this] { return Lobby().GameEnd().has_value(); }, std::chrono::minutes(20));
    played.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(ended) << "the game did not end; day " << Day();
    if (!ended) return played;
    Settle();
    TLobbyReadLock lock(Lobby());
    for (std::int32_t i = 0; i < History().GetCount(); ++i) {
      TBaseEvent* event = History().GetEvent(i);
      played.Turns += dynamic_cast<TFractionStartDayBase*>(event) != nullptr;
      // Each day opens with an end of turn of nobody.
      if (const auto* end = dynamic_cast<TFractionEndRoundEventBase*>(event)) played.Ends += end->EventCreator() != nullptr;
      played.Lines.push_back(std::string(event->ClassName()) + " " + event->LogMessage());
    }
    for (std::int32_t f = 0; f < Game().GetFractionsCount(); ++f)
      if (const auto* ai = dynamic_cast<const TFractionAIData*>(Game().GetFractionData(f)->KnownData()))
        for (const TAIBlock block : EnumValues<TAIBlock>()) played.Acted[block] += ai->ActedCount(block);
    TMemoryResourceWriter writer;
    Game().Save(writer);
    played.State = writer.GetMemory().DataString();
    return played;
  }
};

TEST_F(AIGameTest, EveryFractionAComputerPlaysTheSmallSampleToItsLastDayAndEveryBlockActs) {
  // A seed whose game moves a main base: most games of the sample keep theirs.
  const TPlayed played = Play(8);
  const std::optional<TGameEndResult> end = Lobby().GameEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Status, TGameEndStatus::gesLose);
  EXPECT_EQ(end->TypeEnd, TGameEndReason::gerStep);
  EXPECT_EQ(Day(), 30);
  // Each computer turn that started was ended by its AI.
  EXPECT_GT(played.Turns, 29);
  EXPECT_EQ(played.Ends, played.Turns);
  std::string note;
  for (const TAIBlock block : EnumValues<TAIBlock>()) {
    EXPECT_GT(played.Acted[block], 0) << AIBlockNames[block] << " never acted";
    note += " " + std::string(AIBlockNames[block]) + "=" + std::to_string(played.Acted[block]);
  }
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
  Lobby().Close();
  Settle();
  std::printf("[ info ] %d computer turns in %.2f s (%.1f ms a turn); actions applied by block:%s\n", played.Turns,
              played.Seconds, played.Seconds * 1000.0 / played.Turns, note.c_str());
}

TEST_F(AIGameTest, TheSameSeedPlaysTheSameGameAndAnotherSeedAnother) {
  const TPlayed first = Play(7);
  const TPlayed again = Play(7);
  const TPlayed other = Play(8);
  ASSERT_FALSE(first.Lines.empty());
  EXPECT_EQ(again.Lines, first.Lines);
  EXPECT_EQ(again.State, first.State);
  EXPECT_NE(other.State, first.State);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// A game of one player, the wardens, against the computers, whose profiles the test sets.
class AITurnTest : public AIGameTest {
protected:
  void PrepareScenario() override {
    // Every block that announces itself, one twice.
    const std::vector<std::string> blocks{"BuyGarrison",          "Building",          "BuyAtackArmy",
                                          "BuyBorderGuardForAllies", "BuyBaseGuard",   "RelocationArmy",
                                          "BuyBorderGuardForEnemy",  "BuyGarrison",    "BuyBorderGuardForNeutral"};
    SetKey(Scenario("ai.ini"), "drifters_ai", "CountBlocks", std::to_string(blocks.size()));
    for (std::size_t i = 0; i < blocks.size(); ++i)
      SetKey(Scenario("ai.ini"), "drifters_ai", "Block" + std::to_string(i + 1), blocks[i]);
    SetKey(Scenario("ai.ini"), "ashen_ai", "CountBlocks", "0");
  }
  // Ends the wardens' turn and waits until their next one has begun.
  void EndTheDay() {
    const std::int32_t day = Day();
    Lobby().QueueTask([] { EndTurn(RunningLobby()); });
    ASSERT_TRUE(PumpUntil([&] {
      TLobbyReadLock lock(Lobby());
      return Game().CurrentStep() == day + 1 && Game().CurrentFraction() == 0;
    }));
    Settle();
  }
  // The history's events of class T made by fraction AIndex; every one for -1.
  template <class T>
  std::vector<T*> Of(std::int32_t AIndex) {
    std::vector<T*> found;
    for (std::int32_t i = 0; i < History().GetCount(); ++i) {
      auto* event = dynamic_cast<T*>(History().GetEvent(i));
      if (!event) continue;
      const TFractionData* fraction = nullptr;
      if constexpr (std::is_base_of_v<TOnePlayerEvent, T>) fraction = event->EventCreator();
      if (AIndex < 0 || fraction == Game().GetFractionData(AIndex)) found.push_back(event);
    }
    return found;
  }
};

TEST_F(AITurnTest, APlayersFractionNeverRunsTheAIAndTheComputersEndTheirOwnTurns) {
  MakeLobby(1, {0});
  BeginNewGame();
  EXPECT_EQ(Game().GetFractionData(0)->KnownData(), nullptr);
  EndTheDay();
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Game().GetFractionData(0)->KnownData(), nullptr) << "the player's fraction got an AI";
  for (const std::int32_t computer : {1, 2}) {
    EXPECT_NE(dynamic_cast<TFractionAIData*>(Game().GetFractionData(computer)->KnownData()), nullptr) << computer;
    EXPECT_EQ(Of<TFractionEndRoundEventBase>(computer).size(), 1U) << computer;
  }
}

TEST_F(AITurnTest, TheBlocksRunInTheProfilesOrderAndAnEmptyProfileStillAnswersAndEnds) {
  MakeLobby(1, {0});
  BeginNewGame();
  // The wardens offer the ashen peace during their turn; the ashen answer it in theirs.
  auto offer = GetEventFactory().CreateEvent<TDiplomacyOfferBase>();
  offer->SetOtherFraction(Game().GetFractionData(2));
  offer->SetTypeDiplomacyOffer(TDiplomacyStatus::dsNeutral);
  {
    TLobbyReadLock lock(Lobby());
    ASSERT_EQ(offer->CheckResources(), "");
  }
  ASSERT_TRUE(Lobby().AddAndProcessEvent(std::move(offer), true));
  EndTheDay();

  const std::pair<const char*, const char*> announcements[] = {
      {"garrison", "AI Подготовка к найму гарнизона"},
      {"building", "AI Подготовка к сооружению построек"},
      {"attack", "AI Подготовка к найму атаки"},
      {"allies", "AI Подготовка к найму охраны границ от союзного соседа"},
      {"base", "AI Подготовка к найму охраны главной базы"},
      {"relocation", "AI перемещение войск"},
      {"enemy", "AI Подготовка к найму охраны границ от врага"},
      {"neutral", "AI Подготовка к найму охраны границ от нейтрального соседа"},
  };
  std::vector<std::string> steps;
  for (TDebugEvent* line : Of<TDebugEvent>(-1)) {
    const std::string text = line->LogMessage();
    if (text.find("Free Drifters") == std::string::npos) continue;
    for (const auto& [step, announcement] : announcements)
      if (text.find(announcement) != std::string::npos) steps.push_back(step);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"garrison", "building", "attack", "allies", "base", "relocation",
                                             "enemy", "garrison", "neutral"}));
  EXPECT_EQ(Of<TDiplomacyReplyBase>(2).size(), 1U) << "the ashen did not answer";
  EXPECT_EQ(Of<TFractionEndRoundEventBase>(2).size(), 1U) << "the ashen did not end their turn";
}

}  // namespace
