// The main window: what it is made of, its refusal without OpenGL 2.1, the fonts that close the
// loading window, the link on the command line, its size in the settings, the close request
// and the errors that reach the message loop.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/OpenGLLoader.h"
#include "OpenGLTools/TextureData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/wMain.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "platform/MessageLoop.h"
#include "services/Global.h"
#include "tests/support/screens/MenuFixture.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

namespace {

using MainWindowTest = TScreensTest;

TEST_F(MainWindowTest, TheWindowHoldsTheSceneSevenFontsAndTheTemplates) {
  CreateScreens();
  EXPECT_EQ(Window().Title, "TESSVAR");
  EXPECT_EQ(Window().Size, TSize(1280, 700));
  EXPECT_EQ(fMain->cgsMainScene->ClearMask(), 0x4000u);
  EXPECT_EQ(MaxTextureSize, 4096) << "the limit the fonts and pictures need, from the driver";
  struct TFontCase {
    TCGFontGenerator* Font;
    std::int32_t Height;
    bool Bold;
  };
  for (const TFontCase& c : {TFontCase{fMain->fgMain, -16, true}, TFontCase{fMain->fgBig, -24, false},
                             TFontCase{fMain->fgMin, -15, false}, TFontCase{fMain->fg14, -19, false},
                             TFontCase{fMain->fg10, -13, false}, TFontCase{fMain->fgCGBoldBig, -37, true},
                             TFontCase{fMain->fgBtns, -25, false}}) {
    SCOPED_TRACE(c.Font->Name());
    EXPECT_EQ(c.Font->Font().Name(), "Tahoma") << "the game's font names no file in the bundled data";
    EXPECT_EQ(c.Font->Font().Height(), c.Height);
    EXPECT_EQ(c.Font->Font().Style().Contains(fsBold), c.Bold);
    EXPECT_EQ(c.Font->Font().Color(), clWhite);
  }
  EXPECT_EQ(fMain->sbVertical->ButtonSize(), 15);
  EXPECT_EQ(fMain->btDialogBorder->BorderSize(), 16);
  EXPECT_EQ(fMain->btThickWhiteBorder->BorderSize(), 1);
  EXPECT_EQ(fMain->udtBig->ButtonWidth(), 20);
  // Layouts find the main window's components by name.
  EXPECT_EQ(FindGlobalComponent("fMain"), fMain);
}

struct TNoOpenGLCase {
  const char* Name;
  std::vector<TExtensions> Missing;
  std::string Vendor;
  bool DriverSentence;  // the second sentence, for the system's software renderer
};

class NoOpenGLTest : public TScreensTest, public testing::WithParamInterface<TNoOpenGLCase> {};

TEST_P(NoOpenGLTest, TheWindowRefusesToStartAndNoFontStarts) {
  std::string message = "Для запуска игры необходима видео карта поддерживающая OpenGL 2.1 и установленные драйвера.";
  if (GetParam().DriverSentence)
    message += "\rУ вас отсутствуют драйвера на видео карту. Установите эти драйвера, чтобы игра могла запуститься";
  for (TExtensions group : GetParam().Missing) Extensions[group] = {};
  FGL.Vendor = GetParam().Vendor;
  EXPECT_RAISES_MSG(CreateScreens(), Exception, message);
  EXPECT_EQ(fMain->FontsLoadedCount(), 0);
  EXPECT_FALSE(fMain->cgsMainScene->HandleAllocated()) << "the window goes with the refusal";
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, NoOpenGLTest,
    testing::Values(TNoOpenGLCase{"AVersionGroup", {TExtensions::extGL_VERSION_2_0}, "Mesa", false},
                    TNoOpenGLCase{"BothTextureExtensions", {TExtensions::extGL_ARB_texture_non_power_of_two}, "Mesa", false},
                    TNoOpenGLCase{"TheSystemsSoftwareRenderer", {TExtensions::extGL_VERSION_2_1}, "Microsoft Corporation", true}),
    [](const testing::TestParamInfo<TNoOpenGLCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(MainWindowTest, WithRectangleTexturesAloneTheWindowStarts) {
  Extensions[TExtensions::extGL_ARB_texture_non_power_of_two] = {};
  Extensions[TExtensions::extGL_ARB_texture_rectangle].Include(TExtensionInitializationEnum::ExtensionString);
  CreateScreens();
  EXPECT_EQ(fMain->FontsLoadedCount(), 7);
  EXPECT_FALSE(UseRectangleTextures) << "only with [GlobalMap] FixOpenGL";
}

TEST_F(MainWindowTest, TheSeventhFontClosesTheLoadingWindowAndEachFontCountsOnce) {
  CreateScreens();
  fMain->InitMainMenu(Form_MainMenu);
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_LoadingScreen));
  EXPECT_FALSE(fBackground->Visible()) << "hidden under the loading window";
  std::vector<TCGFontGenerator*> fonts = {fMain->fgMain, fMain->fgBig,  fMain->fgMin,      fMain->fg14,
                                          fMain->fg10,   fMain->fgBtns, fMain->fgCGBoldBig};
  for (std::size_t i = 0; i + 1 < fonts.size(); ++i) {
    Backend(*fonts[i]).NeedRefresh(nullptr);
    Backend(*fonts[0]).NeedRefresh(nullptr);  // a font that reports again counts no more
  }
  EXPECT_EQ(fMain->FontsLoadedCount(), 1);
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_LoadingScreen));
  Backend(*fonts.back()).NeedRefresh(nullptr);
  EXPECT_EQ(fMain->FontsLoadedCount(), 0);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_TRUE(fBackground->Visible());
}

