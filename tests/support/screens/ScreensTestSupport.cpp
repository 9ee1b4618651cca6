/*
 * Brings the program's modules, files and screens up on a fake platform and drives them pass by
 * pass through the message loop. The constructor installs a pass hook that runs the queued actions
 * of a test, also inside nested loops, and ends a loop that idles too long. Input is posted to the
 * main scene's fake window and delivered by a later pass. Fonts, keys and clicks go through fMain,
 * so CreateScreens comes first. Much of the state is global, which is why the destructor resets it
 * piece by piece.
 */
#include "tests/support/screens/ScreensTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureCache.h"
#include "OpenGLTools/TextureData.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsWindow/wMain.h"
#include "platform/MessageLoop.h"
#include "program/Program.h"
#include "program/ProgramModules.h"
#include "program/ProgramScreens.h"
#include "audio/MediaPlayer.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A nested loop that keeps running passes without the test's script moving on is a hang.
constexpr int kIdlePassLimit = 300;

// The headless modules come first, since the list keeps this order; of the interface modules just
// the four named ones are added.
std::vector<TModule> TestModules() {
  std::vector<TModule> modules = HeadlessProgramModules();
  modules.push_back({"uMediaPlayer", [] { MediaPlayerInitialize(); }, MediaPlayerFinalize});
  // The screens' display classes, which the program's interface modules install.
  for (TModule& module : ProgramModules())
    if (module.Name == "fSpy" || module.Name == "fSearchArts" || module.Name == "fArmyMove" ||
        module.Name == "fAtackResult")
      modules.push_back(std::move(module));
  return modules;
}

}  // namespace

TScreensTest::TScreensTest(const std::string& AUserSettings,
                           const std::function<void(const std::filesystem::path& AUserFolder)>& AUserFiles)
    : FHome("HOME", FRoot.Path().string()), FConfig("XDG_CONFIG_HOME", (FRoot.Path() / "config").string()) {
  const fs::path user = FRoot.Path() / "Documents" / "Tessvar";
  fs::create_directories(user);
  // Written before the modules and TProgramFiles start, so both find the finished user folder.
  if (!AUserSettings.empty()) std::ofstream(user / "settings.ini", std::ios::binary) << AUserSettings;
  if (AUserFiles) AUserFiles(user);
  FModules = std::make_unique<TModuleList>(TestModules());
  FModules->Initialize();
  FFiles = std::make_unique<TProgramFiles>((SourceDir() / "data").string() + "/");
  InitializeOpenGLBackend();
  RegisterRecordingClasses();
  for (TExtensions group : {TExtensions::extGL_VERSION_1_2, TExtensions::extGL_VERSION_1_3,
                            TExtensions::extGL_VERSION_1_4, TExtensions::extGL_VERSION_1_5,
                            TExtensions::extGL_VERSION_2_0, TExtensions::extGL_VERSION_2_1})
    Extensions[group].Include(TExtensionInitializationEnum::Functions);
  Extensions[TExtensions::extGL_ARB_texture_non_power_of_two].Include(TExtensionInitializationEnum::ExtensionString);
  FGL.Integers[GL_MAX_TEXTURE_SIZE] = 4096;
  // The world map's tiles are cut by the 3D limit.
  FGL.Integers[GL_MAX_3D_TEXTURE_SIZE] = 2048;
  TMessageLoop::ResetTerminated();
  TMessageLoop::SetPassHook([this] {
    std::vector<std::function<void()>> actions;
    // Emptying the queue before running it lets an action queue another for the following pass;
    // AfterNextPass depends on this.
    actions.swap(FNextPass);
    bool acted = !actions.empty();
    for (auto& action : actions) action();
    // The call stands left of the "or" so that each action runs even when an earlier one has
    // acted. The size is read anew each time, so an action added here still runs in this pass.
    for (std::size_t i = 0; i < FEveryPass.size(); ++i) acted = FEveryPass[i]() || acted;
    FIdlePasses = acted ? 0 : FIdlePasses + 1;
    // 300 idle passes in a row are allowed and the next one fails the test. Passes at modal level
    // 0 count too, but do not fail.
    if (fMain && fMain->CustomModalLevel() > 0 && FIdlePasses > kIdlePassLimit) {
      ADD_FAILURE() << "a nested loop kept running with nothing left for the test to do";
      TMessageLoop::Terminate();
    }
  });
}

