/*
 * Builds save archives from text and drives the game's screens through complete saves and loads.
 * Archives are made in layers, header text, then zip, then coding, and MainIni takes the same
 * layers off again. Turn starts are counted by a process-wide callback, and the helpers that begin
 * a game pump until that count rises. Dialogs are answered by a callback that re-arms itself on
 * each pass of the message loop, on which Answering, ClickSave and WaitForLoadedGame rest. The
 * list must be opened before its entries are read or selected, and the destructor replaces the
 * callbacks set here.
 */
#include "tests/UnitsForm/Saves/SavesFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "UnitsForm/Saves/SavesList.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/StreamAdapters.h"
#include "core/Streams.h"
#include "platform/ZipArchive.h"
#include "services/Global.h"
#include "services/OSUtils.h"
#include "tests/support/ZipFixtures.h"

namespace fs = std::filesystem;

std::string TSaveFiles::Header(const std::string& AVersion, const std::string& ASlots, std::int32_t ADay,
                               const std::string& AScenario) {
  // ASlots must end with its own line break, since the version key follows it directly. The date,
  // difficulty and day show up in the preview test's expected description, so changing them here
  // breaks it.
  return "[Scenario]\r\n" + ASlots + "SaveGameVersion=" + AVersion +
         "\r\nSaveDate=14.12.2024 06:30:00\r\nRandomSeed=7\r\nActivePlayerIndex=1\r\nActiveFraction=0\r\n"
         "CampaningName=jorv\r\nScenarioName=" + AScenario +
         "\r\nRandomEventsEnabled=True\r\nStoryEventsEnabled=False\r\nMoveAndAtackArmyThroughAlly=0\r\n"
         "BurstEnabled=False\r\nDifficultyLevel=Veteran\r\nStep=" + std::to_string(ADay) + "\r\n";
}

std::string TSaveFiles::Header(std::int32_t ADay) {
  return Header(GetCurrentExeVersionString(), "PlayersCount=1\r\nPlayerGroup-1=0\r\n", ADay);
}

std::string TSaveFiles::Zip(const std::string& AMainIni) { return BuildRawZip({TRawZipMember("main.ini", AMainIni, true)}); }

std::string TSaveFiles::Coded(const std::string& ABytes, const std::string& ASecret) {
  // The coding is its own inverse.
  TCodingStream coding(std::make_unique<TMemoryStream>(ABytes), ASecret);
  return coding.ReadAll();
}

std::string TSaveFiles::MainIni(const fs::path& APath, const std::string& ASecret) {
  std::ifstream file(APath, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  TMemoryStream archive(Coded(bytes.str(), ASecret));
  // An archive without the member yields an empty string, so two such results would compare equal;
  // the tests therefore also look for a known key.
  for (const TZipEntry& entry : ReadZipDirectory(archive))
    if (entry.Name == "main.ini") return OpenZipMember(archive, entry)->ReadAll();
  return {};
}

std::string TSaveFiles::Without(std::string AText, const std::string& AKey) {
  // Searching with the preceding line break matches whole keys only, but misses a key on the very
  // first line. The erase runs up to the next break: in "a=1\r\nSaveDate=x\r\nb=2" it removes 12
  // characters from position 3, leaving "a=1\r\nb=2". If no break follows, the rest of the text
  // goes.
  const std::size_t at = AText.find("\r\n" + AKey + "=");
  if (at != std::string::npos) AText.erase(at, AText.find("\r\n", at + 2) - at);
  return AText;
}

// ---------------------------------------------------------------------------------------

TSavesTest::TSavesTest(std::vector<std::pair<std::string, std::string>> AFiles, const std::string& AUserSettings,
                       const std::function<void(const fs::path& AUser)>& AUserFolder)
    : TSinglePlayTest(AUserSettings, [AFiles, AUserFolder](const fs::path& AUser) {
        // Handed to the base constructor, so it must not touch this class's members, which do not
        // exist yet; it works on its own copies of the arguments.
        fs::create_directories(AUser / "saves");
        for (const auto& [name, bytes] : AFiles) WriteFile(AUser / "saves" / name, bytes);
        if (AUserFolder) AUserFolder(AUser);
      }) {
  fs::create_directories(SavesFolder());
  // As the world screen does when a player's turn begins: the player's input is free again.
  TGlobal::SetPlayerActivation([activations = Activations] {
    // Unlocking comes before counting, so a test that sees the higher count finds the input
    // already free. The callback shares ownership of the counter and does not depend on the
    // fixture's lifetime.
    if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->UnlockPlayer();
    ++*activations;
  });
}

TSavesTest::~TSavesTest() {
  TGlobal::SetPlayerActivation([] {});
  // The replacement still runs the continuation, because the engine's own stop waits in it.
  TGlobal::SetStopGameUI([](TGlobal::TProc AAfterClose) {
    if (AAfterClose) AAfterClose();
  });
}

fs::path TSavesTest::SavesFolder() const { return fs::path(UserFolder()) / "saves"; }

std::vector<std::pair<std::string, std::string>> TSavesTest::SavesOnDisk() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(SavesFolder())) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    files.emplace_back(entry.path().filename().string(), bytes.str());
  }
  // Directory order is unspecified; sorting lets tests compare two snapshots with ==.
  std::sort(files.begin(), files.end());
  return files;
}

