// Every screen of the program and the messages a player meets, toured in the English locale:
// nothing drawn or hinted holds a Cyrillic letter or a language key the files lack. In the
// Russian locale the texts that came to be looked up by key read as they always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/Format.h"
#include "program/ProgramScreens.h"
#include "tests/UnitsForm/ScreenTour.h"
#include "tests/UnitsForm/ShownTexts.h"
#include "tests/UnitsWindow/World/WorldFixture.h"

namespace {

// One sound switch is off, so both of the switches' states show.
constexpr const char* kMusicOff = "[Main]\r\nMusic=False\r\n";

class EnglishTourTest : private TEnglishCommandLine, public TScreenTour {
protected:
  EnglishTourTest() : TScreenTour(kMusicOff) {}
  // Each screen of APart was shown and drew some text.
  void ExpectToured(TPart APart) {
    for (const TStop& stop : Stops()) {
      if (stop.Part != APart) continue;
      const auto shown = FShown.find(stop.Screen);
      if (shown == FShown.end())
        ADD_FAILURE() << stop.Screen << " was never shown";
      // The loading window shows only its turning picture.
      else if (shown->second.empty() && std::string_view(stop.Screen) != "Window_LoadingScreen")
        ADD_FAILURE() << stop.Screen << " drew no text";
    }
  }
  // Every text shown since the tour began, whatever the screen.
  void ExpectNothingRussian() {
    for (const auto& [screen, texts] : FShown)
      for (const std::string& text : NotEnglish(texts)) ADD_FAILURE() << screen << " showed: " << text;
  }
};

class RussianTourTest : public TScreenTour {
protected:
  RussianTourTest() : TScreenTour(kMusicOff) {}
};

TEST_F(EnglishTourTest, EveryScreenOfTheProgramHasAStopOnTheTour) {
  std::multiset<std::string> program, toured;
  for (const TScreenFactory& screen : TProgramScreens::Screens()) program.insert(screen.Name);
  for (const TStop& stop : Stops()) toured.insert(stop.Screen);
  EXPECT_EQ(toured, program);
}

TEST_F(EnglishTourTest, BeforeAGameNothingShownIsRussian) {
  Tour(tpMenu);
  Go(tpMenu, &TScreenTour::BadSteamAddress);
  ExpectToured(tpMenu);
  ExpectNothingRussian();
  ExpectShown("Form_OptionsVideo", GetTextFromFile("[Form_Options].TitleText"));
  ExpectShown("Form_OptionsSound", GetTextFromFile("[Form_OptionsSound].StatusOn"));
  ExpectShown("Form_OptionsSound", GetTextFromFile("[Form_OptionsSound].StatusOff"));
  ExpectShown("Window_Password", GetTextFromFile("[Window_Password].BTN_Cancel.Text"));
  ExpectShown("fErrorMsg", GetTextFromFile("[Window_ErrorMsg].Multiplayer_ServerUnavailable"));
  ExpectShown("fErrorMsg", GetTextFromFile("[Window_ErrorMsg].BTN_Next.Text"));
  ExpectShown("Window_Msg", GetTextFromFile("[fMain].BadConnectAddress"));
}

TEST_F(EnglishTourTest, InASinglePlayersGameNothingShownIsRussian) {
  Tour(tpGame);
  if (HasFatalFailure()) return;
  ExpectToured(tpGame);
  for (const char* key : {"[Form_Spy].Rank1", "[Form_Spy].Rank2", "[Form_Spy].Rank3", "[Form_Spy].Rank4"})
    ExpectShown("Form_Spy", GetTextFromFile(key));
  ExpectShown("Form_SearchArts", GetTextFromFile("[Form_SearchArts].TitleText"));
  // The workshop's button tells in its hint that it is one.
  ExpectShown("Form_Buildings", GetTextFromFile("[Common_Strings].StatsHintWorkShop"));

  Go(tpGame, &TScreenTour::LinkDuringAGame);
  ExpectShown("Window_Dlg", GetTextFromFile("[fMain].ConnectToNewServer"));
  ExpectShown("Window_Dlg", GetTextFromFile("[fMain].ConnectToNewServer.Confirm"));
  Go(tpGame, &TScreenTour::TooLargeSum);
  ExpectShown("Window_Msg", GetTextFromFile("[Actions].TooBigSum"));
  Go(tpGame, &TScreenTour::LoadTheSave);
  ExpectShown("Window_Msg", GetTextFromFile("[Window_SaveList].GameLoaded"));
  ExpectNothingRussian();
}

TEST_F(EnglishTourTest, InAHostsGameNothingShownIsRussian) {
  Tour(tpHost);
  if (HasFatalFailure()) return;
  ExpectToured(tpHost);
  ExpectShown("Window_ServerInfo", GetTextFromFile("[Window_ServerInfo].TitleText"));
  Go(tpHost, &TScreenTour::PeerLosesItsConnection);
  std::string fraction;
  {
    TLobbyReadLock lock(*TGameEngine::Lobby());
    fraction = TGameEngine::RunningGame().GetFractionData(1)->Info().Name();
  }
  ExpectShown("fErrorMsg", FormatDataText(GetTextFromFile("[Window_ErrorMsg].Multiplayer_PlayerDisconnected"), "Peer", fraction));
  ExpectNothingRussian();
}

TEST_F(EnglishTourTest, AHostsGameTooLargeToSendIsSaidInEnglish) {
  HostWithAPeer();
  if (HasFatalFailure()) return;
  TooLargeGame();
  ExpectShown("fErrorMsg", GetTextFromFile("[Window_ErrorMsg].Multiplayer_SaveTooLarge"));
  ExpectNothingRussian();
}

// The Russian texts that became language keys, on the screens that show them.
TEST_F(RussianTourTest, TheTextsThatBecameLanguageKeysReadAsBefore) {
  for (const char* screen : {"Form_OptionsVideo", "Form_OptionsSound", "fErrorMsg", "Window_Password"}) Visit(screen);
  ExpectShown("Form_OptionsVideo", "Опции");
  ExpectShown("Form_OptionsSound", "Включить");
  ExpectShown("Form_OptionsSound", "Выключить");
  ExpectShown("fErrorMsg", "Сервер не доступен");
  ExpectShown("fErrorMsg", "Продолжить");
  ExpectShown("Window_Password", "Отмена");

  BeginSinglePlayersGame();
  if (HasFatalFailure()) return;
  for (const char* screen : {"Form_Spy", "Form_SearchArts", "Form_Buildings", "Window_SavesList"}) Visit(screen);
  for (const char* rank : {"Новичок", "Опытный", "Ветеран", "Мастер"}) ExpectShown("Form_Spy", rank);
  ExpectShown("Form_SearchArts", "Поиск артефактов");
  ExpectShown("Form_Buildings", "\rМастерская");
  Go(tpGame, &TScreenTour::TooLargeSum);
  ExpectShown("Window_Msg", "Слишком большая сумма!");
  Go(tpGame, &TScreenTour::LoadTheSave);
  ExpectShown("Window_Msg", "Игра загружена!");
}

TEST_F(RussianTourTest, TheHostsTextsThatBecameLanguageKeysReadAsBefore) {
  Tour(tpHost);
  if (HasFatalFailure()) return;
  ExpectShown("Window_ServerInfo", "Информация о сервере");
  Go(tpHost, &TScreenTour::PeerLosesItsConnection);
  ExpectShown("fErrorMsg", "Игрок Peer (");
  ExpectShown("fErrorMsg", ") отключился от игры");
}

}  // namespace
