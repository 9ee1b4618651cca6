/*
 * Keeps the one scenario, game state, lobby, campaign controller and mounted save of the process
 * in static members, and builds and tears them down in a fixed order. A scenario has to exist
 * before InitGame creates a state on it, and teardown goes the other way: lobby, game, scenario.
 * Every change of the game state passes through SwapGame, which also publishes the bare pointer
 * for atomic reads. The lobby and the history log are made or freed through hooks, so this code
 * does not need their concrete types. The GetClassObject pair turns identifiers and indexes back
 * into objects of the running game or scenario.
 */
#include "SharedGame/GameEngine.h"

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/UserFolders.h"
#include "SharedGame/BuildInfo.h"
#include "SharedGame/CampaignController.h"
#include "SharedGame/EventInfo.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "services/Global.h"
#include "audio/EngineMediaEnvironment.h"
#include "core/Checked.h"

// Has to be set before ClassCreate, which takes the history log from it, and must stay valid until
// ClassDestroy has freed the lobby and the log.
TTurnEngineHooks TGameEngine::FHooks;
// Owned although it is a bare pointer: it is created and freed through FHooks. It stays null when
// there is no CreateHistoryLog hook, so uses test it first.
TGameHistoryLog* TGameEngine::FEvents = nullptr;
TLobbyPtr TGameEngine::FLobby;
std::unique_ptr<TScenarioInfo> TGameEngine::FScenarioInfo;
TGameDataPtr TGameEngine::FGameData;
// The same object as FGameData, without ownership. SwapGame is what keeps the two in step.
std::atomic<TGameData*> TGameEngine::FGame{nullptr};
std::unique_ptr<TCampaignController> TGameEngine::FCampaign;
// Set while a save is mounted; DropCurrentSave relies on it to know whether there are mounts to
// undo.
std::shared_ptr<TGameSave> TGameEngine::FCurrentSave;
// True from the call of StopGame until its closing callback has finished.
std::atomic<bool> TGameEngine::FGameClosing{false};
std::atomic<bool> TGameEngine::FGameLoading{false};

namespace {

// Where a mounted save lives before it is mounted over ":active:\".
std::string CurrentSaveFolder() { return TFU::UserGameDirectory() + ":currentSave"; }

}  // namespace

void TLobbyRelease::operator()(TLobbyBase* ALobby) const {
  if (ALobby) {
    TV_ASSERT(TGameEngine::FHooks.FreeLobby, "A lobby without the turn engine");
    TGameEngine::FHooks.FreeLobby(ALobby);
  }
}

void TGameEngine::SetTurnEngineHooks(const TTurnEngineHooks& AHooks) { FHooks = AHooks; }

void TGameEngine::ClassCreate() {
  if (FHooks.CreateHistoryLog && !FEvents) FEvents = FHooks.CreateHistoryLog();
  FCampaign = std::make_unique<TCampaignController>(":active:");
  // The media player and the engine texts lie below the game model: they reach the chosen
  // scenario's sounds and the loaded scenario's goods through these.
  TEngineMediaEnvironment::SetScenarioSounds(
      [] {
        // Looked up on each call and not captured, so the answer follows a campaign chosen later.
        // An empty name stands for no music.
        const TScenarioSettingsInfo* constants = ScenarioSettings();
        return constants && constants->HasMusic() ? constants->GetNameMusicFileScenario() : std::string();
      },
      [] {
        const TScenarioSettingsInfo* constants = ScenarioSettings();
        return constants && constants->HasAmbient() ? constants->GetNameAmbientSoundFileScenario() : std::string();
      });
  SetGoodTitleResolver([](std::string_view AGoods) {
    // With no scenario loaded the identifier itself serves as the title.
    return FScenarioInfo ? FScenarioInfo->GetGoodsByName(AGoods)->Title() : std::string(AGoods);
  });
}

void TGameEngine::ClassDestroy() {
  // The lobby's threads use the game: they go first.
  DropLobby();
  // The callbacks reach into the scenario and the campaign controller, so they are taken away
  // before those are freed.
  SetGoodTitleResolver(nullptr);
  TEngineMediaEnvironment::SetScenarioSounds(nullptr, nullptr);
  // The state points at the scenario, so it goes first.
  FreeGame();
  FreeScenarioInfo();
  if (FEvents) FHooks.FreeHistoryLog(std::exchange(FEvents, nullptr));
  FCurrentSave.reset();
  FCampaign.reset();
}

