/*
 * Runs the lobby screen on which a scenario's options, player slots and fractions are chosen and,
 * in a network game, chat is exchanged. DesignLayout creates the controls; ShowForm then attaches
 * the screen to the engine's current lobby, whose init callback fills the fraction grid and opens
 * the dialog. Option clicks change the lobby and not the labels: its change events come back
 * through OnMainThread to Draw methods, which read the lobby afresh. FLobby records the lobby
 * being served and is compared with the engine's before it is touched on closing. FActiveFractions
 * and FLogos run in parallel: playable fractions, then random, then, outside hot seat, the
 * spectator.
 */
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/IniStreams.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "UnitsForm/Lobby/EditLimit.h"
#include "UnitsForm/Lobby/LobbyScreenRules.h"
#include "UnitsForm/Lobby/NetworkRules.h"
#include "UnitsForm/Lobby/ServerInfo.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/PictureBuilders.h"
#include "UnitsWindow/ScreenRandom.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Threads.h"
#include "UnitsGameLogic/GameEvents.h"
#include "network/LobbyIPClient.h"
#include "network/LobbyIPHost.h"
#include "network/NetworkLobby.h"
#include "network/SocketUtils.h"
#include "services/Global.h"

TForm_Scenario_Settings* Form_Scenario_Settings = nullptr;

namespace scenariosettings {

constexpr std::int32_t kMargin = 30;
constexpr std::int32_t kGridWidth = 689;
constexpr std::int32_t kGridHeight = 349;
// The left column is stacked from here: the grid ends at 70 + 349 = 419, the description begins 6
// below at 425 and is 70 high, and the chat runs from 499 to 625. A change of the grid's height
// moves both.
constexpr std::int32_t kGridTop = 70;
constexpr std::int32_t kRight = 750;  // the options and the players
constexpr std::int32_t kRadio = 26;
// With buttons of 26 this leaves a gap of 2 between rows; eight slots take 8 * 28 = 224, so the
// players' rows end at 330 + 224 = 554.
constexpr std::int32_t kSlotPitch = 28;
constexpr std::int32_t kPlayersTop = 330;
constexpr std::int32_t kChatFirstColumn = 100;
constexpr TColor kStatusColour = 0x60D0F0;
constexpr TColor kOwnMessageColour = 0x008000;  // green: red 0, green 128, blue 0

// A radio button: a plain button whose disabled picture shows it marked.
void RadioPictures(TCGButton& AButton) {
  // A choice is marked by SetEnabled(false) in the Draw methods and in MarkActiveSlot, so the
  // marked picture belongs to the disabled states. The marked button gets the same picture with
  // and without the mouse over it.
  AButton.SetDefaultPicture(GetTexture(GetImgForRadioBTNStr(false, false), {}, ":active:\\").Get());
  AButton.SetHoverPicture(GetTexture(GetImgForRadioBTNStr(false, true), {}, ":active:\\").Get());
  AButton.SetDisabledPicture(GetTexture(GetImgForRadioBTNStr(true, false), {}, ":active:\\").Get());
  AButton.SetHoverDisabledPicture(GetTexture(GetImgForRadioBTNStr(true, false), {}, ":active:\\").Get());
}

// The slots' fractions, read under the lobby's read lock.
std::vector<std::int32_t> SlotFractions(TLobbyBase& ALobby) {
  // The count and the fractions must come from one state of the lobby, so the lock spans the whole
  // loop. The caller gets a copy and may go on without the lock, but must expect it to be out of
  // date by then.
  TLobbyReadLock lock(ALobby);
  std::vector<std::int32_t> fractions;
  for (std::int32_t i = 0; i < ALobby.PlayersCount(); ++i) fractions.push_back(ALobby.PlayerFraction(i));
  return fractions;
}

TLobbyKind KindOf(TLobbyBase& ALobby) {
  // The second value is true for a network host alone: a local game gives false there even though
  // its IsHost() may be true. Code that needs "may manage other players" can therefore test that
  // one value.
  return {ALobby.IsLocalGame(), !ALobby.IsLocalGame() && ALobby.IsHost(), ALobby.MaxPlayersCount()};
}

// False for a local lobby, where the cast gives null, and for a slot the client list does not
// reach yet. A negative index is not checked for; the callers count up from 0 and hold the lobby's
// lock.
bool SlotOnline(TLobbyBase& ALobby, std::int32_t AIndex) {
  const auto* network = dynamic_cast<TNetworkLobby*>(&ALobby);
  return network && AIndex < network->ClientInfoCount() && network->GetClientState(AIndex) != TClientState::psOffline;
}

// Nobody is awaited in the slot: its fraction was beaten in the save the host opened.
bool SlotBeaten(TLobbyBase& ALobby, std::int32_t AIndex) {
  // On a client or in a local game the cast gives null and the answer is false, so the result
  // means something on the network host only.
  const auto* host = dynamic_cast<TLobbyIPHost*>(&ALobby);
  return host && host->BeatenInSave(AIndex);
}

}  // namespace scenariosettings

// ---- the grid's entries ----

void TFractionInfoPreview::Load(const std::string& AFraction, TGameStream& AReader) {
  // The base class reads its part first; then the icon is looked for in two blocks of the
  // fraction's own file, the one named after its ideology and ":Main". The first non-empty
  // "Logo-Standart" wins. A fraction without an ideology, or whose file lacks that block, goes
  // straight to ":Main", and without a logo there it gets the NoData picture.
  TFractionInfoMini::Load(AFraction, AReader);
  const std::string ideology = ReadSettingsStrWithDefault(":active:\\main.ini", "Group-Ideology", AFraction, "");
  // Emptied first because an empty icon after the loop is the sign that neither block had one.
  FIcon.clear();
  for (const std::string& block : {ideology, std::string(":Main")}) {
    if (block.empty() || !AReader.HasBlock(block)) continue;
    // The read below names no block: it relies on this object having entered the section, so it
    // must live until the read is done.
    const TStreamBlock section(AReader, block);
    FIcon = AReader.ReadStrWithDefault("Logo-Standart", "");
    if (!FIcon.empty()) break;
  }
  if (FIcon.empty()) FIcon = "gfx\\icons\\groups\\NoData.png";
}

// Takes the place of Load for the entry that has no group file. Identifier and icon alone are set
// here; the rest stays as constructed.
void TFractionInfoPreview::InitRandom() {
  FIdentificator = ":Random";
  FIcon = GetInterfaceString("Graphics-In-Game", "Incognito-Logo");
}

// This entry has to be the last in FActiveFractions, since DrawFractions finds it by position and
// SelectableFractions counts it among the extras.
void TFractionInfoPreview::InitSpectator() {
  FIdentificator = ":Spectator";
  FIcon = GetInterfaceString("Graphics", "Spectator-Logo-Standart");
}

// ---- the screen ----

TForm_Scenario_Settings::~TForm_Scenario_Settings() {
  // Calls queued by OnMainThread hold a pointer to this screen, so they must go before it does.
  TThread::RemoveQueuedEvents(this);
  // At shut-down the lobby may outlive the screen: it must not call back into it.
  if (TLobbyBase* lobby = TGameEngine::Lobby(); lobby && lobby == FLobby) {
    lobby->SetOnInitLobby(nullptr);
    lobby->SetOnClosingLobby(nullptr);
    UnsubscribeSettings(*lobby);
  }
  // Left alone if the global already points to another instance.
  if (Form_Scenario_Settings == this) Form_Scenario_Settings = nullptr;
}

