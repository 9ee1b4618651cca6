// The main menu, the pages it opens, its version label and check, and the loading window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/GameEngine.h"
#include "OpenGLTools/Drawables.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsForm/Menu/Campaigns.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsForm/ProjectPages.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "platform/MessageLoop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/screens/MenuFixture.h"

namespace {

using MainMenuTest = TMenuTest;

TEST_F(MainMenuTest, TheMenuShowsItsTextsPicturesAndVersion) {
  EXPECT_EQ(Form_MainMenu->BTN_Credits->Caption(), GetTextFromFile("[Buttons].BTN_Credits.Text"));
  EXPECT_EQ(Form_MainMenu->BTN_Exit->Caption(), GetTextFromFile("[Buttons].BTN_Exit.Text"));
  // The expected captions above come from the same lookup the menu uses, so a missing key would
  // match itself. A lookup that fails yields a text beginning with "<", and this line is what
  // catches that.
  EXPECT_FALSE(Form_MainMenu->BTN_Exit->Caption().starts_with("<")) << "the bundled texts have every key";
  EXPECT_EQ(Form_MainMenu->L_Version->Caption(), GetTextFromFile("[Form_MainMenu].Version.Part.Text") + " 0.1.0.0");
  EXPECT_NE(Form_MainMenu->Background(), nullptr);
  for (TCGButton* button : {Form_MainMenu->BTN_SinglePlay, Form_MainMenu->BTN_MultiPlay, Form_MainMenu->BTN_Options,
                            Form_MainMenu->BTN_MyOtherProjects, Form_MainMenu->BTN_Modding, Form_MainMenu->BTN_Credits,
                            Form_MainMenu->BTN_HelpProject, Form_MainMenu->BTN_Exit}) {
    SCOPED_TRACE(button->Name());
    EXPECT_NE(button->DefaultPicture(), nullptr);
    EXPECT_NE(button->HoverPicture(), nullptr);
  }
  EXPECT_FALSE(Form_MainMenu->L_Update->Visible());
  EXPECT_FALSE(fMain->ErrorVisible()) << "every picture of the menu exists";
}

TEST_F(MainMenuTest, SinglePlayInstallsAFreshOneSlotLobbyAndOpensTheCampaigns) {
  EXPECT_TRUE(Form_MainMenu->BTN_SinglePlay->Enabled());
  // A lobby left from before is replaced.
  TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(8)));
  // Kept for comparison alone and not dereferenced, since the click replaces the lobby it points
  // to.
  const TLobbyBase* before = TGameEngine::Lobby();
  PostClick(*Form_MainMenu->BTN_SinglePlay);
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_Campanings));
  EXPECT_FALSE(Form_MainMenu->Visible());
  TLobbyBase* lobby = TGameEngine::Lobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_NE(lobby, before);
  EXPECT_TRUE(lobby->IsSinglePlayer());
  // The new lobby has to carry the main window's Discord object, not one of its own.
  EXPECT_EQ(lobby->Discord(), fMain->Discord());
  // This flag tells the campaign screen that single play made the lobby, so that leaving by Back
  // drops it again.
  EXPECT_TRUE(Form_Campanings->CloseLobby());
}

