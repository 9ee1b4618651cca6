#include "UnitsWindow/wMain.h"

#include <atomic>
#include <ctime>
#include <filesystem>
#include <utility>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGMessages.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "OpenGLTools/BitmapFont.h"
#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLLoader.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureCache.h"
#include "OpenGLTools/TextureData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"  // the network lobby holds its events
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/WindowMode.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/Threads.h"
#include "platform/FontRasterizer.h"
#include "platform/MessageLoop.h"
#include "platform/Timers.h"
#include "platform/Window.h"
#include "services/AddressUtils.h"
#include "services/DebugUtils.h"
#include "services/DiscordWrapper.h"
#include "services/Global.h"
#include "services/OSUtils.h"
#include "audio/MediaPlayer.h"
#include "core/Format.h"
#include "network/ConnectionList.h"
#include "network/NetworkLobby.h"

TfMain* fMain = nullptr;

namespace {

constexpr const char* kTitle = "TESSVAR";
constexpr std::int32_t kClientWidth = 1280;
constexpr std::int32_t kClientHeight = 700;
constexpr std::uint32_t kColorBufferBit = 0x4000;
constexpr std::int32_t kFontCount = 7;

void Log(const std::string& AFunctionName, const std::string& AMessage) {
  if (const auto logger = Logger()) logger->LogMessage("TfMain", AFunctionName, AMessage);
}

std::string GLText(GLenum AName) {
  const GLubyte* text = GL.glGetString(AName);
  return text ? reinterpret_cast<const char*>(text) : "";
}

std::int32_t GLInteger(GLenum AName) {
  GLint value = 0;
  GL.glGetIntegerv(AName, &value);
  return value;
}

bool GroupPresent(TExtensions AGroup) { return !Extensions[AGroup].Empty(); }

// The executable's full path, the presence client's launch command.
std::string ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// The close's stop of the game, handed to the lobby's task thread so that it runs after the
// current task (an autosave, the end of a turn). A lobby that drops it unrun (a failed begin
// clears its tasks, a closing lobby takes none) leaves it to the main thread.
class TStopOnce {
public:
  explicit TStopOnce(TfMain& AMain) : FMain(AMain) {}
  ~TStopOnce() {
    if (!FRan.load()) TThread::ForceQueue(&FMain, [main = &FMain] { main->CloseGame(); });
  }
  TStopOnce(const TStopOnce&) = delete;
  TStopOnce& operator=(const TStopOnce&) = delete;
  void Run() {
    FRan = true;
    FMain.CloseGame();
  }

private:
  TfMain& FMain;
  std::atomic<bool> FRan{false};
};

}  // namespace

// Hears the font components for the main window: the scene components tell only controls.
class TFontWatcher : public TControl {
public:
  explicit TFontWatcher(TfMain& AOwner) : TControl(&AOwner), FMain(AOwner) {}
  void Dispatch(TMessage& AMessage) override {
    switch (AMessage.Msg) {
      case CM_FONTGENERATORCHANGED:
        // Only glyphs make a font ready: a changed size (the scaling) brings new ones later.
        if (AMessage.WParam == 0) FMain.CMFontGeneratorChanged(ParamObject<TCGFontGenerator>(AMessage.LParam));
        return;
      case CM_COMPONENTDESTROYING:
        // A font going away reports nothing more; it is no longer awaited either.
        std::erase(FMain.FFontsToLoad, ParamObject<TCGFontGenerator>(AMessage.WParam));
        return;
      default:
        TControl::Dispatch(AMessage);
    }
  }

private:
  TfMain& FMain;
};