// Creates the controls and their handlers; captions and hints follow in InicializationStatic and
// InicializationDynamic. Those methods use most of the pointers unchecked, so this must have run
// before ShowForm.
void TForm_Scenario_Settings::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  TCGFontGenerator* text = DesignReference<TCGFontGenerator>("fMain.fg14");
  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fg10");
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  L_Form = PlaceLabel(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"), 0, 12, kWidth,
                50, clWhite);
  L_Form->SetAlignment(taCenter);

  cgsbGroups = Design<TCGScrollBox>("cgsbGroups", this);
  cgsbGroups->SetBounds(scenariosettings::kMargin, scenariosettings::kGridTop, scenariosettings::kGridWidth, scenariosettings::kGridHeight);
  cgsbGroups->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  L_Groups_Desc = PlaceLabel(Design<TCGLabel>("L_Groups_Desc", this), small, scenariosettings::kMargin, scenariosettings::kGridTop + scenariosettings::kGridHeight + 6, scenariosettings::kGridWidth,
                       70, clWhite);
  // The label shows the hints of the logos and of the chat controls, handed to it by SetAutoHint.
  // These differ in length, hence the wrapping and the text starting at the top.
  L_Groups_Desc->SetLayout(tlTop);
  L_Groups_Desc->SetWordWrap(true);

  // The options: a caption, the current value and the radio buttons, a row each.
  const auto radio = [&](const char* AName, std::int32_t ALeft, std::int32_t ATop, std::int32_t ATag,
                         void (TForm_Scenario_Settings::*AClick)(TObject*)) {
    TCGButton* button = Design<TCGButton>(AName, this);
    button->SetBounds(ALeft, ATop, scenariosettings::kRadio, scenariosettings::kRadio);
    // The tag is the value the click handler passes on to the lobby, so one handler serves a whole
    // row: 0 to 3 for the difficulty, 1 and 0 for on and off, 0 to 2 for the allies' option.
    button->SetTag(ATag);
    button->SetCursor(crHandPoint);
    button->OnClick = Handler(AClick);
    return button;
  };
  const auto option = [&](const char* ACaption, const char* AStatus, std::int32_t ATop) {
    std::pair<TCGLabel*, TCGLabel*> labels;
    labels.first = PlaceLabel(Design<TCGLabel>(ACaption, this), text, scenariosettings::kRight, ATop, 230, scenariosettings::kRadio, clWhite);
    // The value stands at 750 + 235 = 985 and is 165 wide, ending at 1150; the on and off buttons
    // start at 750 + 405 = 1155. A wider value would run under them.
    labels.second = PlaceLabel(Design<TCGLabel>(AStatus, this), text, scenariosettings::kRight + 235, ATop, 165, scenariosettings::kRadio, scenariosettings::kStatusColour);
    return labels;
  };
  std::tie(L_Difficulty, L_Dif_Status) = option("L_Difficulty", "L_Dif_Status", scenariosettings::kGridTop);
  // The order matters: the position becomes the tag, BTN_DifficultyClick casts the tag to
  // TDifficulty, and DrawDifficulty compares it with the ordinal of the current level.
  static constexpr const char* kLevels[] = {"BTN_Radio_Novice", "BTN_Radio_Skilled", "BTN_Radio_Veteran",
                                            "BTN_Radio_Master"};
  std::array<TCGButton*, 4> levels{};
  for (std::size_t i = 0; i < Img_Logo_Level.size(); ++i) {
    // Each level takes 120: a picture of 48 and, 56 from its left edge, the button. The last one
    // starts at 750 + 3 * 120 = 1110, with its button from 1166 to 1192.
    const std::int32_t left = scenariosettings::kRight + static_cast<std::int32_t>(i) * 120;
    Img_Logo_Level[i] = Design<TCGImage>("Img_Logo_Level_" + std::to_string(i + 1), this);
    Img_Logo_Level[i]->SetBounds(left, scenariosettings::kGridTop + 32, 48, 48);
    Img_Logo_Level[i]->SetStretch(true);
    Img_Logo_Level[i]->SetProportional(true);
    levels[i] = radio(kLevels[i], left + 56, scenariosettings::kGridTop + 43, static_cast<std::int32_t>(i),
                      &TForm_Scenario_Settings::BTN_DifficultyClick);
  }
  BTN_Radio_Novice = levels[0];
  BTN_Radio_Skilled = levels[1];
  BTN_Radio_Veteran = levels[2];
  BTN_Radio_Master = levels[3];
  const std::int32_t first = scenariosettings::kRight + 405;
  // The four option rows lie 36 apart, at 166, 202, 238 and 274; the last ends at 300, above the
  // players at 330.
  std::int32_t top = scenariosettings::kGridTop + 96;
  std::tie(L_Events_Random, L_Events_Random_Status) = option("L_Events_Random", "L_Events_Random_Status", top);
  BTN_Radio_RE_On = radio("BTN_Radio_RE_On", first, top, 1, &TForm_Scenario_Settings::BTN_RandomEventsClick);
  BTN_Radio_RE_Off = radio("BTN_Radio_RE_Off", first + 32, top, 0, &TForm_Scenario_Settings::BTN_RandomEventsClick);
  top += 36;
  std::tie(L_Events_Story, L_Events_Story_Status) = option("L_Events_Story", "L_Events_Story_Status", top);
  BTN_Radio_SE_On = radio("BTN_Radio_SE_On", first, top, 1, &TForm_Scenario_Settings::BTN_StoryEventsClick);
  BTN_Radio_SE_Off = radio("BTN_Radio_SE_Off", first + 32, top, 0, &TForm_Scenario_Settings::BTN_StoryEventsClick);
  top += 36;
  std::tie(L_Burst, L_Burst_Status) = option("L_Burst", "L_Burst_Status", top);
  BTN_Radio_Burst_On = radio("BTN_Radio_Burst_On", first, top, 1, &TForm_Scenario_Settings::BTN_BurstClick);
  BTN_Radio_Burst_Off = radio("BTN_Radio_Burst_Off", first + 32, top, 0, &TForm_Scenario_Settings::BTN_BurstClick);
  top += 36;
  std::tie(L_RA, L_RA_Status) = option("L_RA", "L_RA_Status", top);
  // Its values ("move only", "move and attack") may take two lines, centred on the row.
  L_RA_Status->SetBounds(scenariosettings::kRight + 235, top - 10, 165, scenariosettings::kRadio + 20);
  L_RA_Status->SetWordWrap(true);
  // The tags 0, 1 and 2 are cast to TThroughAlliesMoveOption on a click, while DrawThroughAllies
  // marks these three buttons for tamoNone, tamoMove and tamoMoveAndAttack. Tags and enumerators
  // have to stay in step.
  BTN_Radio_RA_Off = radio("BTN_Radio_RA_Off", first, top, 0, &TForm_Scenario_Settings::BTN_ThroughAlliesClick);
  BTN_Radio_RA_Relocation =
      radio("BTN_Radio_RA_Relocation", first + 32, top, 1, &TForm_Scenario_Settings::BTN_ThroughAlliesClick);
  BTN_Radio_RA_Atack = radio("BTN_Radio_RA_Atack", first + 64, top, 2, &TForm_Scenario_Settings::BTN_ThroughAlliesClick);

  // The player slots: hot-seat choice, name and fraction, the host's management.
  cgpHotseat = Design<TCGPanel>("cgpHotseat", this);
  cgpHotseat->SetBounds(scenariosettings::kRight, scenariosettings::kPlayersTop, scenariosettings::kRadio + 4, 8 * scenariosettings::kSlotPitch);
  cgpPlayersInfo = Design<TCGPanel>("cgpPlayersInfo", this);
  cgpPlayersInfo->SetBounds(scenariosettings::kRight + 34, scenariosettings::kPlayersTop, 345, 8 * scenariosettings::kSlotPitch);
  cgpServerButtons = Design<TCGPanel>("cgpServerButtons", this);
  // Four columns of 30 hold kick, ban, up and down; the last button ends at 3 * 30 + 26 = 116,
  // inside the panel's 120.
  cgpServerButtons->SetBounds(scenariosettings::kRight + 380, scenariosettings::kPlayersTop, 4 * 30, 8 * scenariosettings::kSlotPitch);
  for (std::size_t i = 0; i < 8; ++i) {
    const auto slot = static_cast<std::int32_t>(i);
    const std::string number = std::to_string(i + 1);
    const std::int32_t y = slot * scenariosettings::kSlotPitch;
    TCGButton* choose = Design<TCGButton>("RBTN_CP_" + number, cgpHotseat);
    choose->SetBounds(0, y, scenariosettings::kRadio, scenariosettings::kRadio);
    // The radio buttons and the two labels carry the slot's number from 1, and RBTN_Select takes
    // the 1 off again. The management buttons below carry the index from 0, so the two kinds of
    // tag must not be mixed.
    choose->SetTag(slot + 1);
    choose->SetCursor(crHandPoint);
    choose->OnClick = Handler(&TForm_Scenario_Settings::RBTN_Select);
    RBTN_CP[i] = choose;
    // A nickname has at most 11 characters; the fraction's name takes the rest of the row.
    L_Player_Nick[i] = PlaceLabel(Design<TCGLabel>("L_Player_Nick_" + number, cgpPlayersInfo), text, 0, y, 125, scenariosettings::kRadio, clWhite);
    L_Player_Fraction[i] =
        PlaceLabel(Design<TCGLabel>("L_Player_Fraction_" + number, cgpPlayersInfo), text, 130, y, 215, scenariosettings::kRadio, scenariosettings::kStatusColour);
    for (TCGLabel* label : {L_Player_Nick[i], L_Player_Fraction[i]}) {
      // Name and fraction share the radio button's tag and handler, so a click on either chooses
      // the slot as the button does.
      label->SetTag(slot + 1);
      label->OnClick = Handler(&TForm_Scenario_Settings::RBTN_Select);
    }
    const auto management = [&](const std::string& AName, std::int32_t AColumn) {
      TCGButton* button = Design<TCGButton>(AName, cgpServerButtons);
      button->SetBounds(AColumn * 30, y, scenariosettings::kRadio, scenariosettings::kRadio);
      // Counted from 0, as HostOf hands it to the host's methods unchanged.
      button->SetTag(slot);
      button->SetCursor(crHandPoint);
      // Hidden until DrawPlayersCount has decided what the slot offers.
      button->SetVisible(false);
      return button;
    };
    MicroBTN_Kick_Player[i] = management("MicroBTN_Kick_Player" + number, 0);
    MicroBTN_Kick_Player[i]->OnClick = Handler(&TForm_Scenario_Settings::MicroBTN_KickClick);
    cgbBan[i] = management("cgbBan" + number, 1);
    cgbBan[i]->OnClick = Handler(&TForm_Scenario_Settings::cgbBanClick);
    // The first slot cannot move up, so cgbUp is shifted by one: cgbUp[0] belongs to slot 1 and is
    // named "cgbUp2". Its tag is still the true slot, so the click handler needs no correction.
    if (i >= 1) {
      cgbUp[i - 1] = management("cgbUp" + number, 2);
      cgbUp[i - 1]->OnClick = Handler(&TForm_Scenario_Settings::cgbUpClick);
    }
    // The last slot cannot move down, so index 7 gets no button; unlike cgbUp, the index here
    // equals the slot.
    if (i <= 6) {
      cgbDown[i] = management("cgbDown" + number, 3);
      cgbDown[i]->OnClick = Handler(&TForm_Scenario_Settings::cgbDownClick);
    }
  }

  // The network chat, under the grid.
  cgpChatPanel = Design<TCGPanel>("cgpChatPanel", this);
  cgpChatPanel->SetBounds(scenariosettings::kMargin, scenariosettings::kGridTop + scenariosettings::kGridHeight + 80, scenariosettings::kGridWidth, 126);
  clChat = Design<TCGStringGrid>("clChat", cgpChatPanel);
  clChat->SetBounds(0, 0, scenariosettings::kGridWidth, 90);
  clChat->SetFontGenerator(small);
  clChat->SetColor(clWhite);
  clChat->SetBackground(GetSolidBrush(clBlack, 0.6f).Get());
  clChat->SetColCount(2);
  clChat->SetHeaderHeight(0);
  clChat->SetWordWrap(true);
  clChat->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  clChat->SetColWidths(0, scenariosettings::kChatFirstColumn);
  clChat->SetColWidths(1, scenariosettings::kGridWidth - scenariosettings::kChatFirstColumn);
  clChat->OnGetDrawCellParameters = [this](TObject*, int, int ARow, TColor& AColour, bool) {
    // AddChatRow stores 1 with the local player's rows. For other rows the colour is left as it
    // came in.
    if (clChat->GetRowData(ARow) == 1) AColour = scenariosettings::kOwnMessageColour;
  };
  cgMessage = Design<TCGEdit>("cgMessage", cgpChatPanel);
  cgMessage->SetBounds(0, 96, scenariosettings::kGridWidth - 44, 28);
  cgMessage->SetFontGenerator(small);
  cgMessage->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  cgMessage->OnChange = Handler(&TForm_Scenario_Settings::cgMessageChange);
  cgMessage->OnKeyDown = Handler(&TForm_Scenario_Settings::cgMessageKeyDown);
  MBTN_Send = Design<TCGButton>("MBTN_Send", cgpChatPanel);
  MBTN_Send->SetBounds(scenariosettings::kGridWidth - 38, 96, 38, 28);
  MBTN_Send->SetCursor(crHandPoint);
  MBTN_Send->OnClick = Handler(&TForm_Scenario_Settings::MBTN_SendClick);

  BTN_Back = Design<TCGButton>("BTN_Back", this);
  BTN_Back->SetBounds(scenariosettings::kMargin, kHeight - 62, 200, 50);
  StyleButton(*BTN_Back, buttons);
  BTN_Back->OnClick = Handler(&TForm_Scenario_Settings::BTN_BackClick);
  BTN_ServerInfo = Design<TCGButton>("BTN_ServerInfo", this);
  BTN_ServerInfo->SetBounds(kWidth - scenariosettings::kMargin - 420, kHeight - 62, 200, 50);
  StyleButton(*BTN_ServerInfo, buttons);
  // Stays hidden unless InicializationDynamic finds a network host that is ready to show its
  // addresses.
  BTN_ServerInfo->SetVisible(false);
  BTN_ServerInfo->OnClick = Handler(&TForm_Scenario_Settings::BTN_ServerInfoClick);
  BTN_Next = Design<TCGButton>("BTN_Next", this);
  BTN_Next->SetBounds(kWidth - scenariosettings::kMargin - 200, kHeight - 62, 200, 50);
  StyleButton(*BTN_Next, buttons);
  BTN_Next->OnClick = Handler(&TForm_Scenario_Settings::BTN_NextClick);
  OnKeyUp = Handler(&TForm_Scenario_Settings::CGFrameKeyUp);
}