TEST_F(MainWindowTest, ALinkOnTheCommandLineIsHandedOverOnlyAfterTheSeventhFont) {
  SetCommandLineParams({"/connect", "qor://connect/AAAA"});
  CreateScreens();
  std::vector<std::string> links;
  fMain->OnConnectTo = [&](const std::string& ALink) { links.push_back(ALink); };
  fMain->InitMainMenu(Form_MainMenu);
  fMain->FormShow();
  Pump(3);
  EXPECT_TRUE(links.empty());
  EXPECT_EQ(fMain->NeedConnetTo(), "qor://connect/AAAA");
  FontsReady();
  EXPECT_TRUE(links.empty()) << "posted, not called from the font's notice";
  Pump();
  EXPECT_EQ(links, std::vector<std::string>{"qor://connect/AAAA"});
  EXPECT_EQ(fMain->NeedConnetTo(), "");
  SetCommandLineParams({});
}

TEST_F(MainWindowTest, ALinkDuringAGameAsksFirstAndARefusalKeepsTheGame) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    SetCommandLineParams({"/connect", "qor://connect/BBBB"});
    if (!fMain) {
      CreateScreens();
      fMain->InitMainMenu(Form_MainMenu);
    }
    std::vector<std::string> links;
    fMain->OnConnectTo = [&](const std::string& ALink) {
      EXPECT_EQ(TGameEngine::Lobby(), nullptr) << "the game stopped before";
      links.push_back(ALink);
    };
    TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(1)));
    fMain->FormShow();  // with the fonts ready (the second time) the link is posted at once
    if (fMain->FontsLoadedCount() > 0) FontsReady();
    std::string asked;
    AfterNextPass([&] {
      asked = Window_Dlg->L_Text->Caption();
      EXPECT_EQ(Window_Dlg->BTN_Next->Caption(), "Да");
      PostKey(confirm ? VK_RETURN : VK_ESCAPE);
    });
    EXPECT_TRUE(PumpUntil([&] { return !asked.empty() && (!confirm || !links.empty()); }));
    EXPECT_EQ(asked, "Подключиться к новому серверу?");
    EXPECT_EQ(links.size(), confirm ? 1u : 0u);
    EXPECT_EQ(TGameEngine::Lobby() != nullptr, !confirm);
    TGameEngine::SetLobby(nullptr);
  }
  SetCommandLineParams({});
}

TEST_F(MainWindowTest, InTheDebugModeALinkIsNotFollowedAndStaysPending) {
  TEngineSettings::WriteEngineSettings("Main", "Debug", true);
  SetCommandLineParams({"/connect", "qor://connect/AAAA"});
  CreateScreens();
  bool called = false;
  fMain->OnConnectTo = [&](const std::string&) { called = true; };
  fMain->InitMainMenu(Form_MainMenu);
  FontsReady();
  fMain->FormShow();
  std::string shown;
  AtNextPass([&] {
    AtNextPass([&] {
      shown = Window_Msg->L_Text->Caption();
      EXPECT_TRUE(fMain->CurrentDialogIs(Window_Msg));
      PostKey(VK_RETURN);
    });
  });
  Pump(2);
  EXPECT_EQ(shown, GetTextFromFile("[Other].Exception_33"));
  EXPECT_FALSE(called);
  EXPECT_EQ(fMain->NeedConnetTo(), "qor://connect/AAAA");
  SetCommandLineParams({});
}

TEST_F(MainWindowTest, TheWindowsSizeIsKeptInTheSettingsUnlessMaximized) {
  CreateScreens();
  fMain->cgsMainScene->SetBounds(0, 0, 1400, 820);
  EXPECT_EQ(GetEngineSettingsInt("Main", "LastWidth"), 1400);
  EXPECT_EQ(GetEngineSettingsInt("Main", "LastHeight"), 820);
  EXPECT_FALSE(GetEngineSettingsBool("Main", "Maximized", true));
  Window().IsMaximized = true;
  fMain->cgsMainScene->SetBounds(0, 0, 1600, 900);
  EXPECT_TRUE(GetEngineSettingsBool("Main", "Maximized", false));
  EXPECT_EQ(GetEngineSettingsInt("Main", "LastWidth"), 1400) << "a maximized size is not the last one";
}