TEST_F(MainMenuTest, EachPageOpensOverTheHiddenMenuAndEscOrBackCloseIt) {
  struct TCase {
    TCGButton* Button;
    TProjectPage* Page;
    bool ByEsc;
  };
  // Credits stands in the list twice, so both ways of closing are tried on one page and a page is
  // also seen to open again after it was closed.
  const std::vector<TCase> cases = {{Form_MainMenu->BTN_Credits, Form_Credits, true},
                                    {Form_MainMenu->BTN_MyOtherProjects, Form_OtherProjects, false},
                                    {Form_MainMenu->BTN_HelpProject, Form_HelpProject, true},
                                    {Form_MainMenu->BTN_Credits, Form_Credits, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page->Name() + (c.ByEsc ? " by Esc" : " by Back"));
    // The click and the checks are queued before Pump, because the page runs its own loop inside
    // it. The Esc or Back that ends that loop therefore has to be posted from within, by the
    // lambda.
    PostClick(*c.Button);
    // The click opens the page at the next pass; the page's own loop runs the one after.
    AfterNextPass([&] {
      EXPECT_TRUE(fMain->CurrentDialogIs(c.Page));
      EXPECT_FALSE(Form_MainMenu->Visible());
      EXPECT_TRUE(fBackground->Visible()) << "the pages stand over the background";
      EXPECT_EQ(c.Page->BTN_Back->Caption(), GetTextFromFile("[Buttons].BTN_Back.Text"));
      EXPECT_NE(c.Page->Background(), nullptr);
      if (c.ByEsc)
        PostKey(VK_ESCAPE);
      else
        PostClick(*c.Page->BTN_Back);
    });
    Pump();
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
    EXPECT_TRUE(Form_MainMenu->Visible());
  }
  // The captions can still be read here because closing a page hides it without destroying its
  // controls.
  EXPECT_EQ(Form_OtherProjects->L_Form->Caption(), GetTextFromFile("[Form_OtherProjects].TitleText"));
  EXPECT_EQ(Form_OtherProjects->L_OtherProject->Caption(), GetTextFromFile("[Form_OtherProjects].ProjectText"));
  EXPECT_NE(Form_OtherProjects->Img_OtherProject->Picture(), nullptr);
  for (TCGImage* video : Form_HelpProject->Img_Videos) EXPECT_NE(video->Picture(), nullptr);
  EXPECT_FALSE(fMain->ErrorVisible()) << "every picture of the pages exists";
}

TEST_F(MainMenuTest, EscReachesAPageOnlyWhileItIsTheCurrentDialog) {
  PostClick(*Form_MainMenu->BTN_Credits);
  AfterNextPass([&] {
    // A message over the credits takes Esc; the credits stay open.
    Window_Msg->Initialize("Over the credits", "");
    // ShowModal does not return until the message is closed, so the Esc that closes it must be
    // queued beforehand and is delivered inside the message's own loop.
    AtNextPass([&] { PostKey(VK_ESCAPE); });
    Window_Msg->ShowModal(false);
    // The first Esc was used up by the message. The credits are the current dialog again, and the
    // second Esc, posted next, goes to them and lets Pump return.
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_Credits));
    PostKey(VK_ESCAPE);
  });
  Pump();
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

TEST_F(MainMenuTest, AScenarioEditorThatCannotStartIsOnePlainLineWithTheReason) {
  PostClick(*Form_MainMenu->BTN_Modding);
  Pump();
  // An assertion rather than an expectation, as the checks below read the error box's text and
  // mean nothing without it.
  ASSERT_TRUE(fMain->ErrorVisible());
  const std::string shown = fErrorMsg->L_Text->Caption();
  // The program's name and the reason; the folder it was looked for in is not the player's news.
  EXPECT_TRUE(shown.starts_with(std::string(TForm_MainMenu::kEditor) + ": ")) << shown;
  EXPECT_EQ(shown.find(std::filesystem::current_path().string()), std::string::npos) << shown;
  // ENOENT is the system's "no such file" error. Asking SysErrorMessage for the wording keeps the
  // check independent of the platform's phrasing.
  EXPECT_NE(shown.find(SysErrorMessage(ENOENT)), std::string::npos) << shown;
  EXPECT_EQ(shown.find_first_of("\r\n"), std::string::npos) << "one line: " << shown;
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

// Where no program opens web pages, each web link says so rather than blame its address.
TEST_F(MainMenuTest, AWebLinkWithoutAProgramToOpenItSaysThatNoneWasFound) {
  // An empty folder becomes the whole search path, so no program can be found by name. The folder
  // is declared before the variable that names it, and so is destroyed after it.
  const TTempDir nothing;
  const TScopedEnv path("PATH", nothing.Path().string());
  // Filled in with an empty argument, the message is just the wording that stands before the
  // address. That is why it is matched below as a beginning, and the address is looked for
  // separately.
  const std::string none = FormatDataText(GetTextFromFile("[Window_ErrorMsg].NoWebOpener"), "");
  // No version check runs under this fixture, so the notice is shown by hand to give the third
  // case a link to click.
  Form_MainMenu->ShowNewVersionMessage();
  struct TCase {
    const char* Name;
    TCGButton* Opens;  // the page the link stands on; none for the menu's own
    // A function, so that images and a label fit one type and the control is fetched at the moment
    // it is clicked.
    std::function<TCGControl*()> Link;
    std::string Address;
  };
  const std::vector<TCase> cases = {
      {"the other project", Form_MainMenu->BTN_MyOtherProjects, [] { return Form_OtherProjects->Img_OtherProject; },
       TForm_OtherProjects::kOtherProjectUrl},
      {"a video", Form_MainMenu->BTN_HelpProject, [] { return Form_HelpProject->Img_Videos[2]; }, "https://"},
      {"the new version", nullptr, [] { return Form_MainMenu->L_Update; }, TForm_MainMenu::kCommunityUrl},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string shown;
    // One step runs per pass: click the link, read the error box and press its button, then close
    // the page with Esc. The lambdas capture this iteration's locals by reference, which holds
    // because the PumpUntil below runs them before the iteration ends.
    const auto click = [&] {
      PostClick(*c.Link());
      AfterNextPass([&] {
        // A failure here leaves the lambda alone, not the test. The text then stays empty, so the
        // condition of PumpUntil cannot come true and the assertion there stops the test.
        ASSERT_TRUE(fMain->ErrorVisible());
        shown = fErrorMsg->L_Text->Caption();
        PostClick(*fErrorMsg->BTN_Next);
        // Esc waits one more pass so that the error box is gone and the key reaches the page. The
        // new version's link stands on the menu itself, where there is no page to close.
        if (c.Opens) AfterNextPass([this] { PostKey(VK_ESCAPE); });
      });
    };
    if (c.Opens) {
      PostClick(*c.Opens);
      AfterNextPass(click);
    } else {
      click();
    }
    // All three conditions are needed: the text was read, the box was closed and the page behind
    // it too. Otherwise the next case would start with a dialog still open.
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty() && !fMain->ErrorVisible() && fMain->CurrentDialogIs(Form_MainMenu); }));
    EXPECT_TRUE(shown.starts_with(none)) << shown;
    EXPECT_NE(shown.find(c.Address), std::string::npos) << shown;
    // The system's "no such file" reason would read as if the address were wrong, so it must not
    // appear.
    EXPECT_EQ(shown.find(SysErrorMessage(ENOENT)), std::string::npos) << shown;
    EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  }
}