void TGameEngine::SetLobby(TLobbyPtr ALobby) {
  // Here two handles own one lobby. Letting the argument run its deleter would free the object
  // FLobby still holds.
  if (ALobby.get() == FLobby.get()) {
    (void)ALobby.release();  // the same object: kept once
    return;
  }
  // The old lobby is gone completely before the new one takes its place, so the two are never
  // installed together.
  DropLobby();
  FLobby = std::move(ALobby);
  if (FLobby) FHooks.InitCustomEvents(*FLobby);
}

void TGameEngine::DropLobby() {
  if (!FLobby) return;
  // The deleter runs while FLobby still points at the lobby, so code running during the shutdown
  // can still reach it. reset() would clear the pointer first. The release afterwards prevents a
  // second deletion.
  FLobby.get_deleter()(FLobby.get());
  (void)FLobby.release();
}

TGameData& TGameEngine::RunningGame() {
  TGameData* game = Game();
  TV_ASSERT(game, "No game is running");
  return *game;
}

const TScenarioInfo& TGameEngine::RunningScenario() {
  TV_ASSERT(FScenarioInfo, "No scenario is loaded");
  return *FScenarioInfo;
}

TCampaignController& TGameEngine::Campaign() {
  TV_ASSERT(FCampaign, "The engine holder is not created");
  return *FCampaign;
}

const TScenarioSettingsInfo* TGameEngine::ScenarioSettings() {
  // Null before ClassCreate and after ClassDestroy, so callers test the result instead of relying
  // on the assertion in Campaign.
  return FCampaign ? FCampaign->ScenarioSettings() : nullptr;
}

void TGameEngine::InitScenarioInfo() {
  // Frees only the scenario. A state built on the old one has to be freed beforehand, because it
  // keeps a pointer to it.
  FreeScenarioInfo();
  FScenarioInfo = std::make_unique<TScenarioInfo>();
}

// Leaves an empty state in place; its fractions and zones appear only when its Load is called.
void TGameEngine::InitGame() {
  FreeGame();
  TV_ASSERT(FScenarioInfo && ScenarioSettings(), "A game state needs the scenario and its constants first");
  SwapGame(TGameDataPtr(new TGameData(*FScenarioInfo, *ScenarioSettings())));
}

// The returned handle is a temporary that dies at the end of the statement, and this is what frees
// the old state through TGameDataRelease.
void TGameEngine::FreeGame() { SwapGame(nullptr); }

// The previous state is handed back alive, so FGame already shows the new one before the old can
// be freed.
TGameDataPtr TGameEngine::SwapGame(TGameDataPtr AGame) {
  TGameDataPtr previous = std::exchange(FGameData, std::move(AGame));
  FGame.store(FGameData.get(), std::memory_order_release);
  return previous;
}

void TGameEngine::FreeScenarioInfo() { FScenarioInfo.reset(); }

// The caller receives ownership of the old state and so decides when it is freed.
TGameDataPtr TGameEngine::ReplaceGame(TGameDataPtr ANewGame) {
  TGameDataPtr previous = SwapGame(std::move(ANewGame));
  // What the replaced state announced is no news about the game that now runs.
  if (previous) previous->DropQueuedNotifications();
  return previous;
}

void TGameEngine::StopGame(std::function<void()> AAfterClose) {
  // Raised at once, while the teardown itself waits for the callback given to StopGameUI.
  FGameClosing.store(true, std::memory_order_release);
  TGlobal::StopGameUI([AAfterClose = std::move(AAfterClose)] {
    // Clears the flag when the callback ends, also by an exception. It is the first local, so
    // AAfterClose still runs with the game marked as closing.
    struct TClosed {
      ~TClosed() { FGameClosing.store(false, std::memory_order_release); }
    } closed;
    // An interface without screens leaves the lobby: its threads must not outlive the game.
    DropLobby();
    // The log is emptied but kept for the next game; ClassDestroy frees it.
    if (FEvents) FHooks.ClearHistoryLog(*FEvents);
    FreeGame();
    FreeScenarioInfo();
    if (AAfterClose) AAfterClose();
  });
}