TfMain::TfMain(TComponent* AOwner) : TComponent(AOwner) {
  SetName("fMain");
  cgsMainScene = new TCGScene(this);
  cgsMainScene->SetName("cgsMainScene");
  cgsMainScene->SetVisible(false);  // the window appears when the message loop starts
  cgsMainScene->SetBounds(0, 0, kClientWidth, kClientHeight);
  cgsMainScene->Constraints().SetMinWidth(kClientWidth);
  cgsMainScene->Constraints().SetMinHeight(kClientHeight);
  cgsMainScene->SetColor(clBlack);
  cgsMainScene->SetText(kTitle);
  cgsMainScene->OnCreateContext = [this](TObject*) { cgsMainSceneCreateContext(); };
  cgsMainScene->OnPaint = [this](TObject*) { cgsMainScenePaint(); };
  cgsMainScene->OnFreeContext = [this](TObject*) { cgsMainSceneFreeContext(); };
  cgsMainScene->OnClose = [this](TObject*) { FormCloseQuery(); };
  cgsMainScene->OnResize = [this](TObject*) { FormResize(); };
  cgsMainScene->OnFrameChanged = [](TObject*) { FitFramedWindowToItsFrame(); };

  const auto font = [this](const char* AName, std::int32_t AHeight, bool ABold) {
    auto* generator = new TCGFontGenerator(this);
    generator->SetName(AName);
    generator->SetScene(cgsMainScene);
    TFont description;
    description.SetName("Tahoma");
    description.SetHeight(AHeight);
    description.SetColor(clWhite);
    if (ABold) description.SetStyle({fsBold});
    generator->SetFont(description);
    // Latin and Cyrillic pages come first, so the first notice means the menu's texts are ready.
    generator->SetCharSet("AЖ");
    return generator;
  };
  fgMain = font("fgMain", -16, true);
  fgBig = font("fgBig", -24, false);
  fgMin = font("fgMin", -15, false);
  fg14 = font("fg14", -19, false);
  fg10 = font("fg10", -13, false);
  fgCGBoldBig = font("fgCGBoldBig", -37, true);
  fgBtns = font("fgBtns", -25, false);
  cgsMainScene->SetFontGenerator(fgMain);

  const auto scrollBar = [this](const char* AName) {
    auto* bar = new TCGScrollBarTemplate(this);
    bar->SetName(AName);
    bar->SetScene(cgsMainScene);
    bar->SetButtonSize(15);
    return bar;
  };
  sbVertical = scrollBar("sbVertical");
  sbHorizontal = scrollBar("sbHorizontal");
  const auto border = [this](const char* AName, std::int32_t ASize) {
    auto* template_ = new TCGBorderTemplate(this);
    template_->SetName(AName);
    template_->SetScene(cgsMainScene);
    template_->SetBorderSize(ASize);
    return template_;
  };
  btDialogBorder = border("btDialogBorder", 16);
  btThickWhiteBorder = border("btThickWhiteBorder", 1);
  udtBig = new TUpDownTemplate(this);
  udtBig->SetName("udtBig");
  udtBig->SetScene(cgsMainScene);
  udtBig->SetButtonWidth(20);

  tForceDraw = std::make_unique<TTimer>();
  tForceDraw->SetInterval(100);
  tForceDraw->SetEnabled(false);
  tForceDraw->OnTimer = [this] { tForceDrawTimer(); };
  tDiscord = std::make_unique<TTimer>();
  tDiscord->SetInterval(1000);
  tDiscord->OnTimer = [this] { tDiscordTimer(); };

  FFontWatcher = new TFontWatcher(*this);
  FormCreate();
}

TfMain::~TfMain() {
  Destroying();
  TThread::RemoveQueuedEvents(this);
  if (tDiscord) tDiscord->SetEnabled(false);
  if (FDiscord && FDiscord->DiscordCore())
    FDiscord->DiscordCore()->ActivityManager().ClearActivity(nullptr, [](void*, TPresenceResult) {});
  FDiscord.reset();
  // The modules are gone by now: nothing that follows may reach a service.
  cgsMainScene->OnFreeContext = nullptr;
  cgsMainScene->OnPaint = nullptr;
  TMessageLoop::SetExceptionHandler(nullptr);
  TGlobal::SetHeadlessDefaults();
  UnregisterGlobalComponent(this);
  if (fMain == this) fMain = nullptr;
}