// Brings the screen back to an empty grid with fresh texts before the lobby starts up. The
// fractions come later, in InicializationDynamic, once the lobby is initialised.
void TForm_Scenario_Settings::Inicialization() {
  InicializationStatic();
  ClearComponents(*cgsbGroups);
  // FLogos holds plain pointers to the buttons just removed, so it has to be emptied along with
  // the grid.
  FLogos.clear();
}

// Sets what does not depend on the lobby: pictures, hints and button captions. It runs at every
// ShowForm, so texts are read again each time the screen is opened.
void TForm_Scenario_Settings::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "SelectScenario-Fon").Get());
  for (TCGButton* button : {BTN_Back, BTN_Next, BTN_ServerInfo}) StandardButtonPictures(*button);
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  BTN_Next->SetCaption(GetTextFromFile("[Buttons].BTN_Next.Text"));
  BTN_ServerInfo->SetCaption(GetTextFromFile("[Buttons].BTN_Adress.Text"));
  BTN_ServerInfo->SetVisible(false);
  // In the order of the level buttons in DesignLayout: picture and button with the same index
  // stand side by side.
  static constexpr const char* kLevelPictures[] = {"Dif-Novice-MiniLogo", "Dif-Skilled-MiniLogo",
                                                   "Dif-Veteran-MiniLogo", "Dif-Master-MiniLogo"};
  for (std::size_t i = 0; i < Img_Logo_Level.size(); ++i)
    Img_Logo_Level[i]->SetPicture(GetInterfaceImage("Graphics", kLevelPictures[i]).Get());
  MBTN_Send->SetDefaultPicture(GetImgForBTNEngine(false, "SendMessage").Get());
  MBTN_Send->SetHoverPicture(GetImgForBTNEngine(true, "SendMessage").Get());
  MBTN_Send->SetHint(GetTextFromFile("[Form_ScenarioSettings].MBTN_Send.Hint"));
  clChat->SetHint(GetTextFromFile("[Form_ScenarioSettings].clChat.Hint"));
  cgMessage->SetHint(GetTextFromFile("[Form_ScenarioSettings].cgMessage.Hint"));
  for (TCGControl* control : std::initializer_list<TCGControl*>{MBTN_Send, clChat, cgMessage})
    control->SetAutoHint(L_Groups_Desc);
  const std::string choose = GetTextFromFile("[Form_ScenarioSettings].SelectPlayerBTN.Hint");
  const std::string nick = GetTextFromFile("[Form_ScenarioSettings].PlayerNick.Hint");
  const std::string fraction = GetTextFromFile("[Form_ScenarioSettings].PlayerFraction.Hint");
  for (std::size_t i = 0; i < RBTN_CP.size(); ++i) {
    RBTN_CP[i]->SetHint(choose);
    L_Player_Nick[i]->SetHint(nick);
    L_Player_Fraction[i]->SetHint(fraction);
  }
  const auto management = [](TCGButton* AButton, const char* AStyle, const std::string& AHint) {
    if (!AButton) return;
    AButton->SetHint(AHint);
    AButton->SetDefaultPicture(GetImgForBTNEngine(false, AStyle).Get());
    AButton->SetHoverPicture(GetImgForBTNEngine(true, AStyle).Get());
  };
  const std::string kick = GetTextFromFile("[Form_ScenarioSettings].Kick.Hint");
  const std::string ban = GetTextFromFile("[Form_ScenarioSettings].Ban.Hint");
  const std::string up = GetTextFromFile("[Form_ScenarioSettings].Up.Hint");
  const std::string down = GetTextFromFile("[Form_ScenarioSettings].Down.Hint");
  for (std::size_t i = 0; i < 8; ++i) {
    management(MicroBTN_Kick_Player[i], "Kick", kick);
    management(cgbBan[i], "MiniBan", ban);
    // Up and down have seven buttons for eight slots. The shift of cgbUp does not matter here,
    // since picture and hint are the same for every slot.
    if (i < cgbUp.size()) management(cgbUp[i], "MiniUp", up);
    if (i < cgbDown.size()) management(cgbDown[i], "MiniDown", down);
  }
  for (TCGButton* button : {BTN_Radio_Novice, BTN_Radio_Skilled, BTN_Radio_Veteran, BTN_Radio_Master, BTN_Radio_RE_On,
                            BTN_Radio_RE_Off, BTN_Radio_SE_On, BTN_Radio_SE_Off, BTN_Radio_Burst_On,
                            BTN_Radio_Burst_Off, BTN_Radio_RA_Off, BTN_Radio_RA_Relocation, BTN_Radio_RA_Atack})
    scenariosettings::RadioPictures(*button);
  for (TCGButton* button : RBTN_CP) scenariosettings::RadioPictures(*button);
}

