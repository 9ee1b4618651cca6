#include "UnitsForm/Saves/SavesList.h"

#include <algorithm>
#include <vector>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/GraphicContext.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/FilePaths.h"
#include "FileManagerUtils/GameSave.h"
#include "FileManagerUtils/IniCache.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/Messages.h"
#include "FileManagerUtils/UserFolders.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/CampaignController.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/SavePreview.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsForm/Saves/PasswordWindow.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/EndWindow.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "services/DebugUtils.h"
#include "services/OSUtils.h"

TWindow_SavesList* Window_SavesList = nullptr;

namespace saveslist {

// Where a save's scenario is read for its preview, beside the game's ":active:".
constexpr const char* kPreviewFolder = ":current";
constexpr TColor kSelection = 0xA04010;  // blue
constexpr TColor kScenarioColour = 0x70D0F0;

// The header and the day of an archive, read where the list mounts archives to look at them;
// unmounted again in every case.
TSavePreview ReadMountedSave(const std::shared_ptr<TSaveArchive>& AArchive) {
  const std::string file = std::string(TWindow_SavesList::kTestFolder) + "\\main.ini";
  FM->ConnectAddOnAs(AArchive, TWindow_SavesList::kTestFolder);
  const auto unmount = [&] {
    FM->DisconnectAddOn(AArchive, TWindow_SavesList::kTestFolder);
    // The next archive mounted there is another file.
    RemoveCache(file);
  };
  try {
    TIniReader reader(file);
    TSavePreview preview = ReadSavePreview(reader);
    unmount();
    return preview;
  } catch (...) {
    unmount();
    throw;
  }
}

// The scenario's name and the description of a save of the running version, in the texts of
// the save's own scenario, read on a folder of their own and let go again in every case.
std::pair<std::string, std::string> DescribeSave(const TSavePreview& APreview) {
  TCampaignController controller(kPreviewFolder);
  TFolderConnections prepared;
  const auto undo = [&] {
    TFileManagerBatchConnection batch;
    batch.BeginUpdate(*FM);
    controller.SetCampaign("", "");
    TFolderConnectionInfo::DoDisconnectAll(prepared);
    batch.EndUpdate();
  };
  try {
    {
      TFileManagerBatchConnection batch;
      batch.BeginUpdate(*FM);
      prepared = TFU::PrepareCustomFolder(kPreviewFolder);
      controller.SetCampaign(APreview.Header.CampaningName, APreview.Header.ScenarioName);
      batch.EndUpdate();
    }
    TLocalizationMessages texts(kPreviewFolder);
    texts.Init();
    TSavePreviewTexts lookup;
    lookup.Text = [&texts](std::string_view AKey) {
      std::string text = texts.GetMessagesStr(AKey);
      return text.empty() ? "<" + std::string(AKey) + ">" : text;
    };
    lookup.Nickname = [](std::int32_t APlayer) { return GetStatsSettingsEngineStr("Nickname-Player-" + IntToStr(APlayer)); };
    if (const TScenarioSettingsInfo* constants = controller.ScenarioSettings()) lookup.PlayerGroups = constants->PlayerGroups();
    std::pair<std::string, std::string> described{lookup.Text("ScenarioName"), SaveDescription(APreview, lookup)};
    undo();
    return described;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      undo();
    } catch (const Exception& e) {
      LogOutputDebug("TWindow_SavesList", "DescribeSave", e.Message());
    }
    std::rethrow_exception(error);
  }
}

// A save names a campaign and a scenario that can be chosen here.
void CheckScenarioOf(const TGameSaveData& AHeader) {
  if (!IsConfinedPathComponent(AHeader.CampaningName) || !IsConfinedPathComponent(AHeader.ScenarioName) ||
      !FM->FileExists("campanings\\" + AHeader.CampaningName + "\\" + AHeader.ScenarioName + "\\settings.ini"))
    throw EDamagedSaveException("The save's scenario " + AHeader.CampaningName + "\\" + AHeader.ScenarioName +
                                " is not there");
}

// After the running game stopped: a new local lobby begins the saved game from APath.
void BeginSavedGame(const std::string& APath, const TGameSaveData& AHeader) {
  auto* lobby = new TLocalGameLobby(1, fMain ? fMain->Discord() : nullptr);
  TGameEngine::SetLobby(TLobbyPtr(lobby));
  TGameEngine::GenerateCurrentSave(APath, "");
  lobby->SetCampaign(AHeader.CampaningName, AHeader.ScenarioName);
  lobby->BeginLobbyInit(&AHeader);
  lobby->BeginGame();
}

// What a typed save name is made of.
bool IsNameLetter(char16_t C) { return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }

// The save file's name without folder and extension.
std::string SaveName(const std::string& APath) {
  std::string name = APath.substr(APath.find_last_of('\\') + 1);
  return name.substr(0, name.rfind('.'));
}

}  // namespace saveslist

