// The end of a turn as one engine step on the small sample scenario (fractions: 0 wardens with
// their main base in zone 1 and zone 6, 1 drifters, 2 ashen, 3 Mutants who need no base): the
// automatic main base, the line, the autosave and the end of the turn, in that order.
#include "UnitsGameLogic/EndTurn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/EndRound.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameEvents.h"
#include "core/SysUtils.h"
#include "tests/UnitsGameLogic/LobbyFixture.h"

namespace {

// The main-base event of the zone actions, as far as the end of a turn needs it.
class TTestMainBase : public TOnePlayerEvent {
  TV_EVENT_CLASS(TTestMainBase, TOnePlayerEvent)

public:
  std::string GetMessage() const override { return "moves the base"; }
  std::string CheckResources() override { return Refusal; }
  void DoProcess() override { FEventCreator->SetMainZone(Zone); }

  TZoneData* Zone = nullptr;
  std::string Refusal;
};

class EndTurnTest : public LobbyFixture {
protected:
  void SetUp() override {
    LobbyFixture::SetUp();
    EndRoundInitialize();
    GetEventFactory().RegisterBase<TTestMainBase>();
  }
  void TearDown() override {
    SetMakeMainBaseEvent(nullptr);
    LobbyFixture::TearDown();
  }

  // Ends the current turn on the task thread, as the world screen does.
  void EndTheTurn() {
    Lobby().QueueTask([] { EndTurn(RunningLobby()); });
    Settle();
  }
  // Installs a main-base event that answers ARefusal to its check.
  void InstallMainBase(const std::string& ARefusal = "") {
    SetMakeMainBaseEvent([ARefusal](TFractionData& AFraction, TZoneData& AZone) -> std::unique_ptr<TOnePlayerEvent> {
      auto event = GetEventFactory().CreateEvent<TTestMainBase>();
      event->SetEventCreator(&AFraction);
      event->Zone = &AZone;
      event->Refusal = ARefusal;
      return event;
    });
  }
  TFractionData* Fraction(std::int32_t AIndex) { return Game().GetFractionData(AIndex); }
  // The history from position AFrom on, one line an event: the class, and the creator or the
  // fraction when there is one.
  std::vector<std::string> HistoryFrom(std::int32_t AFrom) {
    std::vector<std::string> lines;
    for (std::int32_t i = AFrom; i < History().GetCount(); ++i) {
      TBaseEvent* event = History().GetEvent(i);
      std::string line = event->ClassName();
      if (const auto* own = dynamic_cast<TOnePlayerEvent*>(event))
        line += own->EventCreator() ? " " + own->EventCreator()->Identificator() : " -";
      else if (const auto* world = dynamic_cast<TGlobalEvent*>(event); world && world->Fraction())
        line += " " + world->Fraction()->Identificator();
      lines.push_back(line);
    }
    return lines;
  }
  static std::string AutosaveText() { return SaveText("\\:userData\\saves\\autosave.qors"); }
};

TEST_F(EndTurnTest, ThePlayersLineTheAutosaveAndTheEndOfTheTurnFollowOneAnother) {
  MakeLobby(1, {kWardens});
  BeginNewGame();
  SetSetting("Main", "GameLogPriority", "4");
  const std::int32_t from = History().GetCount();
  EndTheTurn();
  EXPECT_EQ(HistoryFrom(from), (std::vector<std::string>{"TTechnicalEvent", "TFractionEndRoundEventMain wardens",
                                                          "TFractionStartDayBase drifters"}));
  TBaseEvent* line = History().GetEvent(from);
  EXPECT_EQ(line->LogMessage(), "Day 1. Basin Wardens: The turn is over.");
  EXPECT_EQ(line->Color(), 0xFF0000);
  EXPECT_EQ(line->DetailLevel(), 1);
  EXPECT_TRUE(line->NeedAddToLog());
  // The autosave was written before the turn ended, in a save folder made for it.
  std::string text = AutosaveText();
  EXPECT_NE(text.find("ActiveFraction=0\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("GameEventsCount=2\r\n"), std::string::npos) << "the day and the start of the turn";

  // A computer fraction ends its turn the same way, and its autosave replaces the player's.
  EndTheTurn();
  EXPECT_EQ(HistoryFrom(from + 3), (std::vector<std::string>{"TTechnicalEvent", "TFractionEndRoundEventMain drifters",
                                                              "TFractionStartDayBase ashen"}));
  text = AutosaveText();
  EXPECT_NE(text.find("ActiveFraction=1\r\n"), std::string::npos) << text;
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EndTurnTest, ALoneSpectatorEndsATurnOfNobody) {
  MakeLobby(1, {-2});
  Lobby().BeginGame();
  ASSERT_TRUE(PumpUntil([] { return !TGameEngine::GameLoading() && GameCurrentDay() >= 1; }));
  Settle();
  SetSetting("Main", "GameLogPriority", "4");
  const std::int32_t from = History().GetCount();
  EndTheTurn();
  EXPECT_EQ(HistoryFrom(from), (std::vector<std::string>{"TTechnicalEvent", "TFractionEndRoundEventMain -",
                                                          "TFractionStartDayBase wardens"}));
  EXPECT_EQ(History().GetEvent(from)->LogMessage(), "Day 1. The turn is over.");
}

TEST_F(EndTurnTest, APlayerEndsOnlyItsOwnTurn) {
  TLocalGameLobby& lobby = MakeLobby(2, {kWardens, kDrifters});
  BeginNewGame();
  lobby.SetActivePlayer(1);  // the drifters' slot is active while the wardens play
  const std::int32_t count = History().GetCount();
  std::string refused;
  try {
    EndTurn(lobby);
  } catch (const EAssertionFailed& e) {
    refused = e.Message();
  }
  EXPECT_TRUE(refused.starts_with("Expected 1, actual 0")) << refused;
  EXPECT_EQ(History().GetCount(), count);
}

TEST_F(EndTurnTest, AFailedAutosaveIsShownAndTheTurnStillEnds) {
  MakeLobby(1, {kWardens});
  BeginNewGame();
  TakeErrors();
  // A file where the save folder should be: the autosave cannot be written.
  std::ofstream(std::filesystem::path(TFU::UserGameDirectory()) / "saves") << "not a folder";
  EndTheTurn();
  EXPECT_EQ(TakeErrors().size(), 1u);
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Game().CurrentFraction(), kDrifters);
}

// --- the automatic main base -------------------------------------------------------------------

struct TMainBaseCase {
  const char* Name;
  std::int32_t Fraction;    // whose turn ends
  bool LosesItsBase;        // its main base is taken away first
  const char* Refusal;      // what the main-base event's check answers
  bool NoBaseAllowed;       // no zone of the scenario may hold a main base
  bool Set;                 // a main base is set before the line
  const char* Error;        // what is shown, if anything
};

class MainBaseTest : public EndTurnTest, public testing::WithParamInterface<TMainBaseCase> {
protected:
  void PrepareScenario() override {
    if (GetParam().NoBaseAllowed) {
      std::string zones;
      for (std::int32_t zone = 1; zone <= 10; ++zone) zones += (zone > 1 ? "," : "") + std::to_string(zone);
      SetKey(Scenario("settings.ini"), "Main", "DisabledZonesForMainBase", zones);
    }
  }
};

TEST_P(MainBaseTest, AFractionWithoutBaseGetsOneAtItsBestPlaceWhenItMay) {
  const TMainBaseCase& c = GetParam();
  MakeLobby(1, {kWardens});
  BeginNewGame();
  InstallMainBase(c.Refusal);
  TakeErrors();
  std::int32_t best = 0;
  {
    TLobbyWriteLock lock(Lobby(), "The test");
    if (c.Fraction != kWardens) Game().SetActiveFraction(c.Fraction);  // a computer's turn
    if (c.LosesItsBase) Fraction(c.Fraction)->SetMainZone(nullptr);
    TEnclaveCalculator enclaves(c.Fraction);
    enclaves.Initialize();
    best = enclaves.CalculateBestBasePlace();
  }
  const std::int32_t from = History().GetCount();
  EndTheTurn();
  const std::vector<std::string> tail = HistoryFrom(from);
  ASSERT_GE(tail.size(), 2u);
  const std::string fraction = Fraction(c.Fraction)->Identificator();
  if (c.Set) {
    EXPECT_EQ(tail[0], "TTestMainBase " + fraction);
    EXPECT_EQ(tail[1], "TTechnicalEvent");
    ASSERT_GT(best, 0);
    TLobbyReadLock lock(Lobby());
    ASSERT_NE(Fraction(c.Fraction)->MainZone(), nullptr);
    EXPECT_EQ(Fraction(c.Fraction)->MainZone()->ZoneIndex(), best);
  } else {
    EXPECT_EQ(tail[0], "TTechnicalEvent");
  }
  EXPECT_EQ(TakeErrors(), c.Error ? std::vector<std::string>{c.Error} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainBaseTest,
    testing::Values(
        TMainBaseCase{"APlayerWithoutBase", kWardens, true, "", false, true, nullptr},
        TMainBaseCase{"AComputerWithoutBase", kDrifters, true, "", false, true, nullptr},
        TMainBaseCase{"AFractionWithABaseKeepsIt", kWardens, false, "", false, false, nullptr},
        TMainBaseCase{"AFractionThatNeedsNoBase", kMutants, true, "", false, false, nullptr},
        TMainBaseCase{"NoZoneMayHoldOne", kWardens, true, "", true, false, nullptr},
        TMainBaseCase{"ARefusalIsShownWithItsReasons", kWardens, true, "no points\rno time", false, false,
                      "The main base could not be set automatically.\rno points\rno time"}),
    [](const testing::TestParamInfo<TMainBaseCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EndTurnTest, WithoutTheMainBaseEventNoBaseIsSet) {
  MakeLobby(1, {kWardens});
  BeginNewGame();
  {
    TLobbyWriteLock lock(Lobby(), "The test");
    Fraction(kWardens)->SetMainZone(nullptr);
  }
  const std::int32_t from = History().GetCount();
  EndTheTurn();
  EXPECT_EQ(HistoryFrom(from).front(), "TTechnicalEvent");
  TLobbyReadLock lock(Lobby());
  EXPECT_EQ(Fraction(kWardens)->MainZone(), nullptr);
}

}  // namespace