// Attaches the screen to the engine's lobby and starts it. The dialog is not opened here but in
// AfterInitLobby, when the lobby reports that it is ready. ASave is passed on to the lobby as it
// is.
void TForm_Scenario_Settings::ShowForm(const TGameSaveData* ASave) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  TV_ASSERT(lobby, "The scenario settings without a lobby");
  Inicialization();
  FLobby = lobby;
  SubscribeSettings(*lobby);
  // Comes back in AfterInitLobby for the host alone, so a client can start the game neither by the
  // button nor by Enter.
  BTN_Next->SetVisible(false);
  // Both callbacks are set before BeginLobbyInit, so that a report made during that very call
  // already finds the screen.
  lobby->SetOnInitLobby([this](TLobbyBase* ALobby) { AfterInitLobby(ALobby); });
  lobby->SetOnClosingLobby([this](TLobbyBase* ALobby) { BeforeInitClosingLobby(ALobby); });
  try {
    lobby->BeginLobbyInit(ASave);
  } catch (const ESocketError& e) {
    // A network lobby opens its connection here: the port may be taken, the address not ours.
    const std::string text = e.ErrorCode() == EADDRNOTAVAIL
                                 ? GetTextFromFile("[Form_ScenarioSettings].Message_3")
                                 : FormatDataText(GetTextFromFile("[Form_ScenarioSettings].Message_2"), e.ErrorCode());
    // A failed start leaves by the same way as a lost connection: the loading screen goes away
    // before the message appears, and the lobby is given up or kept by BeforeInitClosingLobby. A
    // client's lobby leaves the engine there, so the method returns without using the pointer
    // again.
    AfterDisconnectLobby(lobby);
    TGlobal::ShowErrorMessage(text + "\r" + e.Message());
    return;
  }
  // Subscribed apart from the others, after BeginLobbyInit has returned: changes of fractions made
  // within that call queue no drawing. AfterInitLobby draws the fractions itself.
  lobby->OnPlayerFractionChanged().Subscribe(this, &TForm_Scenario_Settings::OnPlayerFractionChanged);
}

// An event added here needs its counterpart in UnsubscribeSettings, or the lobby goes on calling a
// screen that has closed. Two subscriptions are made elsewhere: the fractions in ShowForm and the
// chat in AfterInitLobby.
void TForm_Scenario_Settings::SubscribeSettings(TScenarioSettings& ASettings) {
  ASettings.OnDifficultyChange().Subscribe(this, &TForm_Scenario_Settings::OnDifficultyChange);
  ASettings.OnEnableRandomEvents().Subscribe(this, &TForm_Scenario_Settings::OnEnableRandomEvents);
  ASettings.OnEnableStoryEvents().Subscribe(this, &TForm_Scenario_Settings::OnEnableStoryEvents);
  ASettings.OnThroughAlliesMoveOption().Subscribe(this, &TForm_Scenario_Settings::OnThroughAlliesMoveOption);
  ASettings.OnEnableBurst().Subscribe(this, &TForm_Scenario_Settings::OnEnableBurst);
  ASettings.OnPlayerNameChanged().Subscribe(this, &TForm_Scenario_Settings::OnPlayerNameChanged);
  ASettings.OnPlayersCountChanged().Subscribe(this, &TForm_Scenario_Settings::OnPlayersCountChanged);
}

// Takes back the subscriptions of SubscribeSettings and also the two made later. It can run when
// those two were never made, as when the screen is destroyed after a failed BeginLobbyInit on a
// host's lobby.
void TForm_Scenario_Settings::UnsubscribeSettings(TScenarioSettings& ASettings) {
  ASettings.OnDifficultyChange().Unsubscribe(this, &TForm_Scenario_Settings::OnDifficultyChange);
  ASettings.OnEnableRandomEvents().Unsubscribe(this, &TForm_Scenario_Settings::OnEnableRandomEvents);
  ASettings.OnEnableStoryEvents().Unsubscribe(this, &TForm_Scenario_Settings::OnEnableStoryEvents);
  ASettings.OnThroughAlliesMoveOption().Unsubscribe(this, &TForm_Scenario_Settings::OnThroughAlliesMoveOption);
  ASettings.OnEnableBurst().Unsubscribe(this, &TForm_Scenario_Settings::OnEnableBurst);
  ASettings.OnPlayerNameChanged().Unsubscribe(this, &TForm_Scenario_Settings::OnPlayerNameChanged);
  ASettings.OnPlayersCountChanged().Unsubscribe(this, &TForm_Scenario_Settings::OnPlayersCountChanged);
  ASettings.OnPlayerFractionChanged().Unsubscribe(this, &TForm_Scenario_Settings::OnPlayerFractionChanged);
  if (auto* network = dynamic_cast<TNetworkLobby*>(&ASettings))
    network->OnChatMessage().Unsubscribe(this, &TForm_Scenario_Settings::OnChatMessage);
}