TWindow_SavesList::~TWindow_SavesList() {
  TThread::RemoveQueuedEvents(this);
  if (Window_SavesList != this) return;
  Window_SavesList = nullptr;
  TWindow_End::OnLoadSave = nullptr;
}

void TWindow_SavesList::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  L_Form = Design<TCGLabel>("L_Form", this);
  StyleLabel(*L_Form, DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"), Bounds(0, 20, kWidth, 48), taCenter, clWhite);
  auto* border = DesignReference<TCGBorderTemplate>("fMain.btThickWhiteBorder");
  auto* bar = DesignReference<TCGScrollBarTemplate>("fMain.sbVertical");
  List_Saves = Design<TCGListBox>("List_Saves", this);
  List_Saves->SetBounds(30, 84, 300, 472);
  List_Saves->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  List_Saves->SetColor(clWhite);
  List_Saves->SetBorder(border);
  List_Saves->SetVerticalScrollBar(bar);
  List_Saves->Padding().SetBounds(6, 4, 6, 4);
  List_Saves->OnSelectionChange = Handler(&TWindow_SavesList::List_SavesClick);
  List_Saves->OnDblClick = Handler(&TWindow_SavesList::List_SavesDblClick);
  E_SaveName = Design<TCGEdit>("E_SaveName", this);
  E_SaveName->SetBounds(30, 566, 300, 40);
  E_SaveName->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
  E_SaveName->SetColor(clWhite);
  E_SaveName->SetBorder(border);
  E_SaveName->Padding().SetBounds(8, 6, 8, 6);
  E_SaveName->OnKeyPress = Handler(&TWindow_SavesList::E_SaveNameKeyPress);

  cgpDescription = Design<TCGPanel>("cgpDescription", this);
  cgpDescription->SetBounds(350, 84, 320, 522);
  L_Text1 = Design<TCGLabel>("L_Text1", cgpDescription);
  StyleLabel(*L_Text1, DesignReference<TCGFontGenerator>("fMain.fg14"), Bounds(0, 0, 320, 60), taLeftJustify,
             saveslist::kScenarioColour, true);
  L_Desc = Design<TCGLabel>("L_Desc", cgpDescription);
  StyleLabel(*L_Desc, DesignReference<TCGFontGenerator>("fMain.fgMin"), Bounds(0, 66, 320, 456), taLeftJustify, clWhite, true);
  L_Desc->SetVerticalScrollBar(bar);

  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  const auto button = [&](const char* AName, std::int32_t ALeft, void (TWindow_SavesList::*AClick)(TObject*)) {
    auto* b = Design<TCGButton>(AName, this);
    b->SetBounds(ALeft, kHeight - 80, 200, 50);
    StyleButton(*b, buttons);
    b->OnClick = Handler(AClick);
    return b;
  };
  BTN_Back = button("BTN_Back", 30, &TWindow_SavesList::BTN_BackClick);
  BTN_Delete = button("BTN_Delete", 250, &TWindow_SavesList::BTN_DeleteClick);
  BTN_Save = button("BTN_Save", 470, &TWindow_SavesList::BTN_SaveClick);
  // Esc and Delete reach the window whichever of its controls has the keyboard.
  OnKeyUp = List_Saves->OnKeyUp = E_SaveName->OnKeyUp = Handler(&TWindow_SavesList::CGFrameKeyUp);
}

void TWindow_SavesList::Inicialization(bool AIsSaveAction) {
  IsSaveAction = AIsSaveAction;
  InicializationStatic();
  LoadList();
  cgpDescription->SetVisible(LocalSaves());
}

void TWindow_SavesList::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "SavesDialog-Fon").Get());
  for (TCGButton* b : {BTN_Back, BTN_Save, BTN_Delete}) StandardButtonPictures(*b);
  List_Saves->SetSelectionBackground(GetSolidBrush(saveslist::kSelection, 1.0f).Get());
  List_Saves->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  E_SaveName->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  List_Saves->SetItemIndex(-1);
  L_Form->SetCaption(GetTextFromFile("[Window_SaveList].Title"));
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  BTN_Save->SetCaption(GetTextFromFile("[Buttons].BTN_Save.Text"));
  BTN_Delete->SetCaption(GetTextFromFile("[Buttons].BTN_Delete.Text"));
}

bool TWindow_SavesList::LocalSaves() {
  const TLobbyBase* lobby = TGameEngine::Lobby();
  return !lobby || lobby->IsLocalGame();
}