void TfMain::FormCreate() {
  FGameStart = static_cast<std::int64_t>(std::time(nullptr));
  FDiscord = std::make_unique<TDiscordWrapper>(kPresenceApplicationId);
  TGlobal::SetSimpleMessage([this](const std::string& AText) { ShowMessage(AText); });
  TGlobal::SetErrorMessage([this](const std::string& AText) { ShowErrorMessage(AText); });
  TGlobal::SetAwait([this](TEvent& AEvent) { Await(AEvent); });
  TMessageLoop::SetExceptionHandler([this](std::exception_ptr AError) { AppEventsException(std::move(AError)); });

  const auto panel = [this](const char* AName) {
    auto* p = new TCGPanel(this);
    p->SetName(AName);
    p->SetVisible(false);
    p->SetParent(cgsMainScene);
    // Filled by the scene's alignment rather than anchored: the scaling of the interface scales
    // anchored children against the scene's present size, which left a panel of four fifths of
    // the scene, the screens beside it taking clicks under every dialog.
    p->SetAlign(alClient);
    return p;
  };
  FEmptyPanel = panel("EmptyPanel");
  FBlockPanel = panel("BlockPanel");

  const TRef<TCGSolidBrush> buttons = GetSolidBrush(0x101010, 1.0f);
  sbHorizontal->SetButtonUp(GetInterfaceImage("Graphics", "ScrollLeft").Get());
  sbHorizontal->SetButtonDown(GetInterfaceImage("Graphics", "ScrollRight").Get());
  sbHorizontal->SetButtonPage(GetInterfaceImage("Graphics", "ScrollCenter").Get());
  sbHorizontal->SetButtonBackground(buttons.Get());
  sbVertical->SetButtonUp(GetInterfaceImage("Graphics", "ScrollUp").Get());
  sbVertical->SetButtonDown(GetInterfaceImage("Graphics", "ScrollDown").Get());
  sbVertical->SetButtonPage(GetInterfaceImage("Graphics", "ScrollCenter").Get());
  sbVertical->SetButtonBackground(buttons.Get());
  udtBig->SetButtonUp(GetInterfaceImage("Graphics", "ScrollUp").Get());
  udtBig->SetButtonDown(GetInterfaceImage("Graphics", "ScrollDown").Get());
  const TRef<TCGSolidBrush> white = GetSolidBrush(0x808080, 1.0f);
  for (int piece = TCGBorderTemplate::bpTopLeft; piece <= TCGBorderTemplate::bpRight; ++piece)
    btThickWhiteBorder->SetImage(static_cast<TCGBorderTemplate::TPiece>(piece), white.Get());

  cgsMainScene->SetClearMask(kColorBufferBit);
  tDiscordTimer();
}

void TfMain::LoadGameFont() {
  const std::string file = GetInterfaceString("Font", "Based");
  if (file.empty() || !FM) return;
  std::string family;
  try {
    const std::unique_ptr<TStream> stream = FM->GetFileStream(file, {});
    if (!stream) return;
    AddPrivateFont(stream->ReadAll());
    family = std::filesystem::path(StringReplace(file, "\\", "/", true)).stem().string();
  } catch (const std::exception&) {
    return;  // the designed fonts stay
  }
  TFont description = fgBtns->Font();
  description.SetName(family);
  fgBtns->SetFont(description);
  if (!GetGameNewFontBool()) return;
  for (TCGFontGenerator* generator : {fgMain, fgBig, fgMin, fg14, fg10}) {
    description = generator->Font();
    description.SetName(family);
    generator->SetFont(description);
  }
}

void TfMain::CreateSceneWindow() {
  LoadGameFont();
  // The fonts' first glyphs render on the pool while the window and its context are made; the
  // atlases, which need the context, take them over.
  for (TCGFontGenerator* generator : {fgMain, fgBig, fgMin, fg14, fg10, fgBtns, fgCGBoldBig})
    PrepareCustomFontGenerator(generator->Font(), generator->CharSet());
  try {
    cgsMainScene->HandleNeeded();
  } catch (...) {
    DropPreparedFontGlyphs();
    try {
      cgsMainScene->DestroyHandle();
    } catch (...) {
      // The first error is the one that counts.
    }
    throw;
  }
}