void TForm_Scenario_Settings::AfterInitLobby(TLobbyBase* ALobby) {
  // This must come first. It creates the logos that DrawFractions marks, and it sets the option
  // buttons by the scenario's rules, which the next call then overrides for a client.
  InicializationDynamic(*ALobby);
  HideOrShowElementsForPlayer(*ALobby);
  if (auto* network = dynamic_cast<TNetworkLobby*>(ALobby))
    network->OnChatMessage().Subscribe(this, &TForm_Scenario_Settings::OnChatMessage);
  if (auto* client = dynamic_cast<TLobbyIPClient*>(ALobby); client && !client->Address().empty())
    WriteNewAddressForLocal(client->Address());
  if (ALobby->IsHost()) {
    MarkActiveSlot(*ALobby);
    BTN_Next->SetVisible(true);
  } else if (!ALobby->IsNewGame()) {
    // In a saved game a client's grid only shows the fractions. In a new game it stays enabled,
    // since a client chooses its own.
    for (int i = 0; i < cgsbGroups->ControlCount(); ++i) cgsbGroups->Controls(i)->SetEnabled(false);
  }
  // Replaces the callback set in ShowForm. Until now closing had just the lobby to deal with; from
  // here on there is a dialog to close as well, which AfterDisconnectLobby does.
  ALobby->SetOnClosingLobby([this](TLobbyBase* ALobby) { AfterDisconnectLobby(ALobby); });
  DrawFractions(*ALobby);
  fMain->ShowDialog(this, true, nullptr);
}

// Fills the screen for the chosen scenario and the kind of lobby: the list of fractions, the grid
// of logos, and which panels are seen. A scenario must have been chosen before.
void TForm_Scenario_Settings::InicializationDynamic(TLobbyBase& ALobby) {
  L_Form->SetCaption(GetTextFromFile("[Form_ScenarioSettings].TitleText"));
  L_Difficulty->SetCaption(GetTextFromFile("[Common_Strings].DifLevelText"));
  L_Events_Random->SetCaption(GetTextFromFile("[Common_Strings].RandomEventsLevelText"));
  L_Events_Story->SetCaption(GetTextFromFile("[Common_Strings].StoryEventsLevelText"));
  L_RA->SetCaption(GetTextFromFile("[Common_Strings].EnclaveLevelText"));
  L_Burst->SetCaption(GetTextFromFile("[Common_Strings].BurstLevelText"));

  FActiveFractions.clear();
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  TV_ASSERT(constants, "No scenario is chosen");
  for (const std::string& group : constants->PlayerGroups()) {
    auto entry = std::make_unique<TFractionInfoPreview>();
    TIniReader reader(":active:\\Groups\\" + group + ".ini");
    entry->Load(group, reader);
    FActiveFractions.push_back(std::move(entry));
  }
  // Counted before random and spectator are added, so n is the number of playable fractions. With
  // 5 groups the list grows to 6 entries in hot seat (extra = 1) and to 7 otherwise (extra = 2).
  const auto n = static_cast<std::int32_t>(FActiveFractions.size());
  FActiveFractions.push_back(std::make_unique<TFractionInfoPreview>());
  FActiveFractions.back()->InitRandom();
  if (!ALobby.IsHotseat()) {
    FActiveFractions.push_back(std::make_unique<TFractionInfoPreview>());
    FActiveFractions.back()->InitSpectator();
  }
  const auto extra = static_cast<std::int32_t>(FActiveFractions.size()) - n;
  // The grid may have no scroll bar template; the layout then reckons with a bar of width 0.
  const TCGScrollBarTemplate* bar = cgsbGroups->VerticalScrollBar();
  const TFractionGridLayout grid =
      FractionGridLayout(n, extra, cgsbGroups->Width(), cgsbGroups->Height(), bar ? bar->ButtonSize() : 0);

  // Cleared here too, so that another init report for the same screen rebuilds the grid and does
  // not add a second set of logos.
  ClearComponents(*cgsbGroups);
  FLogos.clear();
  for (std::size_t i = 0; i < FActiveFractions.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    TGridCell cell;
    std::int32_t tag = index;
    // With n = 5, indexes 0 to 4 are fractions whose tag is the value stored for a player, 5 is
    // random and 6 the spectator. The last two carry special tags, which Logo_GroupClick treats
    // apart from an index.
    if (index < n) {
      cell = grid.Fractions[i];
    } else if (index == n) {
      cell = grid.Random;
      tag = kRandomTag;
    } else {
      // Without a cell for the spectator the random entry's is used, so an empty optional is never
      // read.
      cell = grid.Spectator.value_or(grid.Random);
      tag = kSpectatorTag;
    }
    // The unique_ptr keeps the button until it is fully set up, so an exception on the way frees
    // it. After release() it belongs to cgsbGroups, named as its owner here, and FLogos merely
    // points to it.
    auto logo = std::make_unique<TCGButton>(cgsbGroups);
    logo->SetName("Logo_Group" + std::to_string(index));
    logo->SetBounds(cell.Column * kFractionGridPitch, cell.Row * kFractionGridPitch, kFractionLogoSide,
                    kFractionLogoSide);
    logo->SetTag(tag);
    logo->SetCursor(crHandPoint);
    logo->SetAutoHint(L_Groups_Desc);
    logo->SetCaption("");
    GenerateButton(*logo, false, FActiveFractions[i]->Icon());
    logo->SetHint(FActiveFractions[i]->Description());
    // In a saved game the fractions cannot be chosen again, not even by the host.
    logo->SetEnabled(ALobby.IsNewGame());
    logo->OnClick = Handler(&TForm_Scenario_Settings::Logo_GroupClick);
    logo->SetParent(cgsbGroups);
    FLogos.push_back(logo.release());
  }

  const bool network = !ALobby.IsLocalGame();
  cgpHotseat->SetVisible(ALobby.IsHotseat());
  cgpChatPanel->SetVisible(network);
  // Hidden as a whole for clients and local games; DrawPlayersCount then decides button by button
  // for the host.
  cgpServerButtons->SetVisible(network && ALobby.IsHost());
  // The host's addresses are shown once its Steam address is known (at once without Steam).
  const auto* host = dynamic_cast<const TLobbyIPHost*>(&ALobby);
  BTN_ServerInfo->SetVisible(host && host->IsSteamReady());
  InicializationRadio(ALobby);
  clChat->SetAutoScroll(true);
  // Drops the lines left from an earlier lobby.
  clChat->SetRowCount(0);
}

// A host gets the controls the scenario allows. A client gets no option buttons or level pictures,
// whatever the scenario allows, and reads the current values from the status labels.
void TForm_Scenario_Settings::HideOrShowElementsForPlayer(TLobbyBase& ALobby) {
  if (ALobby.IsHost()) {
    InicializationRadio(ALobby);
    return;
  }
  for (TCGImage* picture : Img_Logo_Level) picture->SetVisible(false);
  for (TCGButton* button : {BTN_Radio_Novice, BTN_Radio_Skilled, BTN_Radio_Veteran, BTN_Radio_Master, BTN_Radio_RE_On,
                            BTN_Radio_RE_Off, BTN_Radio_SE_On, BTN_Radio_SE_Off, BTN_Radio_Burst_On,
                            BTN_Radio_Burst_Off, BTN_Radio_RA_Off, BTN_Radio_RA_Relocation, BTN_Radio_RA_Atack})
    button->SetVisible(false);
}