TScreensTest::~TScreensTest() {
  // The hook holds this fixture's pointer, so it goes before anything it reads.
  TMessageLoop::SetPassHook(nullptr);
  // The context is freed while the main window still exists; the screens go next, before the files
  // and modules they were made over.
  if (fMain) fMain->cgsMainScene->DoFreeContext();
  FApplication.reset();
  TProgramScreens::Clear();
  FFiles.reset();
  FModules->Finalize();
  FreeTextureCache();
  FinalizeProgramGenerator();
  Extensions.Reset();
  MaxTextureSize = 0;
  Max3dTextureSize = 0;
  SetContextClass(nullptr);
  SetDefaultFontGeneratorClass(nullptr);
  SetSolidBrushClass(nullptr);
  TMessageLoop::ResetTerminated();
  TestLog().Clear();
}

void TScreensTest::CreateScreens(bool AInicialize) {
  RegisterProgramScreens();
  FApplication = std::make_unique<TComponent>(nullptr);
  FApplication->SetName("Application");
  // FApplication owns the screens, so resetting it in the destructor ends them.
  for (const TScreenFactory& screen : TProgramScreens::Screens()) screen.Create(FApplication.get());
  if (AInicialize) TProgramScreens::MainWindow()->MainMenuInicialization();
}

void TScreensTest::FontsReady() {
  for (TCGFontGenerator* font : {fMain->fgMain, fMain->fgBig, fMain->fgMin, fMain->fg14, fMain->fg10,
                                 fMain->fgBtns, fMain->fgCGBoldBig})
    if (Backend(*font).NeedRefresh) Backend(*font).NeedRefresh(nullptr);
}

void TScreensTest::Pump(int APasses) {
  for (int i = 0; i < APasses; ++i) TMessageLoop::ProcessMessages(0);
}

bool TScreensTest::PumpUntil(const std::function<bool()>& ACondition) {
  // Real time, not the fake clock, because other threads work in real time. A condition that
  // already holds returns without a pass.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    TMessageLoop::ProcessMessages(100);
  }
  return true;
}

void TScreensTest::AtNextPass(std::function<void()> AAction) { FNextPass.push_back(std::move(AAction)); }

void TScreensTest::EveryPass(std::function<bool()> AAction) { FEveryPass.push_back(std::move(AAction)); }

void TScreensTest::AfterNextPass(std::function<void()> AAction) {
  // The outer action runs in the next pass and puts the inner one into the queue just emptied, so
  // that one waits a pass more.
  AtNextPass([this, AAction = std::move(AAction)] { AtNextPass(AAction); });
}

void TScreensTest::Advance(std::uint32_t AMilliseconds) {
  FPlatform.Ticks += AMilliseconds;
  Pump();
}

void TScreensTest::PostKey(std::uint16_t AKey) {
  FPlatform.KeyDown(Window(), AKey);
  FPlatform.KeyUp(Window(), AKey);
}

void TScreensTest::PostClick(const TControl& AControl) {
  TRect bounds;
  if (const auto* leaf = dynamic_cast<const TCGControl*>(&AControl))
    bounds = leaf->GetClientRectWithOffset();
  else
    bounds = dynamic_cast<const TCGWinControl&>(AControl).GetClientRectWithOffset();
  const TPoint middle{bounds.Left + bounds.Width() / 2, bounds.Top + bounds.Height() / 2};
  if (FLastClickAt && std::abs(middle.X - FLastClickAt->X) <= TCGScene::kDoubleClickRadius &&
      std::abs(middle.Y - FLastClickAt->Y) <= TCGScene::kDoubleClickRadius &&
      TicksSince(FLastClickTick, FPlatform.Ticks) <= FPlatform.DoubleClick)
    FPlatform.Ticks = FLastClickTick + FPlatform.DoubleClick + 1;
  FLastClickAt = middle;
  FLastClickTick = FPlatform.Ticks;
  FPlatform.MouseMove(Window(), middle);
  FPlatform.MouseDown(Window(), middle);
  FPlatform.MouseUp(Window(), middle);
}

TFakeWindow& TScreensTest::Window() { return static_cast<TFakeWindow&>(*fMain->cgsMainScene->Window()); }

TFakeFontGenerator& TScreensTest::Backend(TCGFontGenerator& AFont) {
  // The unchecked cast holds because the constructor registered the fake font class before any
  // font was made.
  return static_cast<TFakeFontGenerator&>(*AFont.FontGenerator());
}

std::string TScreensTest::UserFolder() const { return (FRoot.Path() / "Documents" / "Tessvar").string() + "/"; }
