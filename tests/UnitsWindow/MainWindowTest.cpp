// The main window: what it is made of, its refusal without OpenGL 2.1, the fonts that close the
// loading window, the link on the command line, its size in the settings, the close request
// and the errors that reach the message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <system_error>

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
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/WindowMode.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "network/ConnectionList.h"
#include "network/NetworkLobby.h"
#include "platform/MessageLoop.h"
#include "program/ProgramScreens.h"
#include "services/Global.h"
#include "tests/support/screens/MenuFixture.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"
#include "tests/UnitsWindow/World/WorldFixture.h"

namespace {

class MainWindowTest : public TScreensTest {
protected:
  // The main menu with the fonts ready; each link followed is added to ALinks.
  void MenuFollowingLinksInto(std::vector<std::string>& ALinks) {
    CreateScreens();
    fMain->InitMainMenu(Form_MainMenu);
    FontsReady();
    fMain->OnConnectTo = [&ALinks](const std::string& ALink) { ALinks.push_back(ALink); };
  }

  // A start at the remembered size 1280x700 on a display of ADisplay, whose window manager gives
  // the window AFrame (told at a pass after it shows when ALate): the window mode is applied,
  // the window shows and a pass runs.
  void StartFramed(TSize ADisplay, TRect AFrame, bool ALate, TRect AWork = {}) {
    TEngineSettings::WriteEngineSettings("Main", "LastWidth", 1280);
    TEngineSettings::WriteEngineSettings("Main", "LastHeight", 700);
    CreateScreens();
    Window().Display = ADisplay;
    Window().Work = AWork;
    Window().Frame = AFrame;
    Window().FrameLate = ALate;
    IMainWindowStartup& startup = *TProgramScreens::MainWindow();
    startup.InterfaceScaling();
    startup.LoadingWorldFormSize();
    fMain->FormShow();
    Pump();
  }
};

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

class EnglishNoOpenGLTest : private TEnglishCommandLine, public TScreensTest {};

TEST_F(EnglishNoOpenGLTest, TheRefusalIsInThePlayersLanguage) {
  Extensions[TExtensions::extGL_VERSION_2_1] = {};
  FGL.Vendor = "Microsoft Corporation";
  EXPECT_RAISES_MSG(CreateScreens(), Exception,
                    "The game needs a graphics card with OpenGL 2.1 and its drivers installed.\r"
                    "The graphics card's drivers are missing. Install them so that the game can start.");
}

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

TEST_F(MainWindowTest, FontsReadyBeforeTheMenuLeaveNoLoadingWindowOverIt) {
  CreateScreens();
  FontsReady();
  EXPECT_EQ(fMain->FontsLoadedCount(), 0);
  fMain->InitMainMenu(Form_MainMenu);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu)) << "nothing would close it again";
  EXPECT_TRUE(fBackground->Visible());
}

class ScaledStartTest : public TScreensTest {
protected:
  ScaledStartTest() : TScreensTest("[Main]\r\nScaleStatus=1\r\nLastWidth=1400\r\nLastHeight=820\r\n") {}
};