// OptionControls decides, from what the scenario lets change and from the lobby being new and
// hosted here. This settles only what is seen; which button of a row is marked is the Draw
// methods' affair.
void TForm_Scenario_Settings::InicializationRadio(TLobbyBase& ALobby) {
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  TV_ASSERT(constants, "No scenario is chosen");
  const TOptionControls shown =
      OptionControls(constants->EventsRandomCanChange(), constants->EventsStoryCanChange(), constants->BurstCanChange(),
                     constants->ThroughAlliesMoveOption(), ALobby.IsNewGame(), ALobby.IsHost());
  BTN_Radio_RE_On->SetVisible(shown.RandomEvents);
  BTN_Radio_RE_Off->SetVisible(shown.RandomEvents);
  BTN_Radio_SE_On->SetVisible(shown.StoryEvents);
  BTN_Radio_SE_Off->SetVisible(shown.StoryEvents);
  BTN_Radio_Burst_On->SetVisible(shown.Burst);
  BTN_Radio_Burst_Off->SetVisible(shown.Burst);
  BTN_Radio_RA_Off->SetVisible(shown.AlliesOff);
  BTN_Radio_RA_Relocation->SetVisible(shown.AlliesRelocation);
  BTN_Radio_RA_Atack->SetVisible(shown.AlliesAtack);
  for (TCGImage* picture : Img_Logo_Level) {
    picture->SetVisible(shown.DifficultyPictures);
    picture->SetEnabled(shown.DifficultyPicturesEnabled);
  }
  for (TCGButton* button : {BTN_Radio_Novice, BTN_Radio_Skilled, BTN_Radio_Veteran, BTN_Radio_Master})
    button->SetVisible(shown.DifficultyButtons);
}

void TForm_Scenario_Settings::MarkActiveSlot(TLobbyBase& ALobby) {
  const std::int32_t active = ALobby.ActivePlayerIndex();
  // Tags count from 1: with active slot 2 the button tagged 3 is disabled and so drawn as marked.
  // An index of -1 matches no tag and leaves all of them unmarked.
  for (TCGButton* button : RBTN_CP) button->SetEnabled(button->Tag() != active + 1);
}

// ---- notifications ----

void TForm_Scenario_Settings::OnMainThread(TScenarioSettings* ASender,
                                           void (TForm_Scenario_Settings::*AWork)(TLobbyBase&)) {
  // Queued under this screen, so that RemoveQueuedEvents can withdraw it. No value is carried
  // along: the work reads the lobby when it runs, so several quick changes all draw the latest
  // state.
  TThread::Queue(this, [this, ASender, AWork] {
    // The lobby may have been dropped before the call came round.
    TLobbyBase* lobby = TGameEngine::Lobby();
    // ASender is compared and never dereferenced, as it may be gone by now. The comparison with
    // FLobby also stops a call that comes after OnClosing, which sets it to null, or after the
    // screen has moved to another lobby.
    if (!lobby || static_cast<TScenarioSettings*>(lobby) != ASender || lobby != FLobby) return;
    (this->*AWork)(*lobby);
  });
}

// This handler and those after it touch no control. They name the Draw method to run and leave the
// change of thread to OnMainThread, so they may be called from a network thread.
void TForm_Scenario_Settings::OnDifficultyChange(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawDifficulty);
}
void TForm_Scenario_Settings::OnEnableRandomEvents(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawRandomEvents);
}
void TForm_Scenario_Settings::OnEnableStoryEvents(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawStoryEvents);
}
void TForm_Scenario_Settings::OnThroughAlliesMoveOption(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawThroughAllies);
}
void TForm_Scenario_Settings::OnEnableBurst(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawBurst);
}
void TForm_Scenario_Settings::OnPlayerNameChanged(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawNames);
}
void TForm_Scenario_Settings::OnPlayersCountChanged(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawPlayersCount);
}
void TForm_Scenario_Settings::OnPlayerFractionChanged(TScenarioSettings* Sender) {
  OnMainThread(Sender, &TForm_Scenario_Settings::DrawFractions);
}

void TForm_Scenario_Settings::DrawDifficulty(TLobbyBase& ALobby) {
  L_Dif_Status->SetCaption(ALobby.TitleDifficulty());
  // The level's ordinal is the tag of its button: for ordinal 2 the Veteran button, tagged 2, is
  // disabled and so shown as marked, and the other three can be clicked.
  const auto current = static_cast<std::intptr_t>(Ord(ALobby.Difficulty()));
  for (TCGButton* button : {BTN_Radio_Novice, BTN_Radio_Skilled, BTN_Radio_Veteran, BTN_Radio_Master})
    button->SetEnabled(button->Tag() != current);
}

void TForm_Scenario_Settings::DrawRandomEvents(TLobbyBase& ALobby) {
  L_Events_Random_Status->SetCaption(ALobby.TitleEnableRandomEvents());
  // The two buttons are set to opposite states, so one of the pair is marked at any time. The
  // story events and burst rows work the same way.
  BTN_Radio_RE_On->SetEnabled(!ALobby.EnableRandomEvents());
  BTN_Radio_RE_Off->SetEnabled(ALobby.EnableRandomEvents());
}

void TForm_Scenario_Settings::DrawStoryEvents(TLobbyBase& ALobby) {
  L_Events_Story_Status->SetCaption(ALobby.TitleEnableStoryEvents());
  BTN_Radio_SE_On->SetEnabled(!ALobby.EnableStoryEvents());
  BTN_Radio_SE_Off->SetEnabled(ALobby.EnableStoryEvents());
}

void TForm_Scenario_Settings::DrawBurst(TLobbyBase& ALobby) {
  L_Burst_Status->SetCaption(ALobby.TitleEnableBurst());
  BTN_Radio_Burst_On->SetEnabled(!ALobby.EnableBurst());
  BTN_Radio_Burst_Off->SetEnabled(ALobby.EnableBurst());
}

void TForm_Scenario_Settings::DrawThroughAllies(TLobbyBase& ALobby) {
  using enum TThroughAlliesMoveOption;
  // Read once, so that the three buttons agree even if the option changes meanwhile.
  const TThroughAlliesMoveOption value = ALobby.ThroughAlliesMoveOption();
  BTN_Radio_RA_Off->SetEnabled(value != tamoNone);
  BTN_Radio_RA_Relocation->SetEnabled(value != tamoMove);
  BTN_Radio_RA_Atack->SetEnabled(value != tamoMoveAndAttack);
  L_RA_Status->SetCaption(ALobby.TitleThroughAlliesMoveOption());
}

void TForm_Scenario_Settings::DrawNames(TLobbyBase& ALobby) {
  {
    // Held while names and count are read, so that no slot vanishes between the check and the
    // reading of its name.
    TLobbyReadLock lock(ALobby);
    for (std::size_t k = 0; k < L_Player_Nick.size(); ++k) {
      const auto slot = static_cast<std::int32_t>(k);
      // Labels beyond the number of players are emptied: with 3 players, rows 3 to 7 lose any name
      // left from before. Names may come from other machines and pass through PeerText.
      L_Player_Nick[k]->SetCaption(slot < ALobby.PlayersCount() ? PeerText(ALobby.PlayerName(slot)) : std::string());
    }
  }
  // Called after the block above has let its lock go, because this method takes the read lock
  // itself.
  DrawPlayersCount(ALobby);
}