void TfMain::cgsMainSceneCreateContext() {
  const std::string vendor = GLText(GL_VENDOR);
  Log("Game version", GetCurrentExeVersionString());
#ifdef NDEBUG
  Log("Is debug version", "False");
#else
  Log("Is debug version", "True");
#endif
  Log("Is x64", sizeof(void*) == 8 ? "True" : "False");
  Log("OpenGL Version", GLText(GL_VERSION));
  Log("OpenGL Renderer", vendor + " " + GLText(GL_RENDERER));
  Log("GLSL Version", GLText(GL_SHADING_LANGUAGE_VERSION));
  MaxCombinetTexturesCount = GLInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  MaxTextureSize = GLInteger(GL_MAX_TEXTURE_SIZE);
  Max3dTextureSize = GLInteger(GL_MAX_3D_TEXTURE_SIZE);
  Log("GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS", std::to_string(MaxCombinetTexturesCount));
  Log("GL_MAX_TEXTURE_SIZE", std::to_string(MaxTextureSize));
  Log("GL_MAX_3D_TEXTURE_SIZE", std::to_string(Max3dTextureSize));
  const bool rectangles = GroupPresent(TExtensions::extGL_ARB_texture_rectangle);
  if (rectangles) Log("GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB", std::to_string(GLInteger(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB)));
  Log("Initialization info", GetInitializationStatistic());
  Log("OpenGL All extensions", GLText(GL_EXTENSIONS));

  bool supported = rectangles || GroupPresent(TExtensions::extGL_ARB_texture_non_power_of_two);
  for (TExtensions group : {TExtensions::extGL_VERSION_1_2, TExtensions::extGL_VERSION_1_3, TExtensions::extGL_VERSION_1_4,
                            TExtensions::extGL_VERSION_1_5, TExtensions::extGL_VERSION_2_0, TExtensions::extGL_VERSION_2_1})
    supported = supported && GroupPresent(group);
  if (!supported) {
    std::string message = GetTextFromFile("[fMain].NoOpenGL");
    if (vendor.starts_with("Microsoft Corporation")) message += "\r" + GetTextFromFile("[fMain].NoOpenGLDriver");
    // Start-up reports it (a box of the system, standard error and the log) and ends.
    throw Exception(message);
  }
  UseRectangleTextures = GetGlobalMapSettingsFixOpenGLBool() && rectangles;

  FFontsLoadedCount = kFontCount;
  FFontsToLoad = {fgMain, fgBig, fgMin, fg14, fg10, fgBtns, fgCGBoldBig};
  for (TCGFontGenerator* generator : FFontsToLoad) generator->Subscribe(FFontWatcher);
  const std::vector<TCGFontGenerator*> fonts = FFontsToLoad;
  for (TCGFontGenerator* generator : fonts) generator->FontGenerator();
  DropPreparedFontGlyphs();  // glyphs of a font that changed before its backend was made
}

void TfMain::CMFontGeneratorChanged(TCGFontGenerator* AFont) {
  // Each font counts once, whatever the notice says.
  if (std::erase(FFontsToLoad, AFont) == 0) return;
  AFont->Unsubscribe(FFontWatcher);
  --FFontsLoadedCount;
  if (FFontsLoadedCount > 0) return;
  Log("CMFontGeneratorChanged", "Fonts are ready");
  TGlobal::CloseLoadingScreen()();
  if (!FNeedConnetTo.empty()) PostNeedConnect();
}

void TfMain::cgsMainScenePaint() {
  LogOutputAllErrors("TfMain", "Before paint");
  GL.glEnable(GL_CULL_FACE);
  GL.glEnable(GL_BLEND);
  GL.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  LogOutputAllErrors("TfMain", "GL_PERSPECTIVE_CORRECTION_HINT");
  GL.glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
  LogOutputAllErrors("TfMain", "GL_GENERATE_MIPMAP_HINT");
  GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  LogOutputAllErrors("TfMain", "glBlendFunc");
}

void TfMain::cgsMainSceneFreeContext() {
  LogOutput("cgsMainSceneFreeContext", "FreeOpenGLContext", "");
  ProgramGenerator().FreeContext();
}

void TfMain::tForceDrawTimer() {
  cgsMainScene->Invalidate();
  if (FDiscord) FDiscord->RunCallbacks();
  if (MediaPlayer) MediaPlayer->ActualizeStates();
}

void TfMain::tDiscordTimer() {
  if (!FDiscord || FDiscord->Initialize() != 0) return;  // tried again in a second
  tDiscord->SetEnabled(false);
  FDiscord->DiscordCore()->ActivityManager().RegisterCommand(ExecutablePath().c_str());
  UpdateDiscordStatus();
}

void TfMain::UpdateDiscordStatus() {
  if (!FDiscord || !FDiscord->DiscordCore()) return;
  IPresenceActivityManager& activities = FDiscord->DiscordCore()->ActivityManager();
  activities.RegisterCommand(ExecutablePath().c_str());
  TPresenceActivity activity;  // of the kind "playing"
  activity.Name = TSDKChar128::FromString(kTitle);
  activity.ApplicationId = kPresenceApplicationId;
  activity.LargeImage = TSDKChar128::FromString("tvx");
  activity.State = TSDKChar128::FromString("Меню");
  activity.StartTime = FGameStart;
  activities.UpdateActivity(activity, nullptr, [](void*, TPresenceResult) {});
}