void TSavesTest::BeginGame() {
  // Read before the game starts, so a turn that begins early is not missed.
  const int before = Activations->load();
  OpenSettings("ferrocove");
  auto* logo = dynamic_cast<TCGButton*>(Form_Scenario_Settings->cgsbGroups->FindComponent("Logo_Group0"));
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_NE(logo, nullptr);
  Form_Scenario_Settings->Logo_GroupClick(logo);
  Form_Scenario_Settings->BTN_NextClick(nullptr);
  ASSERT_TRUE(PumpUntil([this, before] { return Activations->load() > before; }));
}

void TSavesTest::OpenSavesList(bool AIsSave) {
  Window_SavesList->Inicialization(AIsSave);
  fMain->ShowDialog(Window_SavesList, false, nullptr);
}

std::vector<std::string> TSavesTest::Entries() {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < Window_SavesList->List_Saves->Count(); ++i)
    names.push_back(Window_SavesList->List_Saves->Items().Get(i));
  return names;
}

void TSavesTest::Select(const std::string& AName) {
  const std::vector<std::string> names = Entries();
  const auto at = std::find(names.begin(), names.end(), AName);
  ASSERT_NE(at, names.end()) << AName;
  Window_SavesList->List_Saves->SetItemIndex(static_cast<std::int32_t>(at - names.begin()));
}

void TSavesTest::WhileRunning(const std::function<void()>& AOnPass, const std::function<void()>& AAction) {
  auto pass = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weak = pass;
  *pass = [this, weak, AOnPass] {
    // The function holds only a weak pointer to itself, as a strong one would form a cycle and
    // never be freed. The lock keeps it alive for the length of this call.
    const auto self = weak.lock();
    if (!self) return;  // the action has returned
    // Armed first: AOnPass may enter a loop of its own (a message its click shows).
    AtNextPass(*self);
    AOnPass();
  };
  AtNextPass(*pass);
  AAction();
  // Ends the chain: a callback still armed finds the pointer expired and does not call AOnPass,
  // whose captured locals may be gone.
  pass.reset();
}

std::vector<std::string> TSavesTest::Answering(bool AYes, const std::function<void()>& AAction) {
  std::vector<std::string> said;
  WhileRunning(
      [&said, AYes] {
        if (fMain->CurrentDialogIs(Window_Dlg)) {
          // Recorded before the click, which may run a nested loop where the next message is
          // answered; otherwise the texts would come out in reverse.
          said.push_back(Window_Dlg->L_Text->Caption());
          if (AYes)
            Window_Dlg->BTN_NextClick(nullptr);
          else
            Window_Dlg->BTN_BackClick(nullptr);
        } else if (fMain->CurrentDialogIs(Window_Msg)) {
          said.push_back(Window_Msg->L_Text->Caption());
          Window_Msg->BTN_NextClick(nullptr);
        }
      },
      AAction);
  return said;
}

std::vector<std::string> TSavesTest::ClickSave() {
  // The click is only queued, so the pump has to run inside Answering for its dialogs to be met.
  return Answering(true, [this] {
    PostClick(*Window_SavesList->BTN_Save);
    Pump();
  });
}

void TSavesTest::StopGamesAsTheWorldDoes() {
  TGlobal::SetStopGameUI([](TGlobal::TProc AAfterClose) { fMain->StopGame(std::move(AAfterClose)); });
}

bool TSavesTest::WaitForLoadedGame() {
  // The message is shown from the lobby's thread while the main thread runs a pass: it is
  // closed in the loop it opens.
  bool said = false;
  bool loaded = false;
  WhileRunning(
      [&said] {
        if (!fMain->CurrentDialogIs(Window_Msg)) return;
        said = true;
        Window_Msg->BTN_NextClick(nullptr);
      },
      [&] {
        loaded = PumpUntil([&said] {
          TLobbyBase* lobby = TGameEngine::Lobby();
          // The lobby is fetched anew on each poll because loading replaces it. These checks must
          // pass before the running game is locked and read.
          if (!said || !lobby || !lobby->IsGameStarted() || TGameEngine::GameLoading() || !TGameEngine::Game()) return false;
          // The message is shown before the game is put at the fraction whose turn was saved;
          // a save made in between would name no fraction.
          TRunningLobbyReadLock lock;
          return TGameEngine::RunningGame().CurrentFraction() == lobby->BeginFractionIndex();
        });
      });
  return loaded;
}

void TSavesTest::BeginGameIn(TLobbyBase* ALobby, const std::vector<std::int32_t>& AFractions) {
  const int before = Activations->load();
  TGameEngine::SetLobby(TLobbyPtr(ALobby));
  ALobby->SetCampaign("jorv", "ferrocove");
  ALobby->BeginLobbyInit(nullptr);
  // The position is the slot: {-2} gives slot 0 the value -2, as the lone spectator test does.
  for (std::size_t i = 0; i < AFractions.size(); ++i) ALobby->SetPlayerFraction(static_cast<std::int32_t>(i), AFractions[i]);
  ALobby->BeginGame();
  ASSERT_TRUE(PumpUntil([this, before] { return Activations->load() > before; }));
}