// Sets, for each of the eight rows, what is visible and what can be clicked. SlotControls holds
// the rules; this method collects the facts for it and applies the answer.
void TForm_Scenario_Settings::DrawPlayersCount(TLobbyBase& ALobby) {
  const TLobbyKind kind = scenariosettings::KindOf(ALobby);
  auto* host = dynamic_cast<TLobbyIPHost*>(&ALobby);
  TLobbyReadLock lock(ALobby);
  const std::int32_t count = ALobby.PlayersCount();
  for (std::size_t i = 0; i < 8; ++i) {
    const auto slot = static_cast<std::int32_t>(i);
    // The host is asked about occupied slots only; on a client or in a local game host is null and
    // the answer is false.
    const bool server = host && slot < count && host->IsServerPlayer(slot);
    const TSlotControls shown =
        SlotControls(slot + 1, kind, count, server, scenariosettings::SlotOnline(ALobby, slot));
    RBTN_CP[i]->SetVisible(shown.Radio);
    for (TCGLabel* label : {L_Player_Nick[i], L_Player_Fraction[i]}) {
      label->SetVisible(shown.Labels);
      label->SetEnabled(shown.LabelsEnabled);
      // The hand appears only where a click on the label would choose the slot.
      label->SetCursor(shown.LabelsEnabled && shown.Radio ? crHandPoint : crDefault);
    }
    MicroBTN_Kick_Player[i]->SetVisible(shown.Kick);
    cgbBan[i]->SetVisible(shown.Ban);
    // Index i - 1 because cgbUp starts with the second slot, as laid out in DesignLayout.
    if (i >= 1) cgbUp[i - 1]->SetVisible(shown.Up);
    if (i < cgbDown.size()) cgbDown[i]->SetVisible(shown.Down);
  }
}

void TForm_Scenario_Settings::DrawFractions(TLobbyBase& ALobby) {
  // All logos are first drawn as free and the chosen ones marked afterwards, so a fraction that
  // was given back loses its mark without anyone remembering the former choice.
  for (std::size_t i = 0; i < FLogos.size() && i < FActiveFractions.size(); ++i)
    GenerateButton(*FLogos[i], false, FActiveFractions[i]->Icon());
  TLobbyReadLock lock(ALobby);
  for (std::int32_t k = 0; k < ALobby.PlayersCount() && k < static_cast<std::int32_t>(L_Player_Fraction.size()); ++k) {
    const std::int32_t fraction = ALobby.PlayerFraction(k);
    // -2 stands for the spectator, the last entry.
    const std::int32_t entry = fraction == kSpectatorTag ? static_cast<std::int32_t>(FActiveFractions.size()) - 1 : fraction;
    TCGLabel& label = *L_Player_Fraction[static_cast<std::size_t>(k)];
    // -1 means that no fraction is chosen; the label is emptied. The bounds protect the lists from
    // a value that fits no entry, including the case where the grid has not been built yet.
    if (fraction == -1 || entry < 0 || entry >= static_cast<std::int32_t>(FLogos.size())) {
      label.SetCaption("");
      continue;
    }
    // In a list of 7 entries a player with fraction 2 marks logo 2, and one with -2 marks logo 6.
    // Players with the same value mark the same logo again, which does no harm.
    GenerateButton(*FLogos[static_cast<std::size_t>(entry)], true, FActiveFractions[static_cast<std::size_t>(entry)]->Icon());
    label.SetCaption(FActiveFractions[static_cast<std::size_t>(entry)]->Name());
  }
}

// ---- the players' choices ----

void TForm_Scenario_Settings::Logo_GroupClick(TObject* Sender) {
  PlayClickSound();
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return;
  // Either an index into FActiveFractions or one of the two special tags.
  std::int32_t value = static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag());
  const std::int32_t active = lobby->ActivePlayerIndex();
  // A snapshot: the lock is gone when this returns. The checks below use the copy, and the lobby
  // itself has the last word in TrySetPlayerFraction.
  const std::vector<std::int32_t> fractions = scenariosettings::SlotFractions(*lobby);
  if (active < 0 || active >= static_cast<std::int32_t>(fractions.size())) return;
  if (value == kRandomTag) {
    // Random is turned into a real fraction here, so the lobby is never given the random tag. If
    // no pick comes back, the player's choice stays as it was.
    const std::int32_t n = SelectableFractions(*lobby);
    if (n <= 0) return;
    const std::optional<std::int32_t> pick = RandomFreeFraction(fractions, n, ScreenRandom(n));
    if (!pick) return;
    value = *pick;
  }
  // A click on one's own fraction gives it back, except for a single player, for whom the same
  // value is simply set again.
  const bool singlePlayer = lobby->IsHost() && lobby->MaxPlayersCount() == 1;
  if (!singlePlayer && fractions[static_cast<std::size_t>(active)] == value) {
    TLobbyWriteLock lock(*lobby, "Logo_GroupClick");
    // Asked again under the write lock, because the game may have begun since the snapshot was
    // taken; the fraction must not be cleared then.
    if (!lobby->IsGameStarted()) lobby->SetPlayerFraction(active, -1);
    return;
  }
  if (!lobby->TrySetPlayerFraction(active, value))
    TGlobal::ShowErrorMessage(GetTextFromFile("[Form_ScenarioSettings].Message_1"));
}

std::int32_t TForm_Scenario_Settings::SelectableFractions(const TLobbyBase& ALobby) const {
  // The reverse of what InicializationDynamic adds: 6 entries less 1 in hot seat, or 7 less 2
  // otherwise, both give 5. With an empty list the result is negative, which the n <= 0 test in
  // Logo_GroupClick catches. A further special entry has to be counted here as well.
  return static_cast<std::int32_t>(FActiveFractions.size()) - (ALobby.IsHotseat() ? 1 : 2);
}

void TForm_Scenario_Settings::RBTN_Select(TObject* Sender) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  // The slot's labels choose only where the radio buttons do: in hot seat.
  if (!lobby || !lobby->IsHotseat()) return;
  PlayClickSound();
  // The sender may be a radio button or a label, hence the cast to their common base. Tag 3
  // chooses slot 2.
  lobby->SetActivePlayer(static_cast<std::int32_t>(static_cast<TControl*>(Sender)->Tag()) - 1);
  // Marked at once, since the screen subscribes to no event for a change of the active slot.
  MarkActiveSlot(*lobby);
}

void TForm_Scenario_Settings::BTN_DifficultyClick(TObject* Sender) {
  PlayClickSound();
  const auto tag = static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag());
  // The range is checked before the cast, so that no value outside the four levels reaches the
  // lobby.
  if (TLobbyBase* lobby = TGameEngine::Lobby(); lobby && tag >= 0 && tag < 4)
    lobby->SetDifficulty(static_cast<TDifficulty>(tag));
}

void TForm_Scenario_Settings::BTN_RandomEventsClick(TObject* Sender) {
  PlayClickSound();
  if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->SetEnableRandomEvents(static_cast<TCGButton*>(Sender)->Tag() == 1);
}

void TForm_Scenario_Settings::BTN_StoryEventsClick(TObject* Sender) {
  PlayClickSound();
  if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->SetEnableStoryEvents(static_cast<TCGButton*>(Sender)->Tag() == 1);
}

void TForm_Scenario_Settings::BTN_BurstClick(TObject* Sender) {
  PlayClickSound();
  if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->SetEnableBurst(static_cast<TCGButton*>(Sender)->Tag() == 1);
}

void TForm_Scenario_Settings::BTN_ThroughAlliesClick(TObject* Sender) {
  PlayClickSound();
  const auto tag = static_cast<std::int32_t>(static_cast<TCGButton*>(Sender)->Tag());
  if (TLobbyBase* lobby = TGameEngine::Lobby(); lobby && tag >= 0 && tag < 3)
    lobby->SetThroughAlliesMoveOption(static_cast<TThroughAlliesMoveOption>(tag));
}

void TForm_Scenario_Settings::BTN_NextClick(TObject*) {
  TLobbyBase* lobby = TGameEngine::Lobby();
  if (!lobby) return;
  // Holds because AfterInitLobby shows the button to a host alone and CGFrameKeyUp asks whether it
  // is visible.
  TV_ASSERT(lobby->IsHost(), GetTextFromFile("[Form_ScenarioSettings].Message_7"));
  PlayClickSound();
  std::string refusal;
  {
    // Checked and begun under the lock; a refusal is shown only once the lock is let go, so
    // nobody waits on it meanwhile.
    TLobbyWriteLock lock(*lobby, "BTN_NextClick");
    const bool network = dynamic_cast<TNetworkLobby*>(lobby) != nullptr;
    std::vector<std::int32_t> fractions;
    std::vector<bool> ready;
    for (std::int32_t i = 0; i < lobby->PlayersCount(); ++i) {
      fractions.push_back(lobby->PlayerFraction(i));
      // Local slots always count as ready. In a network game a slot is ready when its player is
      // online, or when nobody is expected there because the fraction was beaten in the save.
      ready.push_back(!network || scenariosettings::SlotOnline(*lobby, i) || scenariosettings::SlotBeaten(*lobby, i));
    }
    // The answer is the key of a text, not the text itself; an empty one means that the game may
    // start.
    refusal = StartRefusal(network, fractions, ready, SelectableFractions(*lobby));
    if (refusal.empty()) lobby->BeginGame();
  }
  if (!refusal.empty()) ShowMessage(GetTextFromFile(refusal));
}