void TWindow_SavesList::LoadList() {
  L_Text1->SetCaption("");
  L_Desc->SetCaption("");
  E_SaveName->SetText("");
  List_Saves->SetItemIndex(-1);
  BTN_Delete->SetVisible(false);
  std::vector<std::string> files;
  FM->GetFilesInDir(kSavesFolder, std::string("*") + (LocalSaves() ? kLocalExtension : kNetworkExtension), ftFiles, files);
  std::vector<std::string> names;
  for (const std::string& file : files) names.push_back(saveslist::SaveName(file));
  List_Saves->SetItems(names);
  BTN_Save->SetVisible(IsSaveAction);
  E_SaveName->SetVisible(IsSaveAction);
}

std::string TWindow_SavesList::SelectedName() const {
  const std::int32_t index = List_Saves->ItemIndex();
  return index >= 0 ? List_Saves->Items().Get(index) : std::string();
}

std::string TWindow_SavesList::GetSaveFileName(const std::string& AName) const {
  const std::string name = AName.empty() ? SelectedName() : AName;
  // Longer than a file's name may be: a reason of its own, the letters may all be right.
  if (name.size() > kMaxPathComponentLength)
    throw ESaveNameError(FormatDataText(GetTextFromFile("[Window_SaveList].LongName"),
                                        static_cast<std::int32_t>(kMaxPathComponentLength)));
  // A separator, ".." or a mount point's ":" would place the save outside the folder.
  if (!IsConfinedPathComponent(name)) throw ESaveNameError(GetTextFromFile("[Window_SaveList].BadName"));
  return kSavesFolder + name + (LocalSaves() ? kLocalExtension : kNetworkExtension);
}

bool TWindow_SavesList::SavePath(const std::string& AName, std::string& APath) const {
  try {
    APath = GetSaveFileName(AName);
    return true;
  } catch (const ESaveNameError& e) {
    LogOutputDebug(this, "SavePath", SanitizeUTF8(AName) + ": refused");
    ShowMessage(e.Message());
    return false;
  }
}

void TWindow_SavesList::E_SaveNameKeyPress(TObject*, char16_t& Key) {
  if (Key != u'\b' && !saveslist::IsNameLetter(Key)) Key = 0;
}

bool TWindow_SavesList::IsSaveName(const std::string& AName) const {
  if (!AName.empty() && std::all_of(AName.begin(), AName.end(), [](char c) { return saveslist::IsNameLetter(c); }))
    return true;
  // A save made elsewhere keeps its name: it can be chosen and saved over.
  const auto& listed = List_Saves->Items();
  for (std::int32_t i = 0; i < listed.Count(); ++i)
    if (listed.Get(i) == AName) return true;
  return false;
}

// ---- selecting and the preview ----

void TWindow_SavesList::List_SavesClick(TObject*) {
  const std::string name = SelectedName();
  BTN_Delete->SetVisible(!name.empty());
  L_Text1->SetCaption("");
  L_Desc->SetCaption("");
  if (name.empty()) return;
  if (IsSaveAction) E_SaveName->SetText(name);
  if (!LocalSaves()) return;
  try {
    ShowPreview(GetSaveFileName(name));
  } catch (const ESaveNameError& e) {
    L_Desc->SetCaption(e.Message());
  }
}

void TWindow_SavesList::ShowPreview(const std::string& APath) {
  try {
    const TSavePreview preview = saveslist::ReadMountedSave(TSaveArchive::Open(APath, ""));
    if (preview.Header.SaveGameVersion != GetCurrentExeVersionString()) {
      L_Desc->SetCaption(
          FormatDataText(GetTextFromFile("[Window_SaveList].VersionNonSupport"), preview.Header.SaveGameVersion));
      return;
    }
    const auto [title, description] = saveslist::DescribeSave(preview);
    L_Text1->SetCaption(title);
    L_Desc->SetCaption(description);
  } catch (const Exception& e) {
    LogOutputDebug(this, "ShowPreview", APath + ": " + e.Message());
    L_Text1->SetCaption("");
    L_Desc->SetCaption(GetTextFromFile("[Window_SaveList].Message4"));
  }
}

// ---- saving ----

void TWindow_SavesList::BTN_SaveClick(TObject*) {
  PlayClickSound();
  const std::string name = E_SaveName->Text();
  const std::int32_t selStart = E_SaveName->SelStart(), selLength = E_SaveName->SelLength();
  bool saved = false;
  if (!name.empty()) {
    if (!IsSaveName(name))
      ShowMessage(GetTextFromFile("[Window_SaveList].BadName"));
    else if ((saved = SaveGameCore(name)))
      ShowMessage(GetTextFromFile("[Window_SaveList].Message1"));
  }
  LoadList();
  if (saved) return;
  // A refused name or a declined overwrite leaves the name as typed, to be mended, not typed again.
  E_SaveName->SetText(name);
  E_SaveName->SetSelStart(selStart);
  E_SaveName->SetSelLength(selLength);
}