void TGameEngine::GenerateCurrentSave(const std::string& ASave, const std::string& ASecret) {
  // A save chosen after another gives that one up: a game begins from the save chosen last.
  DropCurrentSave();
  // Created before the first mount, so a save that cannot be opened leaves no mount behind.
  std::shared_ptr<TGameSave> save = TGameSave::Create(ASave, ASecret);
  FM->ConnectAddOnAs(save, CurrentSaveFolder());
  // The second layer puts the save's folder over ":active:\", so files read through that path can
  // come from the save.
  FM->ConnectDirectoryAs(CurrentSaveFolder(), ":active:\\");
  FCurrentSave = std::move(save);
}

void TGameEngine::DropCurrentSave() {
  if (!FCurrentSave) return;
  FM->DisconnectAddOn(FCurrentSave, CurrentSaveFolder());
  // The mount made with the save, so no empty layer stays behind.
  FM->DisconnectDirectory(CurrentSaveFolder(), ":active:\\");
  FCurrentSave.reset();
}

void TGameEngine::SetCampaign(const std::string& ACampaignName, const std::string& AScenarioName) {
  Campaign().SetCampaign(ACampaignName, AScenarioName);
  // Without a campaign there is nothing left for the mounted save to belong to, so it is unmounted
  // too.
  if (ACampaignName.empty()) DropCurrentSave();
}

std::string TGameEngine::GetCampaign() {
  // The separator is a zero byte, built by count because a "\0" literal would append nothing. The
  // result must be handled by its length; GetCampaignReadable gives the form for display.
  return Campaign().LastCampaingName() + std::string(1, '\0') + Campaign().LastScenarioName();
}

std::string TGameEngine::GetCampaignReadable() {
  return Campaign().LastCampaingName() + "\\" + Campaign().LastScenarioName();
}

void TGameEngine::SaveScenario(TGameStream& AWriter) { Campaign().SaveScenario(AWriter); }

// The class is matched exactly, so a type derived from one of these is not found. Fractions need a
// running game, while buildings and ideologies need only the scenario.
TUniqueNamedObject* TGameEngine::GetClassObject(const std::type_info& AClass, std::string_view AIdentificator) {
  if (AIdentificator.empty()) return nullptr;
  if (AClass == typeid(TFractionData)) return RunningGame().GetFractionByName(AIdentificator);
  if (AClass == typeid(TBuildInfo)) return const_cast<TBuildInfo*>(RunningScenario().GetBuildByName(AIdentificator));
  if (AClass == typeid(TIdeologyInfo))
    return const_cast<TIdeologyInfo*>(RunningScenario().GetIdeologyByName(AIdentificator));
  throw Exception("Error Message");
}

TIndexedObject* TGameEngine::GetClassObject(const std::type_info& AClass, std::int32_t AIndex) {
  if (AIndex < 0) return nullptr;
  // Zones count from 1, so index 0 raises in GetZoneData, while in the scenario's lists below 0 is
  // the first entry.
  if (AClass == typeid(TZoneData)) return RunningGame().GetZoneData(AIndex);
  const TScenarioInfo& scenario = RunningScenario();
  if (AClass == typeid(TReceipt)) {
    // Indexes may come from a save or a peer, so each list is checked before it is used.
    CheckIndexRange(AIndex, scenario.Receipts().Count());
    return const_cast<TReceipt*>(scenario.Receipts()[AIndex]);
  }
  if (AClass == typeid(TGoodsInfo)) {
    CheckIndexRange(AIndex, scenario.Goods().Count());
    return scenario.Goods()[AIndex];
  }
  if (AClass == typeid(TStoryEventInfo)) {
    CheckIndexRange(AIndex, static_cast<std::int64_t>(scenario.StoryEvents().size()));
    return scenario.StoryEvents()[static_cast<std::size_t>(AIndex)].get();
  }
  if (AClass == typeid(TRandomEventInfo)) {
    CheckIndexRange(AIndex, static_cast<std::int64_t>(scenario.RandomEvents().size()));
    return scenario.RandomEvents()[static_cast<std::size_t>(AIndex)].get();
  }
  throw Exception("Error Message");
}