TEST_F(MainWindowTest, EveryFrameSetsBlendingCullingAndTheHints) {
  CreateScreens();
  FGL.TakeCalls();
  fMain->cgsMainScene->Paint();
  const std::vector<std::string> calls = FGL.TakeCalls();
  const std::vector<std::string> expected = {"glEnable(2884)", "glEnable(3042)", "glHint(3152,4354)", "glHint(33170,4354)",
                                             "glBlendFunc(770,771)"};
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), expected);
}

using MenuWindowTest = TMenuTest;

TEST_F(MenuWindowTest, AnUnreadableSteamAddressIsShownAsAMessage) {
  for (const char* address : {"not an address", "127.0.0.1", "127.0.0.1:0"}) {
    SCOPED_TRACE(address);
    SetCommandLineParams({"/connectToSteam", address});
    std::string shown;
    AtNextPass([&] {
      shown = Window_Msg->L_Text->Caption();
      PostKey(VK_ESCAPE);
    });
    fMain->FormShow();
    EXPECT_EQ(shown, "Неверный адрес подключения!");
  }
  SetCommandLineParams({});
}

using CloseRequestTest = TMenuTest;

TEST_F(CloseRequestTest, ClosingTheWindowClosesEveryDialogSavesTheSettingsAndEndsTheProgram) {
  TLoggedScreen* screen = Screen("Screen");
  fMain->ShowDialog(screen, true, nullptr);
  TEngineSettings::WriteEngineSettings("Main", "Video", 0);  // a change only the cache holds
  TPlatformEvent close;
  close.Kind = pekClose;
  FPlatform.Post(Window(), close);
  Pump();
  EXPECT_TRUE(TMessageLoop::Terminated());
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu));
  EXPECT_EQ(Log, (std::vector<std::string>{"open Screen", "close Screen"}));
  EXPECT_FALSE(fMain->cgsMainScene->Enabled()) << "no input while the program ends";
  EXPECT_NE(FRoot.ReadFile("Documents/Tessvar/settings.ini").find("Video=0"), std::string::npos);
}

TEST_F(CloseRequestTest, ClosingDuringAGameStopsTheGameFirstAndASecondRequestWaits) {
  TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(1)));
  fMain->FormCloseQuery();
  EXPECT_TRUE(TGameEngine::GameClosing());
  EXPECT_FALSE(fMain->cgsMainScene->Enabled());
  EXPECT_FALSE(TMessageLoop::Terminated()) << "the game is stopped by its lobby's task first";
  fMain->FormCloseQuery();  // does nothing while the game closes
  // The lobby's task hands the stop to the main thread, which stops the game and then the program.
  EXPECT_TRUE(PumpUntil([] { return TMessageLoop::Terminated(); }));
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  EXPECT_FALSE(TGameEngine::GameClosing());
}

TEST_F(CloseRequestTest, WhileAWaitRunsTheWindowStaysAndKeepsRunning) {
  TEvent done;
  AtNextPass([&] {
    fMain->FormCloseQuery();
    EXPECT_FALSE(TMessageLoop::Terminated());
    EXPECT_TRUE(fMain->cgsMainScene->Enabled());
    done.SetEvent();
  });
  fMain->Await(done);
  EXPECT_FALSE(TMessageLoop::Terminated());
}

using ApplicationErrorTest = TMenuTest;

TEST_F(ApplicationErrorTest, AnErrorReachingTheLoopIsShownInTheErrorBoxWithItsStackAndLogged) {
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    std::string Shown;  // the start of the box's text
  };
  const std::vector<TCase> cases = {
      {"a point is added", [] { throw Exception("Broken"); }, "Broken.\r\nStack:\r\n"},
      {"a point stays", [] { throw Exception("Broken."); }, "Broken.\r\nStack:\r\n"},
      {"the inner error is shown",
       [] {
         try {
           throw Exception("Inner");
         } catch (...) {
           throw Exception("Outer", std::current_exception());
         }
       },
       "Inner.\r\nStack:\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMessageLoop::Guarded(c.Raise);
    EXPECT_TRUE(fErrorMsg->Visible());
    EXPECT_TRUE(fErrorMsg->L_Text->Caption().starts_with(c.Shown)) << fErrorMsg->L_Text->Caption();
    fMain->ErrorClose();
  }
  const std::string log = FRoot.ReadFile("Documents/Tessvar/OpenGL.log");
  EXPECT_NE(log.find("Exception: Inner."), std::string::npos) << "logged as shown";
}

}  // namespace