void TfMain::FormShow() {
  tForceDraw->SetEnabled(true);
  cgsMainScene->SetVisible(true);
  FitShownFramedWindow();
  std::string link;
  if (TryGetParam("/connect", link) && !link.empty()) {
    FNeedConnetTo = link;
    if (FFontsLoadedCount == 0) PostNeedConnect();
  }
  std::string steam;
  if (!TryGetParam("/connectToSteam", steam)) return;
  TAddressInfo entry;
  entry.AddressType = TAddressInfo::TAddressType::atSteam;
  if (!FillSockAddr(steam, entry.Addr) || SockAddrPort(entry.Addr) == 0) {
    ShowMessage(GetTextFromFile("[fMain].BadConnectAddress"));
    return;
  }
  // The Steam address wins over a link.
  TConnectionList list;
  list.AddNetworkInterface(entry);
  FNeedConnetTo = list.GetURN();
  if (FFontsLoadedCount == 0) PostNeedConnect();
}

void TfMain::HandOverLink(const std::string& ALink) {
  FNeedConnetTo = ALink;
  PostNeedConnect();
}

void TfMain::HoldLinkQuestion() { FLinkQuestionHeld = true; }

void TfMain::ReleaseLinkQuestion(bool AForget) {
  FLinkQuestionHeld = false;
  if (AForget) FLinkQuestionWaits = false;
  AskWaitingLink();
}

void TfMain::AskWaitingLink() {
  if (FLinkQuestionHeld || FClosingAll > 0 || !std::exchange(FLinkQuestionWaits, false)) return;
  PostNeedConnect();
}

void TfMain::FormHide() { tForceDraw->SetEnabled(false); }

void TfMain::ScaleScene(std::int32_t AM, std::int32_t AD) {
  // The scaled size is the layout's, not one the player gave the window.
  FScaling = true;
  try {
    cgsMainScene->ScaleBy(AM, AD);
  } catch (...) {
    FScaling = false;
    throw;
  }
  FScaling = false;
}

void TfMain::FormResize() {
  if (ComponentState().Contains(csDestroying) || FScaling) return;
  CenterOpenDialogs();
  if (!cgsMainScene->HandleAllocated()) return;
  TPlatformWindow* window = cgsMainScene->Window();
  // Only a framed window says whether the player maximized it: full screen or a window without
  // a frame is never maximized, and the framed window it goes back to lost the state. Only a
  // framed window the player sizes has a size to remember.
  if (!window->FullScreen() && GetVideoSettingsInt() == 0) {
    const bool maximized = window->Maximized();
    TEngineSettings::WriteEngineSettings("Main", "Maximized", maximized);
    if (!maximized) {
      TEngineSettings::WriteEngineSettings("Main", "LastHeight", cgsMainScene->ClientHeight());
      TEngineSettings::WriteEngineSettings("Main", "LastWidth", cgsMainScene->ClientWidth());
    }
  }
  cgsMainScene->Invalidate();
}

void TfMain::PostNeedConnect() {
  TThread::ForceQueue(this, [this] { CMNeedConnect(); });
}

void TfMain::CMNeedConnect() {
  if (GetDebugStatus()) {
    ShowMessage(GetTextFromFile("[Other].Exception_33"));
    return;
  }
  if (!TGameEngine::Lobby()) {
    ProcessAutoConnect();
    return;
  }
  // Asked now, it would be closed unanswered by what runs: a rejoin's reload closes every
  // screen, and so does a close of everything under way.
  if (FLinkQuestionHeld || FClosingAll > 0) {
    FLinkQuestionWaits = true;
    return;
  }
  // A question standing now (a lost link's, an older link's) is withdrawn for this one; the
  // newest link stands in FNeedConnetTo.
  const std::uint32_t ask = ++FConnectAsks;
  for (;;) {
    const TWindow_Dlg::TAnswer answer =
        Window_Dlg->Ask(GetTextFromFile("[fMain].ConnectToNewServer"), GetTextFromFile("[fMain].ConnectToNewServer.Confirm"));
    if (answer == TWindow_Dlg::TAnswer::daBack) return;
    if (answer == TWindow_Dlg::TAnswer::daNext) {
      // Joined once the stop has ended: a lobby opened while the last game still counts as
      // closing never tries to connect.
      TGameEngine::StopGame([] {
        if (fMain) TThread::ForceQueue(fMain, [] { fMain->ProcessAutoConnect(); });
      });
      return;
    }
    // Withdrawn: a newer link's ask took the question over, or the game went under it; else
    // another question (a lost link's) came first and is answered now, and the link is asked
    // about again, once the reconnection its Connect began has ended.
    if (ask != FConnectAsks || !TGameEngine::Lobby() || TGameEngine::GameClosing()) return;
    if (FLinkQuestionHeld || FClosingAll > 0) {
      FLinkQuestionWaits = true;
      return;
    }
  }
}