bool TWindow_SavesList::SaveGameCore(const std::string& nameSave) {
  std::string path;
  if (!SavePath(nameSave, path)) return false;
  if (FM->FileExists(path) && !Window_Dlg->ShowModal(GetTextFromFile("[Window_Dlg].Text5"), "")) return false;
  TLobbyBase* lobby = TGameEngine::Lobby();
  TV_ASSERT(lobby, "A save without a running game");
  lobby->DoSave(path);
  return true;
}

// ---- deleting ----

void TWindow_SavesList::BTN_DeleteClick(TObject*) {
  if (!BTN_Delete->Visible()) return;
  PlayClickSound();
  std::string path;
  if (!SavePath("", path)) return;
  if (!Window_Dlg->ShowModal(GetTextFromFile("[Window_SaveList].Message5"), "")) return;
  FM->DeleteFile(path);
  LoadList();
}

// ---- loading ----

void TWindow_SavesList::List_SavesDblClick(TObject*) {
  const std::string name = SelectedName();
  if (name.empty()) return;
  if (IsSaveAction) {
    E_SaveName->SetText(name);
    BTN_SaveClick(this);
    return;
  }
  std::string path;
  if (SavePath(name, path)) LoadSave(path);
}

std::shared_ptr<TSaveArchive> TWindow_SavesList::OpenNetworkSave(const std::string& APath, std::string& APassword) {
  const TLobbyBase* lobby = TGameEngine::Lobby();
  std::string password = lobby ? lobby->SecretKey() : std::string();
  Window_Password->E_Password->SetText(password);
  while (true) {
    // A wrong password almost never decodes to an archive's first bytes: those that do and
    // still give no archive belong to a damaged save, which no password opens.
    if (TSaveArchive::StartsAsArchive(APath, password)) {
      APassword = password;
      return TSaveArchive::Open(APath, password);
    }
    const std::string typed = Window_Password->GetNewPassword();
    if (typed.empty()) return nullptr;
    // As the lobby keeps a password, so a longer one that saved the game opens it again.
    password = TLobbyBase::CutSecretKey(typed);
  }
}

void TWindow_SavesList::LoadSave(const std::string& APath) {
  if (!FM->FileExists(APath)) {
    ShowMessage(GetTextFromFile("[Window_SaveList].Message3"));
    return;
  }
  std::string password;
  TSavePreview preview;
  try {
    std::shared_ptr<TSaveArchive> archive = LocalSaves() ? TSaveArchive::Open(APath, "") : OpenNetworkSave(APath, password);
    if (!archive) return;  // the player cancelled
    preview = saveslist::ReadMountedSave(archive);
  } catch (const Exception& e) {
    LogOutputDebug(this, "LoadSave", APath + ": " + e.Message());
    ShowMessage(GetTextFromFile("[Window_SaveList].Message4"));
    return;
  }
  if (preview.Header.SaveGameVersion != GetCurrentExeVersionString()) {
    ShowMessage(GetTextFromFile("[Window_SaveList].Message2"));
    return;
  }
  try {
    saveslist::CheckScenarioOf(preview.Header);
  } catch (const Exception& e) {
    LogOutputDebug(this, "LoadSave", APath + ": " + e.Message());
    ShowMessage(GetTextFromFile("[Window_SaveList].Message4"));
    return;
  }
  ClearCache();
  if (!GetTutorialPassedBool()) WriteTutorialPassedBool(true);
  TLobbyBase* lobby = TGameEngine::Lobby();
  const TGameSaveData header = preview.Header;
  if (!lobby || lobby->IsGameStarted() || lobby->IsLocalGame()) {
    // Begun once the stop has ended: a game begun while the last one is still closing would
    // stop at its first step.
    TGameEngine::StopGame([this, APath, header] {
      TThread::ForceQueue(this, [APath, header] { saveslist::BeginSavedGame(APath, header); });
    });
    return;
  }
  // The host of a network game being set up chose a network save.
  TGameEngine::GenerateCurrentSave(APath, password);
  lobby->SetCampaign(header.CampaningName, header.ScenarioName);
  Close();
  Form_Scenario_Settings->ShowForm(&header);
}

// ---- closing ----

void TWindow_SavesList::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TWindow_SavesList::CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  if (Key == VK_ESCAPE)
    BTN_BackClick(this);
  else if (Key == VK_DELETE && Sender != E_SaveName)  // in the name it deletes a character
    BTN_DeleteClick(this);
  else
    return;
  Key = 0;  // heard from the list or the name: the window below must not hear it too
}

TWindow_SavesList* CreateSavesList(TComponent* AOwner) {
  CreateScreen(AOwner, Window_SavesList, "Window_SavesList");
  // The end window's load: the saves in load mode over it.
  TWindow_End::OnLoadSave = [] {
    if (!Window_SavesList) return;
    Window_SavesList->Inicialization(false);
    Window_SavesList->ShowModal(true);
  };
  return Window_SavesList;
}