void TForm_Scenario_Settings::BTN_BackClick(TObject*) {
  PlayClickSound();
  // The screen does not close itself here. That is left to the closing callback, which
  // AfterInitLobby has set to AfterDisconnectLobby.
  if (TLobbyBase* lobby = TGameEngine::Lobby()) lobby->Close();
}

void TForm_Scenario_Settings::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  if (Key == VK_ESCAPE) BTN_BackClick(this);
  // The test of visibility keeps Enter from starting the game for a client.
  if (Key == VK_RETURN && BTN_Next->Visible()) BTN_NextClick(this);
}

// ---- the network chat ----

void TForm_Scenario_Settings::AddChatRow(const std::string& APlayer, const std::string& AText, bool AOwn) {
  // The old count is the index of the new row; the grid has to grow before its cells can be
  // filled.
  const std::int32_t row = clChat->RowCount();
  clChat->SetRowCount(row + 1);
  clChat->SetCells(0, row, PeerText(APlayer));
  clChat->SetCells(1, row, PeerText(AText));
  // The mark that the drawing handler set in DesignLayout reads to colour the row.
  clChat->SetRowData(row, AOwn ? 1 : 0);
}

void TForm_Scenario_Settings::OnChatMessage(std::int32_t, TPlayerMessage AMessage) {
  AddChatRow(AMessage.Player, AMessage.Text, false);
}

void TForm_Scenario_Settings::MBTN_SendClick(TObject*) {
  PlayClickSound();
  auto* network = dynamic_cast<TNetworkLobby*>(TGameEngine::Lobby());
  const std::string text = cgMessage->Text();
  // Text of blanks alone is not sent and stays in the field.
  if (!network || Trim(text).empty()) return;
  // If sending fails, the field keeps its text, so the player can try again, and no row appears in
  // the chat.
  if (!network->SendMessageTo(ChatAllPlayers, text)) return;
  std::string name;
  {
    TLobbyReadLock lock(*network);
    const std::int32_t active = network->ActivePlayerIndex();
    // Without a valid active slot the name stays empty and the row is shown without one.
    if (active >= 0 && active < network->PlayersCount()) name = network->PlayerName(active);
  }
  AddChatRow(name, CutChatMessage(text), true);
  cgMessage->SetText("");
}

// Runs at every change of the field, so text that was pasted in is limited as well as text that
// was typed.
void TForm_Scenario_Settings::cgMessageChange(TObject*) { LimitEditText(*cgMessage, MaxChatMessageSize); }

void TForm_Scenario_Settings::cgMessageKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN || !dynamic_cast<TNetworkLobby*>(TGameEngine::Lobby())) return;
  // Marks the key as handled, so that the field does not go on to process Enter itself.
  Key = 0;
  MBTN_SendClick(this);
}

// ---- the host's management ----

namespace scenariosettings {

// The network host of the running lobby and the slot a management button stands for.
TLobbyIPHost* HostOf(TObject* ASender, std::int32_t& ASlot) {
  // The slot is written even when null is returned, so callers must go by the pointer. Null comes
  // back without a lobby, in a local game and on a client.
  ASlot = static_cast<std::int32_t>(static_cast<TCGButton*>(ASender)->Tag());
  return dynamic_cast<TLobbyIPHost*>(TGameEngine::Lobby());
}

}  // namespace scenariosettings

void TForm_Scenario_Settings::MicroBTN_KickClick(TObject* Sender) {
  PlayClickSound();
  std::int32_t slot = 0;
  // Kicks at once, whereas a ban is put to the host as a question first.
  if (TLobbyIPHost* host = scenariosettings::HostOf(Sender, slot)) host->TryKickPlayer(slot, true);
}

void TForm_Scenario_Settings::cgbBanClick(TObject* Sender) {
  PlayClickSound();
  std::int32_t slot = 0;
  TLobbyIPHost* host = scenariosettings::HostOf(Sender, slot);
  if (!host) return;
  const std::string question = GetTextFromFile("[Window_Dlg].Text9") + "\r\r" + GetTextFromFile("[Window_Dlg].Text10");
  if (!Window_Dlg->ShowModal(question, "")) return;
  // The answer took a while: the lobby may have gone meanwhile.
  if (TGameEngine::Lobby() == host) host->DoBanPlayer(slot);
}

void TForm_Scenario_Settings::cgbUpClick(TObject* Sender) {
  PlayClickSound();
  std::int32_t slot = 0;
  // The first slot has no such button, so there is a slot above this one.
  if (TLobbyIPHost* host = scenariosettings::HostOf(Sender, slot)) host->PlayerUp(slot);
}

void TForm_Scenario_Settings::cgbDownClick(TObject* Sender) {
  PlayClickSound();
  std::int32_t slot = 0;
  // The eighth slot has no such button, so the slot is 6 at most.
  if (TLobbyIPHost* host = scenariosettings::HostOf(Sender, slot)) host->PlayerDown(slot);
}

void TForm_Scenario_Settings::BTN_ServerInfoClick(TObject*) {
  PlayClickSound();
  auto* host = dynamic_cast<TLobbyIPHost*>(TGameEngine::Lobby());
  if (!host) return;
  Window_ServerInfo->Inicialization(host->FullConnectionsList());
  Window_ServerInfo->ShowModal(false);
}

// ---- closing ----

void TForm_Scenario_Settings::BeforeInitClosingLobby(TLobbyBase* ALobby) {
  // Taken off first, so that dropping the lobby below cannot lead back into this callback.
  ALobby->SetOnClosingLobby(nullptr);
  // Another lobby may have taken its place already; that one must not be dropped on behalf of the
  // old one.
  if (TGameEngine::Lobby() != ALobby) return;
  // A client's lobby has no use once its connection is closed and leaves the engine; ALobby must
  // not be used after that.
  if (!ALobby->IsHost())
    TGameEngine::SetLobby(nullptr);
  else  // kept for the next choice, which starts from nothing of a save set up here
    ALobby->GiveUpSave();
}

void TForm_Scenario_Settings::AfterDisconnectLobby(TLobbyBase* ALobby) {
  fMain->UpdateDiscordStatus();
  // No loading screen may be open, in which case there is no procedure to call.
  if (const TGlobal::TProc close = TGlobal::CloseLoadingScreen()) close();
  // Must come before the lobby is given up: OnClosing takes back the subscriptions only while the
  // engine still holds FLobby. The test is needed because a failed start in ShowForm arrives here
  // before the dialog was opened.
  if (fMain->CurrentDialogIs(this)) Close();
  BeforeInitClosingLobby(ALobby);
}

void TForm_Scenario_Settings::OnClosing() {
  TThread::RemoveQueuedEvents(this);
  // FLobby is compared before it is used: if the engine has let go of that lobby, the pointer may
  // lead nowhere and must not be followed.
  if (FLobby && TGameEngine::Lobby() == FLobby) {
    FLobby->SetOnInitLobby(nullptr);
    FLobby->SetOnClosingLobby(nullptr);
    UnsubscribeSettings(*FLobby);
  }
  // From here on OnMainThread drops any call still to come, until ShowForm sets a lobby again.
  FLobby = nullptr;
  FActiveFractions.clear();
}

TForm_Scenario_Settings* CreateScenarioSettings(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_Scenario_Settings, "Form_Scenario_Settings");
}