void TfMain::ProcessAutoConnect() {
  const std::string link = std::exchange(FNeedConnetTo, {});
  if (link.empty()) return;
  if (OnConnectTo)
    OnConnectTo(link);
  else
    Log("ProcessAutoConnect", "No network screen to connect with: " + link);
}

void TfMain::FormCloseQuery() {
  // One close: a second request while the program ends changes nothing.
  if (FCloseRequested) return;
  const bool game = TGameEngine::Lobby() || TGameEngine::GameLoading() || TGameEngine::GameClosing();
  if (!game && IsAwaiting()) return;
  FCloseRequested = true;
  SaveGameSettingsFile();
  cgsMainScene->SetEnabled(false);
  // Nobody answers any more: the modal dialogs end as if dismissed, so a thread that waits on
  // one (the lobby's task thread on a load's message) goes on to the stop queued behind it.
  if (game && FCustomModalLevel > 0) CloseAll(nullptr);
  ProceedClose();
}

void TfMain::ProceedClose() {
  if (TGameEngine::GameClosing()) {
    // A stop of the game is under way (leaving it, a load): the close goes on after it.
    FCloseAfterStop = true;
    return;
  }
  if (TLobbyBase* lobby = TGameEngine::Lobby(); lobby || TGameEngine::GameLoading()) {
    TGameEngine::SetGameClosing(true);
    if (lobby) {
      lobby->QueueTask([stop = std::make_shared<TStopOnce>(*this)] { stop->Run(); });
      return;
    }
    // Loading without a lobby: nothing runs that the close must wait for.
    TThread::ForceQueue(this, [this] { TGameEngine::StopGame([this] { ApplicationClose(); }); });
    return;
  }
  CloseAll([this] { ApplicationClose(); });
}

void TfMain::CloseGame() {
  TThread::Queue(nullptr, [] {
    TGameEngine::StopGame([] {
      if (fMain) fMain->ApplicationClose();
    });
  });
}

void TfMain::ApplicationClose() {
  TGameEngine::SetLobby(nullptr);
  TMessageLoop::Terminate();
}

std::string CheatVerdictText(const EFinalCheaterError& AError) {
  // The game may have ended since: the player is then named by number.
  return CheaterVerdictText(TGameEngine::Lobby(), AError.PlayerIndex(), AError.SuccessProcess());
}

void TfMain::AppEventsException(std::exception_ptr AError) {
  std::exception_ptr error = std::move(AError);
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    if (e.InnerException()) error = e.InnerException();
  } catch (...) {
  }
  try {
    std::rethrow_exception(error);
  } catch (const ECheaterError& e) {
    // A check of another machine's event failed: the log keeps it, the players go on.
    if (const auto logger = Logger()) logger->LogMessage("AppEventsException", e.Message() + "\r" + e.DebugInfo());
    return;
  } catch (const EFinalCheaterError& e) {
    ShowErrorMessage(CheatVerdictText(e));
    return;
  } catch (...) {
  }
  const TExceptionInfo info = DescribeException(error);
  // A library's or the system's own text ("Invalid argument") and a developer check's (the
  // dialog stack's refusals among them) tell a player nothing: he reads ours, and the log keeps
  // theirs.
  const bool forPlayer = info.Project && !dynamic_cast<const EAssertionFailed*>(info.Project);
  std::string message = !forPlayer              ? GetTextFromFile("[Window_ErrorMsg].UnexpectedError")
                        : !info.Message.empty() ? info.Message
                                                : info.ClassName;
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  // The stack is for the log; the player reads the reason alone.
  if (const auto logger = Logger()) logger->Error(error);
  // A box of the system would stop a run without a display: the error box shows it instead.
  ShowErrorMessage(message);
}

TfMain* CreateMainWindow(TComponent* AOwner) {
  auto* window = new TfMain(AOwner);
  fMain = window;
  RegisterGlobalComponent(window);
  window->CreateSceneWindow();
  return window;
}