TEST_F(MainMenuTest, ExitAsksTheWindowToCloseAndTheProgramEnds) {
  PostClick(*Form_MainMenu->BTN_Exit);
  Pump();
  // Exit does not end the program on the spot: the click goes through the message loop, and its
  // result is seen in the loop's terminated state.
  EXPECT_TRUE(TMessageLoop::Terminated());
}

TEST_F(MainMenuTest, WithoutTheSettingNoVersionCheckStarts) {
  EXPECT_FALSE(GetCheckUpdateBool());
  EXPECT_EQ(Form_MainMenu->VersionCheck(), nullptr);
  // The notice works when called for directly, so its being hidden at the start comes from the
  // check not having run.
  Form_MainMenu->ShowNewVersionMessage();
  EXPECT_TRUE(Form_MainMenu->L_Update->Visible());
}

// The setting is handed to the fixture's constructor because the check starts during set-up: the
// test below finds it already there without having asked for it.
class VersionCheckTest : public TMenuTest {
protected:
  VersionCheckTest() : TMenuTest("[Main]\r\nCheckUpdate=True\r\n") {}
};

TEST_F(VersionCheckTest, AFailedCheckLeavesTheNoticeHidden) {
  // This test's program has no HTTP transport: the request fails without the network.
  ASSERT_NE(Form_MainMenu->VersionCheck(), nullptr);
  // Waiting covers the check's own work, and the Pump after it runs what was left for the main
  // loop. Looking at the label sooner could pass merely because the result had not arrived.
  ASSERT_TRUE(Form_MainMenu->VersionCheck()->Wait(30000));
  Pump();
  EXPECT_FALSE(Form_MainMenu->L_Update->Visible());
  EXPECT_FALSE(fMain->ErrorVisible()) << "the player is not bothered";
  // The failure is still recorded, in the log under the method's name, though no box appears.
  EXPECT_NE(FRoot.ReadFile("Documents/Tessvar/OpenGL.log").find("TForm_MainMenu.CheckActualVersion"), std::string::npos);
}