TEST_F(ScaledStartTest, TheFontsAreRebuiltAtTheScaledSizeAndTheLoadingWindowWaitsForTheirGlyphs) {
  CreateScreens();
  struct TFontCase {
    TCGFontGenerator* Font;
    std::int32_t Designed;  // the height at full size
  };
  const std::vector<TFontCase> fonts = {{fMain->fgMain, -16}, {fMain->fgBig, -24},       {fMain->fg14, -19},
                                        {fMain->fgMin, -15},  {fMain->fgCGBoldBig, -37}, {fMain->fg10, -13},
                                        {fMain->fgBtns, -25}};
  std::vector<TFakeFontGenerator*> before;
  for (const TFontCase& c : fonts) before.push_back(&Backend(*c.Font));
  IMainWindowStartup& startup = *TProgramScreens::MainWindow();
  startup.InterfaceScaling();
  startup.LoadingWorldFormSize();
  ASSERT_TRUE(IsScaled());
  EXPECT_EQ(fMain->FontsLoadedCount(), 7) << "a new size is no glyphs yet";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(fonts[i].Font->Name());
    TFakeFontGenerator& backend = Backend(*fonts[i].Font);
    EXPECT_NE(&backend, before[i]) << "the backend of the designed size is replaced";
    EXPECT_EQ(backend.Font.Height(), fonts[i].Font->Font().Height()) << "the glyphs are made at the scaled size";
    EXPECT_NEAR(backend.Font.Height(), fonts[i].Designed * 0.8, 1.0) << "eight tenths, rounded to a point size";
  }
  startup.InitMainMenu();
  EXPECT_TRUE(fMain->CurrentDialogIs(Window_LoadingScreen));
  FontsReady();
  EXPECT_EQ(fMain->FontsLoadedCount(), 0);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_MainMenu)) << "the seventh font's glyphs close the loading window";
}

struct TWindowSizeCase {
  const char* Name;
  std::int32_t ScaleStatus;
  TSize Remembered;
  TSize Display;
  TSize Window;  // also what stays remembered
};