// The bundled English texts; the command line is set before the program's files are made.
struct TEnglishCommandLine {
  TEnglishCommandLine() { SetCommandLineParams({"/local", "enUS"}); }
  // The parameters belong to the whole process, so they are cleared lest later tests run in
  // English as well.
  ~TEnglishCommandLine() { SetCommandLineParams({}); }
};

// The order of the bases matters. They are constructed from left to right, so the locale is set
// before the menu fixture reads any text, and destroyed in reverse, so it is cleared after the
// fixture is gone. Swapped, the fixture would start without the locale.
class EnglishMenuTest : private TEnglishCommandLine, public TMenuTest {};

TEST_F(EnglishMenuTest, TheHelpPagesVideoCaptionsComeFromTheLanguageFiles) {
  // The captions are filled in here, so the page need not be opened. Keys count from 1 while the
  // array counts from 0: L_Videos[0] takes its text from Video1.
  Form_HelpProject->Inicialization();
  for (std::size_t i = 0; i < Form_HelpProject->L_Videos.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string caption = Form_HelpProject->L_Videos[i]->Caption();
    EXPECT_EQ(caption, GetTextFromFile("[Form_HelpProject].Video" + std::to_string(i + 1)));
    EXPECT_FALSE(caption.empty() || caption.starts_with("<")) << "the bundled texts have the key";
    // Cyrillic letters begin with the bytes D0 to D3 in UTF-8.
    EXPECT_TRUE(std::none_of(caption.begin(), caption.end(),
                             [](char c) { return static_cast<unsigned char>(c) >= 0xD0 && static_cast<unsigned char>(c) <= 0xD3; }))
        << caption;
  }
}

using LoadingScreenTest = TMenuTest;

TEST_F(LoadingScreenTest, ItsPictureTurns) {
  Window_LoadingScreen->Show();
  // The cast gives null for a picture of another kind, which tells an animation from a still
  // image.
  auto* ring = dynamic_cast<TAnimatedTexture*>(Window_LoadingScreen->cgiAnimation->Picture());
  ASSERT_NE(ring, nullptr) << "an animation, not a still picture";
  std::set<std::int32_t> frames;
  // Paint comes before LastFrame because the frame is the one last drawn. Twelve paints 100 apart
  // span 1100 of the clock, and at least four different frames must turn up in that time.
  for (int step = 0; step < 12; ++step) {
    fMain->cgsMainScene->Paint();
    frames.insert(ring->LastFrame());
    Advance(100);
  }
  EXPECT_GE(frames.size(), 4u) << "it moves on while the window shows";
  Window_LoadingScreen->Close();
}

TEST_F(LoadingScreenTest, ItCoversTheBackgroundAndTheGameAndPutsThemBack) {
  TLoggedScreen* game = Screen("Game");
  fMain->UIBeginGame(game);
  Window_LoadingScreen->Show();
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_LoadingScreen));
  EXPECT_FALSE(game->Visible());
  EXPECT_NE(Window_LoadingScreen->cgiAnimation->Picture(), nullptr);
  // The picture is centred for a width of 100: in a window 1000 wide its left edge would be at
  // 450.
  EXPECT_EQ(Window_LoadingScreen->cgiAnimation->Left(), (Window_LoadingScreen->Width() - 100) / 2);
  // Closing while another dialog stands over it does nothing.
  TLoggedScreen* above = Screen("Above");
  fMain->ShowDialog(above, false, nullptr);
  Window_LoadingScreen->Close();
  EXPECT_TRUE(fMain->CurrentDialogIs(above));
  // With the other dialog gone the loading window is current again. The earlier Close was ignored,
  // not remembered, so a second one is needed to bring the game back.
  fMain->CloseDialog(above);
  Window_LoadingScreen->Close();
  EXPECT_TRUE(fMain->IsGameNotLocked());
  EXPECT_TRUE(game->Visible());
}

TEST_F(LoadingScreenTest, OverTheMenuItHidesTheBackgroundUntilItCloses) {
  Window_LoadingScreen->Show();
  // Unlike the menu's pages, which stand over the background, the loading window hides it together
  // with the menu. Closing must restore both.
  EXPECT_FALSE(fBackground->Visible());
  EXPECT_FALSE(Form_MainMenu->Visible());
  Window_LoadingScreen->Close();
  EXPECT_TRUE(fBackground->Visible());
  EXPECT_TRUE(Form_MainMenu->Visible());
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
}

}  // namespace