void PrintTo(const TWindowSizeCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class WindowSizeTest : public TScreensTest, public testing::WithParamInterface<TWindowSizeCase> {};

TEST_P(WindowSizeTest, TheWindowTakesTheRememberedSizeWithinTheDisplayNeverTheScaledLayouts) {
  const TWindowSizeCase& c = GetParam();
  TEngineSettings::WriteEngineSettings("Main", "ScaleStatus", c.ScaleStatus);
  TEngineSettings::WriteEngineSettings("Main", "LastWidth", c.Remembered.cx);
  TEngineSettings::WriteEngineSettings("Main", "LastHeight", c.Remembered.cy);
  CreateScreens();
  Window().Display = c.Display;
  TProgramScreens::MainWindow()->InterfaceScaling();
  TProgramScreens::MainWindow()->LoadingWorldFormSize();
  EXPECT_EQ(Window().Size, c.Window);
  EXPECT_EQ(TSize(GetEngineSettingsInt("Main", "LastWidth"), GetEngineSettingsInt("Main", "LastHeight")), c.Window);
  EXPECT_FALSE(Window().IsFullScreen);
  EXPECT_TRUE(Window().Bordered);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WindowSizeTest,
    testing::Values(TWindowSizeCase{"ScaledOnAWideDisplay", 1, {1400, 820}, {1920, 1080}, {1400, 820}},
                    TWindowSizeCase{"ScaledOnANarrowDisplay", 0, {1280, 700}, {1024, 768}, {1024, 700}},
                    TWindowSizeCase{"FullSizeOnASmallerDisplay", 2, {1600, 1000}, {1440, 900}, {1440, 900}},
                    TWindowSizeCase{"AnUnknownDisplay", 2, {1500, 800}, {0, 0}, {1500, 800}}),
    [](const testing::TestParamInfo<TWindowSizeCase>& AInfo) { return std::string(AInfo.param.Name); });

// A 1024x600 display whose panel takes its bottom rows, and a window manager whose title bar is
// known only once the window shows, as on X: the framed window starts as large as the work area
// holds with its frame, and whole inside it (the scaled layout needs 1024x560 of it).
TEST_F(MainWindowTest, AFramedWindowsFirstSizeFitsTheWorkAreaWithItsFrame) {
  StartFramed({1024, 600}, TRect(0, 20, 0, 0), false, TRect(0, 0, 1024, 590));
  const TSize size = Window().Size;
  const TRect framed(Window().Position.X, Window().Position.Y - 20, Window().Position.X + size.cx,
                     Window().Position.Y + size.cy);
  EXPECT_EQ(framed, Window().Work) << "inside the work area, and as large as it holds: " << framed.Left << ","
                                   << framed.Top << " " << framed.Right << "," << framed.Bottom;
  EXPECT_EQ(TSize(fMain->cgsMainScene->Width(), fMain->cgsMainScene->Height()), size) << "the scene is the window";
  EXPECT_TRUE(Window().Bordered);
  EXPECT_FALSE(Window().IsMaximized);
}

struct TFrameToldCase {
  const char* Name;
  bool FrameLate;      // told at a pass after the window showed, as a window manager on X does
  bool BackFromFrameless;  // the player went to "Window without a frame" and back, a pass each
  TSize Display;
  TRect Client;        // where the client area ends (left, top, right, bottom)
};

void PrintTo(const TFrameToldCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class FrameToldTest : public MainWindowTest, public testing::WithParamInterface<TFrameToldCase> {};

// A window manager's frame of 1, 20, 1 and 5 pixels, told as the window shows or at a pass after
// it, at the first start and after a spell without a frame: the framed window ends as large as
// the work area holds with that frame, centred in it. On 1024x600 the scaled layout keeps its
// least width, 1024, so the client area stays whole on the screen while the frame's 1-pixel
// sides reach past its edges; the title bar and the bottom edge stay on it.
TEST_P(FrameToldTest, TheFramedWindowFitsTheWorkAreaOnceTheFrameIsTold) {
  const TFrameToldCase& c = GetParam();
  StartFramed(c.Display, TRect(1, 20, 1, 5), c.FrameLate);
  if (c.BackFromFrameless) {
    for (const std::int32_t mode : {1, 0}) {
      TEngineSettings::WriteEngineSettings("Main", "Video", mode);
      TProgramScreens::MainWindow()->LoadingWorldFormSize();
      Pump();
    }
  }
  Pump();
  const TRect client(Window().Position.X, Window().Position.Y, Window().Position.X + Window().Size.cx,
                     Window().Position.Y + Window().Size.cy);
  EXPECT_EQ(client, c.Client) << "the client area at " << client.Left << "," << client.Top << " " << client.Right
                              << "," << client.Bottom;
  EXPECT_TRUE(client.Left >= 0 && client.Right <= c.Display.cx) << "the client area whole on the screen";
  EXPECT_GE(client.Top - 20, 0) << "the title bar on the screen";
  EXPECT_LE(client.Bottom + 5, c.Display.cy) << "the frame's bottom edge on the screen";
  EXPECT_EQ(TSize(fMain->cgsMainScene->Width(), fMain->cgsMainScene->Height()), Window().Size)
      << "the scene is the window";
  EXPECT_TRUE(Window().Bordered);
  EXPECT_FALSE(Window().IsFullScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameToldTest,
    testing::Values(TFrameToldCase{"AsTheWindowShows", false, false, {1024, 600}, TRect(0, 20, 1024, 595)},
                    TFrameToldCase{"AfterTheWindowShowed", true, false, {1024, 600}, TRect(0, 20, 1024, 595)},
                    TFrameToldCase{"AfterAWindowWithoutAFrame", true, true, {1024, 600}, TRect(0, 20, 1024, 595)},
                    TFrameToldCase{"AfterTheWindowShowedOnAWiderDisplay", true, false, {1280, 800},
                                   TRect(0, 57, 1280, 757)}),
    [](const testing::TestParamInfo<TFrameToldCase>& AInfo) { return std::string(AInfo.param.Name); });

// Only the fit that counted no frame is taken again: a size the player then gives the window
// stays when the window manager tells another frame (a new theme).
TEST_F(MainWindowTest, APlayersOwnSizeStaysWhenTheFrameChangesLater) {
  StartFramed({1600, 900}, TRect(1, 20, 1, 5), true);
  ASSERT_EQ(Window().Position, TPoint(160, 107)) << "fitted with the frame told";
  // The player drags the frame's corner: the system moves and sizes the window and says so.
  Window().Position = {100, 60};
  Window().SetClientSize(1400, 800);
  Pump();
  Window().Frame = TRect(4, 30, 4, 4);
  Pump(2);
  EXPECT_EQ(Window().Size, TSize(1400, 800));
  EXPECT_EQ(Window().Position, TPoint(100, 60));
  EXPECT_EQ(TSize(GetEngineSettingsInt("Main", "LastWidth"), GetEngineSettingsInt("Main", "LastHeight")),
            TSize(1400, 800));
}

TEST_F(MainWindowTest, FullScreenNobodyGrantsBecomesAFramelessWindowOverTheDisplay) {
  TEngineSettings::WriteEngineSettings("Main", "Video", 1);
  CreateScreens();
  Window().Display = {1600, 900};
  struct TCase {
    bool Offered;
    bool FullScreen;
    TSize Size;
  };
  for (const TCase& c : {TCase{false, false, {1600, 900}}, TCase{true, true, {1600, 900}}}) {
    SCOPED_TRACE(c.Offered);
    Window().FullScreenOffered = c.Offered;
    TProgramScreens::MainWindow()->LoadingWorldFormSize();
    EXPECT_EQ(Window().IsFullScreen, c.FullScreen);
    EXPECT_FALSE(Window().Bordered);
    // The system's full screen reports the display's size, as SDL does whether or not it was given.
    if (c.FullScreen) Window().SetClientSize(c.Size.cx, c.Size.cy);
    Pump();
    EXPECT_EQ(Window().Size, c.Size);
    EXPECT_EQ(TSize(fMain->cgsMainScene->Width(), fMain->cgsMainScene->Height()), c.Size) << "the scene is the window";
    EXPECT_GT(Window().Centerings, 0);
  }
  EXPECT_EQ(GetEngineSettingsInt("Main", "LastWidth"), 1280) << "a full-screen size is not the window's";
  EXPECT_EQ(GetEngineSettingsInt("Main", "LastHeight"), 700);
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

TEST_F(MainWindowTest, ASteamAddressWinsOverALinkAndALinkHandedOverIsFollowedAsOne) {
  SetCommandLineParams({"/connect", "qor://connect/AAAA", "/connectToSteam", "169.254.1.2:27015"});
  CreateScreens();
  std::vector<std::string> links;
  fMain->OnConnectTo = [&](const std::string& ALink) { links.push_back(ALink); };
  fMain->InitMainMenu(Form_MainMenu);
  fMain->FormShow();
  FontsReady();
  Pump();
  ASSERT_EQ(links.size(), 1u);
  // The Steam address becomes a code of that one address.
  TConnectionList list;
  list.ParseURN(links[0]);
  ASSERT_EQ(list.NetworkInterfaces().size(), 1u);
  EXPECT_EQ(list.NetworkInterfaces()[0].AddressType, TAddressInfo::TAddressType::atSteam);
  EXPECT_EQ(SockAddrPort(list.NetworkInterfaces()[0].Addr), 27015);
  // Another start hands a link over: it is followed as a link of the command line.
  fMain->HandOverLink("qor://connect/CCCC");
  EXPECT_EQ(links.size(), 1u) << "posted, not called at once";
  Pump();
  EXPECT_EQ(links.back(), "qor://connect/CCCC");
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

// Links handed over while a question stands (a lost link's "Connect again?"): the standing one is
// withdrawn unanswered, its caller reading a refusal; of two links the newer is the one asked
// about, once, and a yes follows it alone.
TEST_F(MainWindowTest, ALinkHandedOverOverAStandingQuestionWithdrawsItAndTheNewestIsAskedOnce) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Links;
    bool Confirm;
  };
  const std::vector<TCase> cases = {
      {"one link, yes", {"qor://connect/BBBB"}, true},
      {"one link, no", {"qor://connect/BBBB"}, false},
      {"two links, yes", {"qor://connect/BBBB", "qor://connect/CCCC"}, true},
      {"two links, no", {"qor://connect/BBBB", "qor://connect/CCCC"}, false},
  };
  std::vector<std::string> links;
  MenuFollowingLinksInto(links);
  const std::string newHost = GetTextFromFile("[fMain].ConnectToNewServer");
  // Every pass: the question about a new host, once every ask posted has run, is answered.
  bool answer = false, answered = true;
  int asked = 0;
  EveryPass([&] {
    if (answered || !fMain->CurrentDialogIs(Window_Dlg) || Window_Dlg->L_Text->Caption() != newHost ||
        TThread::QueuedCount() > 0)
      return false;
    ++asked;
    answered = true;
    PostKey(answer ? VK_RETURN : VK_ESCAPE);
    return true;
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    links.clear();
    asked = 0;
    answer = c.Confirm;
    TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(1)));
    AtNextPass([&] {
      answered = false;
      for (const std::string& link : c.Links) fMain->HandOverLink(link);
    });
    EXPECT_FALSE(Window_Dlg->ShowModal("Connect again?", "Connect")) << "withdrawn unanswered";
    EXPECT_FALSE(fMain->ErrorVisible());
    EXPECT_TRUE(PumpUntil([&] { return answered && (!c.Confirm || !links.empty()); }));
    Pump(3);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fMain->DialogOpened(Window_Dlg)) << "not asked again";
    EXPECT_EQ(links, c.Confirm ? std::vector<std::string>{c.Links.back()} : std::vector<std::string>{});
    EXPECT_EQ(TGameEngine::Lobby() != nullptr, !c.Confirm);
    EXPECT_FALSE(fMain->ErrorVisible());
    TGameEngine::SetLobby(nullptr);
  }
}

// A link handed over while everything closes from inside a nested loop, one dialog per pass (as a
// rejoin's reload closes the screens over the world): asked at once, its question would be the
// next to close, unanswered; it is asked once the close has ended, and a yes follows the link.
TEST_F(MainWindowTest, ALinkHandedOverWhileEverythingClosesIsAskedOnceTheCloseHasEnded) {
  std::vector<std::string> links;
  MenuFollowingLinksInto(links);
  const std::string newHost = GetTextFromFile("[fMain].ConnectToNewServer");
  int asked = 0;
  EveryPass([&] {
    if (asked > 0 || !fMain->CurrentDialogIs(Window_Dlg) || Window_Dlg->L_Text->Caption() != newHost ||
        TThread::QueuedCount() > 0)
      return false;
    ++asked;
    PostKey(VK_RETURN);
    return true;
  });
  TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(1)));
  bool closed = false;
  AtNextPass([&] {
    fMain->CloseAll([&] { closed = true; });
    fMain->HandOverLink("qor://connect/BBBB");
  });
  Window_Msg->Initialize("Under the close", "");
  fMain->ShowModalDialog(Window_Msg, false);
  EXPECT_TRUE(PumpUntil([&] { return closed && !links.empty(); }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(links, std::vector<std::string>{"qor://connect/BBBB"});
  EXPECT_EQ(TGameEngine::Lobby(), nullptr) << "the yes left the game";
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

TEST_F(MainWindowTest, TheShippedSettingsFitA1280By800DisplayAndChangeTheBackgroundSeldom) {
  // No user settings here: the shipped file answers.
  constexpr std::int32_t kTitleBar = 40;  // a generous window frame and title
  EXPECT_LE(GetEngineSettingsInt("Main", "LastWidth"), 1280);
  EXPECT_LE(GetEngineSettingsInt("Main", "LastHeight") + kTitleBar, 800);
  EXPECT_GE(GetEngineSettingsInt("Main", "LastHeight"), 700) << "the layout's own height";
  // A whole change of the background takes 6 s of fading; the pause between two is longer.
  EXPECT_GE(GetBackgroundMainMenuRandomTimerInt(), 6000);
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

// A load's "The game is loaded." is a message the lobby's task thread waits on: the close ends
// it as if dismissed, a message the thread shows after the close returns at once, and the stop
// queued behind the wait ends the program.
TEST_F(CloseRequestTest, AMessageTheLobbysThreadWaitsOnEndsWithTheCloseAndSoDoesTheProgram) {
  auto* lobby = new TLocalGameLobby(1);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  std::atomic<int> returned{0};
  lobby->QueueTask([&returned] {
    TGlobal::ShowMessageSync("The game is loaded.", TThread::CurrentThread());
    ++returned;
    TGlobal::ShowMessageSync("And once more.", TThread::CurrentThread());
    ++returned;
  });
  bool asked = false;
  EveryPass([&asked] {
    if (asked || !fMain->CurrentDialogIs(Window_Msg)) return false;
    asked = true;
    fMain->FormCloseQuery();
    return true;
  });
  EXPECT_TRUE(PumpUntil([] { return TMessageLoop::Terminated(); }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(returned, 2);
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  EXPECT_EQ(fMain->CustomModalLevel(), 0);
  EXPECT_FALSE(fMain->DialogOpened(Window_Msg));
}

// A load stops the running game before it begins the saved one: a close that comes meanwhile
// is kept, and the program ends once the stop is over.
TEST_F(CloseRequestTest, ACloseDuringAStopOfTheGameEndsTheProgramOnceTheStopIsOver) {
  TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(1)));
  bool stopped = false;
  AtNextPass([&stopped] {
    // Inside the screen's nested loop the stop closes one dialog a pass.
    TGameEngine::StopGame([&stopped] { stopped = true; });
    fMain->FormCloseQuery();
    EXPECT_FALSE(fMain->cgsMainScene->Enabled()) << "no input while the program ends";
  });
  fMain->ShowModalDialog(Screen("Screen"), false);
  EXPECT_TRUE(PumpUntil([] { return TMessageLoop::Terminated(); }));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
}

// The close's stop waits on the lobby's task thread behind its current task; a begin that fails
// there clears the tasks queued behind it, the stop among them: the program still ends.
TEST_F(CloseRequestTest, AStopTheLobbyDropsWithItsTasksStillEndsTheProgram) {
  auto* lobby = new TLocalGameLobby(1);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  TEvent release;
  std::atomic<bool> busy{false};
  lobby->QueueTask([&busy, &release] {
    busy = true;
    release.WaitFor();
  });
  ASSERT_TRUE(PumpUntil([&busy] { return busy.load(); }));
  fMain->FormCloseQuery();
  lobby->ClearTasks(false);
  release.SetEvent();
  EXPECT_TRUE(PumpUntil([] { return TMessageLoop::Terminated(); }));
  EXPECT_EQ(TGameEngine::Lobby(), nullptr);
  EXPECT_FALSE(TGameEngine::GameClosing());
}

using ApplicationErrorTest = TMenuTest;

TEST_F(ApplicationErrorTest, AnErrorReachingTheLoopShowsItsReasonAloneAndTheLogKeepsItsStack) {
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    std::string Shown;  // the box's whole text
  };
  const std::vector<TCase> cases = {
      {"a point is added", [] { throw Exception("Broken"); }, "Broken."},
      {"a point stays", [] { throw Exception("Broken."); }, "Broken."},
      {"the inner error is shown",
       [] {
         try {
           throw Exception("Inner");
         } catch (...) {
           throw Exception("Outer", std::current_exception());
         }
       },
       "Inner."},
      {"a program that cannot start is one plain line",
       [] { throw EOSError("/games/tessvar/editor.exe: No such file or directory"); },
       "/games/tessvar/editor.exe: No such file or directory."},
      {"an error without a message names its kind", [] { throw EOSError(""); }, "EOSError."},
      // The C library's words for a failed call: a worker's error reaches the loop wrapped.
      {"a system's error is said in ours", [] { throw std::system_error(EINVAL, std::generic_category()); },
       GetTextFromFile("[Window_ErrorMsg].UnexpectedError")},
      {"a worker's system error is said in ours",
       [] {
         try {
           throw std::system_error(EINVAL, std::generic_category());
         } catch (...) {
           throw EWrapper("Exception from: TLobbyTaskThread", std::current_exception());
         }
       },
       GetTextFromFile("[Window_ErrorMsg].UnexpectedError")},
      {"an error of no known kind is said in ours", [] { throw 7; }, GetTextFromFile("[Window_ErrorMsg].UnexpectedError")},
      // A developer's check speaks to the developer, in his words: the player reads ours.
      {"a failed assertion is said in ours", [] { TV_ASSERT(false, "Внутренняя проверка"); },
       GetTextFromFile("[Window_ErrorMsg].UnexpectedError")},
      {"the dialog stack's refusal is said in ours",
       [] {
         fMain->ShowDialog(Window_Msg, false, nullptr);
         struct TClose {
           ~TClose() { fMain->CloseDialog(Window_Msg); }
         } close;
         fMain->ShowDialog(Window_Msg, false, nullptr);
       },
       GetTextFromFile("[Window_ErrorMsg].UnexpectedError")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMessageLoop::Guarded(c.Raise);
    EXPECT_TRUE(fErrorMsg->Visible());
    EXPECT_EQ(fErrorMsg->L_Text->Caption(), c.Shown);
    fMain->ErrorClose();
  }
  const std::string log = FRoot.ReadFile("Documents/Tessvar/OpenGL.log");
  EXPECT_NE(log.find("Invalid argument"), std::string::npos) << "the system's words stay in the log";
  EXPECT_NE(log.find("Внутренняя проверка"), std::string::npos) << "the check's words stay in the log";
  EXPECT_NE(log.find("Нельзя переоткрыть уже открытый диалог"), std::string::npos) << "the refusal stays in the log";
  const std::size_t inner = log.find("Exception: Inner.");
  ASSERT_NE(inner, std::string::npos) << "logged as shown";
  EXPECT_NE(log.find("Stack:", inner), std::string::npos) << "with its stack";
}

TEST_F(ApplicationErrorTest, AFailedCheckIsOnlyLoggedAndTheVerdictOnADiscrepancyIsShown) {
  TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(3)));
  const std::vector<std::string> names = {"Anna", "Bob", "Cleo"};
  TGameEngine::Lobby()->InitPlayerList(names, {});
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    std::string Shown;  // empty: the box stays closed
  };
  const std::vector<TCase> cases = {
      {"a failed check", [] { throw ECheaterError("Seed 7 differs", "event dump"); }, ""},
      {"a failed check inside another error",
       [] {
         try {
           throw ECheaterError("Seed 8 differs", "other dump");
         } catch (...) {
           throw Exception("Queued", std::current_exception());
         }
       },
       ""},
      {"one player named", [] { throw EFinalCheaterError(1, true); },
       FormatDataText(GetTextFromFile("[Other].Exception_17"), "Bob")},
      {"a player of a game that has gone", [] { throw EFinalCheaterError(5, true); },
       FormatDataText(GetTextFromFile("[Other].Exception_17"), "#6")},
      {"too few players", [] { throw EFinalCheaterError(E_CHEAT_ERROR_NOT_ENOUGH_PLAYERS, false); },
       GetTextFromFile("[Other].Exception_18")},
      {"more than one out of step", [] { throw EFinalCheaterError(E_CHEAT_ERROR_MORE_THAN_ONE_CHEATERS, false); },
       GetTextFromFile("[Other].Exception_19")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMessageLoop::Guarded(c.Raise);
    EXPECT_EQ(fErrorMsg->Visible(), !c.Shown.empty());
    if (c.Shown.empty()) continue;
    EXPECT_FALSE(c.Shown.starts_with("<")) << "the bundled texts have the key";
    EXPECT_EQ(fErrorMsg->L_Text->Caption(), c.Shown);
    fMain->ErrorClose();
  }
  const std::string log = FRoot.ReadFile("Documents/Tessvar/OpenGL.log");
  EXPECT_NE(log.find("AppEventsException: Кто-то читерит!\rSeed 7 differs\revent dump"), std::string::npos);
  EXPECT_NE(log.find("AppEventsException: Кто-то читерит!\rSeed 8 differs\rother dump"), std::string::npos);
  TGameEngine::SetLobby(nullptr);
}

}  // namespace
