/*
 * Runs the diplomacy screen in two modes: a live one, where the active player acts on another
 * fraction, and one that shows a diplomatic event and may take an answer to it. The live mode
 * needs Inicialization first and InicializationDynamicDependenceObj after it; its buttons build an
 * event, submit it and redraw the screen. The event mode swaps the panel of offers for the message
 * panel. FOffer and FRequestMoney point to the event to be answered, and at most one of them is
 * set. The status lists stay empty until InicializeFractions has built their icons for the running
 * game.
 */
#include "UnitsForm/Diplomacy/Diplomacy.h"

#include <algorithm>
#include <utility>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ZoneData.h"
#include "SharedGame/ScenarioConstants.h"
#include "UnitsForm/Diplomacy/DiplomacyMoney.h"
#include "UnitsForm/Diplomacy/DiplomacyShown.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsForm/Zone/ZoneLinks.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/PictureBuilders.h"
#include "UnitsWindow/World/WorldForm.h"
#include "audio/MediaPlayer.h"
#include "core/Format.h"

TForm_Diplomacy* Form_Diplomacy = nullptr;

namespace diplomacy {

using enum TDiplomacyStatus;

// An "always" status counts as its plain one in the lists.
TDiplomacyStatus Plain(TDiplomacyStatus AStatus) {
  // Used only to choose the list; the icon itself is still drawn from the full status.
  switch (AStatus) {
    case dsAlwaysWar: return dsWar;
    case dsAlwaysNeutral: return dsNeutral;
    case dsAlwaysAlly: return dsAlly;
    default: return AStatus;
  }
}

// The status the two sides are taken to have before the offer is accepted: an alliance is offered
// from neutrality, neutrality from war.
TDiplomacyStatus OneBelow(TDiplomacyStatus AOffered) { return AOffered == dsAlly ? dsNeutral : dsWar; }

// The offered status of an offer or its answer; "[Form_Diplomacy].Exception_1" for another one.
TDiplomacyStatus CheckedOffer(TDiplomacyStatus AStatus) {
  // The callers choose texts with a two-way test on dsNeutral, so another status would silently be
  // shown as an alliance; it is stopped here.
  if (AStatus != dsNeutral && AStatus != dsAlly)
    throw Exception(KeyWith("[Form_Diplomacy].Exception_1", {Ord(AStatus)}));
  return AStatus;
}

void PlayVoice(const std::string& AVoice) {
  // An empty voice name means there is nothing to say, and the player object may be missing.
  if (MediaPlayer && !AVoice.empty()) MediaPlayer->PlayVoice(AVoice, ":active:\\");
}

void StopVoice() {
  if (MediaPlayer) MediaPlayer->StopVoice();
}

// The ideology an event kept, else the fraction's present one.
const TIdeologyInfo* IdeologyOf(const TIdeologyInfo* AKept, const TFractionData& AFraction) {
  // The kept ideology comes first, so an old event still speaks in the words of its own time after
  // the fraction has changed. The result can be null, and callers then leave the message alone.
  return AKept ? AKept : AFraction.Ideology();
}

// AStatuses with the entry on AFraction set to AStatus.
std::vector<TFractionDiplomacyStatus> WithStatus(std::vector<TFractionDiplomacyStatus> AStatuses,
                                                 std::int32_t AFraction, TDiplomacyStatus AStatus) {
  // Works on its own copy, so the event's stored list is untouched. A fraction that is not in the
  // list is not added.
  for (TFractionDiplomacyStatus& entry : AStatuses)
    if (entry.OtherFraction == AFraction) entry.Status = AStatus;
  return AStatuses;
}

// The status arrays of a shown event's two sides: its addressee sees the statuses it met on
// arrival; anybody else, and an addressee it never reached (read from the log before his turn),
// those of its own moment.
template <class TEvent>
std::pair<const TDiplomacyStatuses&, const TDiplomacyStatuses&> SidesOf(const TEvent& AEvent) {
  TLobbyBase* lobby = FractionLobby();
  // An empty arrival list is the sign that the event never reached its addressee.
  const bool arrived = lobby && lobby->GetActivePlayerFraction() == AEvent.OtherFraction()->FractionIndex() &&
                       !AEvent.ArrivalOtherStatuses().empty();
  // The pair holds references, not copies, so the event must outlive the use of the result.
  if (arrived) return {AEvent.ArrivalOfferStatuses(), AEvent.ArrivalOtherStatuses()};
  return {AEvent.OfferStatuses(), AEvent.OtherStatuses()};
}

}  // namespace diplomacy

std::string DiplomacyStatusKey(TDiplomacyStatus AStatus) {
  using enum TDiplomacyStatus;
  switch (AStatus) {
    case dsWar: return "[Form_Diplomacy].FT_3";
    case dsNeutral: return "[Form_Diplomacy].FT_1";
    case dsAlly: return "[Form_Diplomacy].FT_2";
    case dsAlwaysWar: return "[Form_Diplomacy].FT_4";
    case dsAlwaysAlly: return "[Form_Diplomacy].FT_5";
    // Takes dsAlwaysNeutral and also dsSelf, the value the money events fall back on when a list
    // has no entry for the other side.
    default: return "[Form_Diplomacy].FT_6";
  }
}

// War leads to an alliance only by way of neutrality: at war just the neutral offer shows, at
// neutrality both war and alliance. The "always" statuses and dsSelf get no button, since this
// screen cannot change them.
TDiplomacyStatusButtons DiplomacyStatusButtons(TDiplomacyStatus AStatus) {
  switch (AStatus) {
    case TDiplomacyStatus::dsWar: return {.Neutral = true};
    case TDiplomacyStatus::dsNeutral: return {.War = true, .Alliance = true};
    case TDiplomacyStatus::dsAlly: return {.BreakAlliance = true};
    default: return {};
  }
}

// Reads the history from its newest event back to the creator's own start of turn, or to the first
// event of the day if there is none. The requests therefore come out newest first.
TDiplomacySent DiplomacySentThisTurn(TGameHistoryLog& AHistory, std::int32_t ADay, const TFractionData* ACreator,
                                     const TFractionData* AOther) {
  TDiplomacySent sent;
  const std::int32_t first = AHistory.GetFirstEventOfDay(ADay);
  // Say the creator's turn starts at event 10, it sends an offer at 11 and another fraction starts
  // its turn at 12. The loop sees 12, finds the offer at 11 and stops at 10, so an offer at 7 is
  // not found.
  for (std::int32_t i = AHistory.GetCount() - 1; i >= first; --i) {
    TBaseEvent* event = AHistory.GetEvent(i);
    if (const auto* offer = dynamic_cast<const TDiplomacyOfferBase*>(event))
      if (offer->EventCreator() == ACreator && offer->OtherFraction() == AOther) sent.Offer = true;
    if (const auto* request = dynamic_cast<const TDiplomacyRequestMoneyBase*>(event))
      if (request->EventCreator() == ACreator && request->OtherFraction() == AOther)
        sent.Requests.push_back(request->Money());
    // What went out in an earlier turn of the same day does not count.
    if (const auto* start = dynamic_cast<const TFractionStartDayBase*>(event); start && start->Fraction() == ACreator)
      break;
  }
  return sent;
}

// Under fog of war a foreign list shrinks to its entry on the active fraction. If it holds entries
// on 0, 1 and 2 and fraction 1 is active, only the entry on 1 remains.
std::vector<TFractionDiplomacyStatus> VisibleDiplomacyStatuses(const std::vector<TFractionDiplomacyStatus>& AStatuses,
                                                              bool AUnrestricted, bool AFogOfWar,
                                                              std::int32_t AActiveFraction) {
  if (AUnrestricted || !AFogOfWar) return AStatuses;
  std::vector<TFractionDiplomacyStatus> result;
  for (const TFractionDiplomacyStatus& entry : AStatuses)
    if (entry.OtherFraction == AActiveFraction) result.push_back(entry);
  return result;
}

TForm_Diplomacy::~TForm_Diplomacy() {
  // Clears the global only if it still points here, so destroying another instance does not cut
  // off the registered screen.
  if (Form_Diplomacy == this) Form_Diplomacy = nullptr;
}

// Creates the controls once and wires their handlers. Texts, pictures and visibility come later,
// from InicializationStatic and the fillers.
void TForm_Diplomacy::DesignLayout() {
  auto stack = [this](const std::string& AName, const TRect& ABounds) {
    auto* result = Design<TCGStackPanel>(AName, this);
    result->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    return result;
  };
  L_Text1 = DesignLabel("L_Text1", "fMain.fg14", Bounds(240, 58, 396, 26), taRightJustify, clSilver, false);
  L_Status = DesignLabel("L_Status", "fMain.fg14", Bounds(644, 58, 396, 26), taLeftJustify, clWhite, false);
  // Both halves are built by the same code with one set of offsets; only the left edge differs, 30
  // for the player's side and 660 for the other.
  for (const bool your : {true, false}) {
    const std::int32_t x = your ? 30 : 660;
    const std::string side = your ? "Your" : "Other";
    TCGLabel* name = DesignLabel("L_Group_" + side, "fMain.fgMain", Bounds(x, 94, 590, 30), taLeftJustify,
                                 clWhite, false);
    TCGImage* face = DesignImage("Img_Face_Leader_" + side, Bounds(x, 130, 180, 180));
    TCGImage* logo = DesignImage("Img_Logo_Group_" + side, Bounds(x + 190, 130, 90, 90));
    TCGLabel* enemy = DesignLabel("L_" + side + "_Enemy", "fMain.fg14", Bounds(x + 290, 130, 300, 24), taLeftJustify,
                                  clSilver, false);
    TCGStackPanel* enemies = stack("sp" + side + "Enemy", Bounds(x + 290, 156, 300, 62));
    TCGLabel* ally = DesignLabel("L_" + side + "_Alliance", "fMain.fg14", Bounds(x + 290, 224, 300, 24),
                                 taLeftJustify, clSilver, false);
    TCGStackPanel* allies = stack("sp" + side + "Alliance", Bounds(x + 290, 250, 300, 62));
    (your ? L_Group_Your : L_Group_Other) = name;
    (your ? Img_Face_Leader_Your : Img_Face_Leader_Other) = face;
    (your ? Img_Logo_Group_Your : Img_Logo_Group_Other) = logo;
    (your ? L_Your_Enemy : L_Other_Enemy) = enemy;
    (your ? spYourEnemy : spOtherEnemy) = enemies;
    (your ? L_Your_Alliance : L_Other_Alliance) = ally;
    (your ? spYourAlliance : spOtherAlliance) = allies;
  }
  L_Hint = DesignLabel("L_Hint", "fMain.fg14", Bounds(30, 318, 1220, 26), taCenter, clWhite, false);
  // The offer controls are children of this panel: their coordinates count from its corner, and
  // hiding it hides them all.
  cgpOffer = Design<TCGPanel>("cgpOffer", this);
  cgpOffer->SetBounds(30, 348, 1220, 120);
  L_Text2 = DesignLabel("L_Text2", "fMain.fg14", Bounds(0, 0, 560, 26), taRightJustify, clSilver, false, cgpOffer);
  Resources_Comands = DesignImage("Resources_Comands", Bounds(570, 0, 26, 26), cgpOffer);
  L_Count = DesignLabel("L_Count", "fMain.fg14", Bounds(602, 0, 100, 26), taLeftJustify, clWhite, false, cgpOffer);
  L_Text3 = DesignLabel("L_Text3", "fMain.fg14", Bounds(0, 30, 1220, 26), taCenter, clSilver, false, cgpOffer);
  // Pairs each button field's address with its name, so that the loop below can store the created
  // button in the right field.
  const std::pair<TCGButton**, const char*> buttons[] = {
      {&BTN_Send_War, "BTN_Send_War"},         {&BTN_Send_Neutral, "BTN_Send_Neutral"},
      {&BTN_Send_Alliance, "BTN_Send_Alliance"}, {&BTN_Break_Alliace, "BTN_Break_Alliace"},
      {&BTN_Send_Money, "BTN_Send_Money"},     {&BTN_Request_Money, "BTN_Request_Money"}};
  // Six offers to a row: the text font keeps each caption on one line in every bundled language.
  for (std::int32_t i = 0; i < 6; ++i) {
    *buttons[i].first = DesignButton(buttons[i].second, Bounds(i * 205, 62, 195, 50), cgpOffer);
    (*buttons[i].first)->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fg14"));
    (*buttons[i].first)->SetAutoHint(L_Hint);
  }
  BTN_Send_War->OnClick = Handler(&TForm_Diplomacy::BTN_Send_WarClick);
  BTN_Send_Neutral->OnClick = Handler(&TForm_Diplomacy::BTN_Send_NeutralClick);
  BTN_Send_Alliance->OnClick = Handler(&TForm_Diplomacy::BTN_Send_AllianceClick);
  BTN_Break_Alliace->OnClick = Handler(&TForm_Diplomacy::BTN_Break_AlliaceClick);
  BTN_Send_Money->OnClick = Handler(&TForm_Diplomacy::BTN_Send_MoneyClick);
  BTN_Request_Money->OnClick = Handler(&TForm_Diplomacy::BTN_Request_MoneyClick);
  cgpMessage = Design<TCGPanel>("cgpMessage", this);
  // Inside the message box the background draws, above the buttons' bar: two lines of words.
  cgpMessage->SetBounds(30, 472, 1220, 136);
  L_Text4 = DesignLabel("L_Text4", "fMain.fg14", Bounds(0, 0, 1220, 24), taCenter, clSilver, false, cgpMessage);
  L_Message = DesignLabel("L_Message", "fMain.fg14", Bounds(100, 26, 1020, 50), taCenter, clWhite, true, cgpMessage);
  BTN_Reject = DesignButton("BTN_Reject", Bounds(400, 80, 200, 50), cgpMessage);
  BTN_Reject->OnClick = Handler(&TForm_Diplomacy::BTN_RejectClick);
  BTN_Accept = DesignButton("BTN_Accept", Bounds(620, 80, 200, 50), cgpMessage);
  BTN_Accept->OnClick = Handler(&TForm_Diplomacy::BTN_AcceptClick);
  OnKeyUp = Handler(&TForm_Diplomacy::CGFrameKeyUp);
}

// Must run for each new game, because an icon's place in its list is the index of its fraction.
void TForm_Diplomacy::InicializeFractions() {
  const TGameData* game = TGameEngine::Game();
  // LoadStatuses relies on this order: the player's lists are 0 and 1, the other side's 2 and 3,
  // with enemies at the even places and allies at the odd ones.
  TCGStackPanel* panels[] = {spYourEnemy, spYourAlliance, spOtherEnemy, spOtherAlliance};
  for (std::size_t p = 0; p < 4; ++p) {
    TCGStackPanel& panel = *panels[p];
    // The list is emptied before the panel's components are cleared, so it keeps no pointer to an
    // icon that is gone.
    FStatusIcons[p].clear();
    // Holds back the panel's alignment while its icons are replaced.
    TAlignSuspension suspended(panel);
    ClearComponents(panel);
    if (!game) continue;
    for (std::int32_t i = 0; i < game->GetFractionsCount(); ++i) {
      auto icon = std::make_unique<TCGImage>(&panel);
      // The left edge carries the fraction's index; LoadStatuses sets it again whenever it shows
      // the icon.
      icon->SetBounds(i, 0, 25, 25);
      icon->Margins().SetBounds(0, 0, 6, 6);
      icon->SetAlignWithMargins(true);
      icon->SetHint(FractionName(game->GetFractionData(i)));
      icon->SetAutoHint(L_Hint);
      icon->SetProportional(true);
      icon->SetStretch(true);
      // There is an icon for each fraction in each list, and all start hidden until LoadStatuses
      // shows those that apply.
      icon->SetVisible(false);
      icon->SetParent(&panel);
      // The panel given to the constructor owns the icon; FStatusIcons only borrows it.
      FStatusIcons[p].push_back(icon.release());
    }
  }
}

void TForm_Diplomacy::Inicialization() { InicializationStatic(); }

// Puts the screen back into its live state whatever it showed before, so it has to come before the
// filler and not after it.
void TForm_Diplomacy::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Diplomacy-Fon", "[Form_Diplomacy].TitleText");
  L_Text1->SetCaption(GetTextFromFile("[Form_Diplomacy].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Form_Diplomacy].Text2"));
  L_Text3->SetCaption(GetTextFromFile("[Form_Diplomacy].Text3"));
  L_Text4->SetCaption(GetTextFromFile("[Form_Diplomacy].Text4"));
  for (TCGLabel* label : {L_Your_Enemy, L_Other_Enemy}) label->SetCaption(GetTextFromFile("[Form_Diplomacy].Text5"));
  for (TCGLabel* label : {L_Your_Alliance, L_Other_Alliance})
    label->SetCaption(GetTextFromFile("[Form_Diplomacy].Text6"));
  const std::pair<TCGButton*, const char*> buttons[] = {
      {BTN_Send_Alliance, "BTN_Send_Alliance"}, {BTN_Send_Neutral, "BTN_Send_Neutral"},
      {BTN_Send_War, "BTN_Send_War"},           {BTN_Break_Alliace, "BTN_Break_Alliace"},
      {BTN_Send_Money, "BTN_Send_Money"},       {BTN_Request_Money, "BTN_Request_Money"}};
  for (const auto& [button, name] : buttons) {
    StandardButtonPictures(*button);
    // The name serves both keys: BTN_Send_War gives "[Buttons].BTN_Send_War.Text" here and
    // "[Form_Diplomacy].BTN_Send_War.Hint" for the hint.
    button->SetCaption(GetTextFromFile(std::string("[Buttons].") + name + ".Text"));
    button->SetHint(GetTextFromFile(std::string("[Form_Diplomacy].") + name + ".Hint"));
  }
  for (const auto& [button, key] : {std::pair{BTN_Accept, "[Buttons].BTN_Accept.Text"},
                                    std::pair{BTN_Reject, "[Buttons].BTN_Reject.Text"}}) {
    StandardButtonPictures(*button);
    button->SetCaption(GetTextFromFile(key));
  }
  ShowResourcePicture(*Resources_Comands, "Comands");
  // The action's cost comes from the scenario constants, which are read only when a game is
  // running.
  if (TGameEngine::Game()) TCGLabelHelper::SetValue(*L_Count, Constants().DiplomacyActionCost());
  L_Message->SetCaption("");
  cgpOffer->SetVisible(true);
  cgpMessage->SetVisible(false);
  L_Text4->SetVisible(true);
  BTN_Accept->SetVisible(false);
  BTN_Reject->SetVisible(false);
  BTN_Back->SetVisible(true);
  // With both pointers null, the handlers of Accept and Reject do nothing until a filler sets one
  // of them.
  FOffer = nullptr;
  FRequestMoney = nullptr;
}

void TForm_Diplomacy::FillSide(TSide ASide, const TFractionData& AFraction) {
  const bool your = ASide == TSide::sdYour;
  (your ? L_Group_Your : L_Group_Other)->SetCaption(FractionName(&AFraction));
  ShowPortrait(*(your ? Img_Face_Leader_Your : Img_Face_Leader_Other),
               AFraction.Leader() ? AFraction.Leader()->Image() : std::string());
  const std::string icon = AFraction.Icon();
  (your ? Img_Logo_Group_Your : Img_Logo_Group_Other)
      ->SetPicture(icon.empty() ? nullptr : GetTexture(icon, {}, ":active:\\").Get());
  // This tag is the screen's memory of whom it deals with: OtherFraction reads it back when a
  // button is pressed.
  if (!your) L_Group_Other->SetTag(AFraction.FractionIndex());
}

// Shows one side's enemies and allies. From the entries 1 dsAlwaysWar, 2 dsNeutral and 3 dsAlly,
// icon 1 appears among the enemies and icon 3 among the allies; a neutral fraction appears in
// neither list.
void TForm_Diplomacy::LoadStatuses(const std::vector<TFractionDiplomacyStatus>& AStatuses, bool AUnrestricted,
                                   TSide ASide) {
  const TGameData* game = TGameEngine::Game();
  TLobbyBase* lobby = FractionLobby();
  if (!game || !lobby) return;
  // The debug setting lifts the fog, so both sides' lists are then shown in full.
  const bool fog = !GetDebugStatus() && Constants().FogOfWar();
  const std::vector<TFractionDiplomacyStatus> entries =
      VisibleDiplomacyStatuses(AStatuses, AUnrestricted, fog, lobby->GetActivePlayerFraction());
  const std::size_t first = ASide == TSide::sdYour ? 0 : 2;
  for (std::size_t p = first; p < first + 2; ++p) {
    const TDiplomacyStatus shown = p % 2 == 0 ? TDiplomacyStatus::dsWar : TDiplomacyStatus::dsAlly;
    // Everything is hidden first, so a fraction whose status has changed disappears from its
    // former list.
    for (TCGImage* icon : FStatusIcons[p]) icon->SetVisible(false);
    for (const TFractionDiplomacyStatus& entry : entries) {
      // The index comes from the status data, so it is checked against both the icons built and
      // the fractions of the running game before it is used.
      if (diplomacy::Plain(entry.Status) != shown || entry.OtherFraction < 0 ||
          static_cast<std::size_t>(entry.OtherFraction) >= FStatusIcons[p].size() ||
          entry.OtherFraction >= game->GetFractionsCount())
        continue;
      TCGImage* icon = FStatusIcons[p][static_cast<std::size_t>(entry.OtherFraction)];
      icon->SetLeft(entry.OtherFraction);
      // Drawn from the entry's own status and not the plain one, so the picture builder can tell
      // an "always" status apart.
      icon->SetPicture(
          GenerateFractionIconWithStatus(game->GetFractionData(entry.OtherFraction)->MiniIcon(), entry.Status).Get());
      icon->SetVisible(true);
    }
  }
}

// Gives null when the tag does not name a fraction of the running game; PairEvent and the money
// buttons then do nothing.
TFractionData* TForm_Diplomacy::OtherFraction() const {
  const TGameData* game = TGameEngine::Game();
  const auto index = static_cast<std::int32_t>(L_Group_Other->Tag());
  if (!game || index < 0 || index >= game->GetFractionsCount()) return nullptr;
  return game->GetFractionData(index);
}

// Sets the action buttons from the status and from what the player already sent this turn. It
// takes the lobby's read lock itself, and its callers release theirs first.
void TForm_Diplomacy::ChangeInterfaceForDiplomacyForm(const TFractionData& AOther, TDiplomacyStatus AStatus) {
  using enum TDiplomacyStatus;
  L_Status->SetCaption(GetTextFromFile(DiplomacyStatusKey(AStatus)));
  BTN_Send_Money->SetVisible(AOther.Info().CanGiveDiplomacyMoney());
  // Money can be asked for only from an ally, plain or "always", and only if the fraction allows
  // it; giving depends on the fraction alone.
  BTN_Request_Money->SetVisible((AStatus == dsAlly || AStatus == dsAlwaysAlly) && AOther.Info().CanOrderDiplomacyMoney());
  TLobbyBase* lobby = FractionLobby();
  TGameHistoryLog* history = TGameEngine::Events();
  TDiplomacySent sent;
  // Without a lobby or a history nothing counts as sent, and the buttons follow the status alone.
  if (lobby && history) {
    TLobbyReadLock lock(*lobby);
    sent = DiplomacySentThisTurn(*history, GameCurrentDay(), lobby->GetActivePlayer(), &AOther);
  }
  // What went out says so, with no caption of an answer over it.
  const auto say = [this](const std::string& AText) {
    L_Message->SetCaption(AText);
    L_Text4->SetVisible(false);
    cgpOffer->SetVisible(true);
    cgpMessage->SetVisible(true);
  };
  if (sent.Offer) {
    // One offer a turn: the buttons that change the status go, while the money buttons stay as set
    // above. The early return also keeps the offer's message from being replaced by one on
    // requests.
    for (TCGButton* button : {BTN_Send_War, BTN_Send_Neutral, BTN_Send_Alliance, BTN_Break_Alliace})
      button->SetVisible(false);
    say(GetTextFromFile("[Form_Diplomacy].FT_0"));
    return;
  }
  // Money may be asked for again: each request is answered on its own.
  if (sent.Requests.size() == 1) say(KeyWith("[Form_Diplomacy].RequestSent", {sent.Requests.front()}));
  if (sent.Requests.size() > 1) {
    // The sum is kept in 64 bits, so several large requests cannot overflow it. Requests of 100
    // and 250 are reported as 2 requests and 350 in all.
    std::int64_t total = 0;
    for (const std::int32_t money : sent.Requests) total += money;
    say(KeyWith("[Form_Diplomacy].RequestsSent", {static_cast<std::int64_t>(sent.Requests.size()), total}));
  }
  const TDiplomacyStatusButtons shown = DiplomacyStatusButtons(AStatus);
  BTN_Send_War->SetVisible(shown.War);
  BTN_Send_Neutral->SetVisible(shown.Neutral);
  BTN_Send_Alliance->SetVisible(shown.Alliance);
  BTN_Break_Alliace->SetVisible(shown.BreakAlliance);
}

// Fills the live screen for the active player and AOtherFraction. It expects InicializationStatic
// to have reset the panels already.
void TForm_Diplomacy::InicializationDynamicDependenceObj(const TFractionData* AOtherFraction) {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !AOtherFraction) return;
  TDiplomacyStatus status;
  // The lists are copied under the lock, so they can be drawn after it is released.
  std::vector<TFractionDiplomacyStatus> own, others;
  {
    TLobbyReadLock lock(*lobby);
    const TFractionData* active = lobby->GetActivePlayer();
    if (!active) return;
    FillSide(TSide::sdYour, *active);
    FillSide(TSide::sdOther, *AOtherFraction);
    status = active->GetDiplomaticStatus(*AOtherFraction);
    own = active->GetAllDiplomaticStatuses();
    others = AOtherFraction->GetAllDiplomaticStatuses();
  }
  // Called outside the block above, since it takes the read lock itself.
  ChangeInterfaceForDiplomacyForm(*AOtherFraction, status);
  // The player sees his own relations in full; the other side's list goes through the fog of war.
  LoadStatuses(own, true, TSide::sdYour);
  LoadStatuses(others, false, TSide::sdOther);
  BTN_Back->SetVisible(true);
}

// The event's creator stands on the left, its other fraction on the right. The left side is
// therefore not necessarily the player's, despite the name sdYour.
void TForm_Diplomacy::FillEventSides(const TFractionData& ALeft,
                                     const std::vector<TFractionDiplomacyStatus>& ALeftStatuses,
                                     const TFractionData& ARight,
                                     const std::vector<TFractionDiplomacyStatus>& ARightStatuses) {
  TLobbyBase* lobby = FractionLobby();
  // Without a lobby the index is -1, which matches neither fraction, so both lists are treated as
  // foreign.
  const std::int32_t active = lobby ? lobby->GetActivePlayerFraction() : -1;
  FillSide(TSide::sdYour, ALeft);
  FillSide(TSide::sdOther, ARight);
  // Whichever side is the active player's is shown in full, and the fog applies to the other.
  LoadStatuses(ALeftStatuses, ALeft.FractionIndex() == active, TSide::sdYour);
  LoadStatuses(ARightStatuses, ARight.FractionIndex() == active, TSide::sdOther);
  // The offers are hidden and the message shown; CGFrameKeyUp recognises the event mode by this
  // panel being hidden.
  cgpOffer->SetVisible(false);
  cgpMessage->SetVisible(true);
}

// The two answers and Back take turns: Back is hidden while an answer is awaited and returns once
// there is none to give.
void TForm_Diplomacy::SetAnswerButtons(bool AAnswer) {
  BTN_Accept->SetVisible(AAnswer);
  BTN_Reject->SetVisible(AAnswer);
  BTN_Back->SetVisible(!AAnswer);
}

// Shows an offer to its addressee, who may answer it, or to somebody who only reads it.
void TForm_Diplomacy::InicializationDynamicDoOffer(TDiplomacyOffer& AEvent) {
  // Checked before anything is changed, so a wrong status throws with the screen and its pointers
  // as they were.
  const TDiplomacyStatus offered = diplomacy::CheckedOffer(AEvent.TypeDiplomacyOffer());
  FRequestMoney = nullptr;
  // The screen does not own the event; it must stay alive for as long as Accept or Reject can be
  // pressed.
  FOffer = &AEvent;
  TLobbyBase* lobby = FractionLobby();
  const TFractionData& creator = *AEvent.EventCreator();
  const TFractionData& addressee = *AEvent.OtherFraction();
  const bool isAddressee = lobby && lobby->GetActivePlayerFraction() == addressee.FractionIndex();
  L_Status->SetCaption(GetTextFromFile(DiplomacyStatusKey(diplomacy::OneBelow(offered))));
  const auto [left, right] = diplomacy::SidesOf(AEvent);
  FillEventSides(creator, left, addressee, right);
  L_Text4->SetVisible(false);
  L_Form->SetCaption(GetTextFromFile(offered == TDiplomacyStatus::dsNeutral ? "[Window_Dialog].FT_9"
                                                                            : "[Window_Dialog].FT_10"));
  if (const TIdeologyInfo* ideology = diplomacy::IdeologyOf(AEvent.Ideology(), creator))
    L_Message->SetCaption(creator.Info().DiplomaticAction(*ideology, offered));
  // Only an offer without a reply can be answered, by its addressee, on his turn, and not by its
  // own creator. The lobby may be used here because isAddressee is true only when there is one.
  const bool answerable = !AEvent.Reply() && isAddressee && lobby->GetActivePlayer() != &creator &&
                          lobby->IsPlayerTurn(addressee.FractionIndex());
  SetAnswerButtons(answerable);
  if (!answerable) {
    const bool accepted = AEvent.Reply() && AEvent.Reply()->IsApply();
    // An alliance that was accepted reads as allied; one that was refused or is still open reads
    // as neutral, the step below it.
    L_Status->SetCaption(GetTextFromFile(DiplomacyStatusKey(accepted ? offered : diplomacy::OneBelow(offered))));
  }
}

// Shows a request for money, which changes no status: the status line gives the relation the
// creator's list had with the addressee.
void TForm_Diplomacy::InicializationDynamicDoRequestMoney(TDiplomacyRequestMoney& AEvent) {
  FOffer = nullptr;
  FRequestMoney = &AEvent;
  TLobbyBase* lobby = FractionLobby();
  const TFractionData& creator = *AEvent.EventCreator();
  const TFractionData& addressee = *AEvent.OtherFraction();
  const bool isAddressee = lobby && lobby->GetActivePlayerFraction() == addressee.FractionIndex();
  const auto [left, right] = diplomacy::SidesOf(AEvent);
  FillEventSides(creator, left, addressee, right);
  // Stays dsSelf if the creator's list has no entry on the addressee.
  TDiplomacyStatus status = TDiplomacyStatus::dsSelf;
  for (const TFractionDiplomacyStatus& entry : left)
    if (entry.OtherFraction == addressee.FractionIndex()) status = entry.Status;
  L_Status->SetCaption(GetTextFromFile(DiplomacyStatusKey(status)));
  L_Text4->SetVisible(false);
  L_Form->SetCaption(GetTextFromFile("[Window_Dialog].FT_12"));
  if (const TIdeologyInfo* ideology = diplomacy::IdeologyOf(AEvent.Ideology(), creator))
    L_Message->SetCaption(creator.Info().DiplomaticAction(*ideology, TDiplomaticAction::daMoney) + " " +
                          std::to_string(AEvent.Money()));
  // The same conditions as for an offer: no reply yet, the addressee looking, on his turn.
  SetAnswerButtons(!AEvent.Reply() && isAddressee && lobby->GetActivePlayer() != &creator &&
                   lobby->IsPlayerTurn(addressee.FractionIndex()));
}

// Here the event's creator is the one who answered, and the other fraction the one who had made
// the offer. The statuses come from the reply itself, not through SidesOf.
void TForm_Diplomacy::InicializationDynamicDoReply(TDiplomacyReply& AEvent) {
  const TDiplomacyStatus offered = diplomacy::CheckedOffer(AEvent.Offer());
  const TFractionData& creator = *AEvent.EventCreator();
  FillEventSides(creator, AEvent.SenderStatuses(), *AEvent.OtherFraction(), AEvent.OtherStatuses());
  ShowSpeaker(creator);
  const TDiplomaticRequest request =
      offered == TDiplomacyStatus::dsNeutral ? TDiplomaticRequest::drNeutral : TDiplomaticRequest::drAlliance;
  if (const TIdeologyInfo* ideology = diplomacy::IdeologyOf(AEvent.Ideology(), creator))
    L_Message->SetCaption(creator.Info().DiplomaticRequestAnswers(*ideology, request, AEvent.IsApply()));
  // A reply is only read, so Back is the one button left.
  SetAnswerButtons(false);
  // Accepted neutrality reads as neutral; refused, it reads as war, the step below.
  L_Status->SetCaption(
      GetTextFromFile(DiplomacyStatusKey(AEvent.IsApply() ? offered : diplomacy::OneBelow(offered))));
}

void TForm_Diplomacy::InicializationDynamicDoReplyMoney(TDiplomacyReplyMoney& AEvent) {
  const TFractionData& creator = *AEvent.EventCreator();
  const TFractionData& asking = *AEvent.OtherFraction();
  FillEventSides(creator, AEvent.SenderStatuses(), asking, AEvent.OtherStatuses());
  ShowSpeaker(creator);
  // Each answer names the request it answers: two requests' answers in a row read as two.
  L_Form->SetCaption(KeyWith("[Form_Diplomacy].RequestAnswered", {AEvent.Money()}));
  if (const TIdeologyInfo* ideology = diplomacy::IdeologyOf(AEvent.Ideology(), creator))
    L_Message->SetCaption(
        creator.Info().DiplomaticRequestAnswers(*ideology, TDiplomaticRequest::drMoney, AEvent.IsApply()));
  SetAnswerButtons(false);
  // The relation is looked up in the answering side's list, with dsSelf if the asking fraction is
  // not in it.
  TDiplomacyStatus status = TDiplomacyStatus::dsSelf;
  for (const TFractionDiplomacyStatus& entry : AEvent.SenderStatuses())
    if (entry.OtherFraction == asking.FractionIndex()) status = entry.Status;
  L_Status->SetCaption(GetTextFromFile(DiplomacyStatusKey(status)));
}

// Shows a one-sided step down, either a declared war or a broken alliance. It takes effect without
// consent, so there are no answer buttons.
void TForm_Diplomacy::InicializationDynamicDoDiplomacyDowngrade(TDiplomacyDowngrade& AEvent) {
  const TDiplomacyStatus level = AEvent.DiplomacyLevel();
  // The allowed values differ from those of an offer: nobody can be brought down to dsAlly, and
  // war is valid here.
  if (level != TDiplomacyStatus::dsWar && level != TDiplomacyStatus::dsNeutral)
    throw Exception(KeyWith("[Form_Diplomacy].Exception_1", {Ord(level)}));
  const TFractionData& creator = *AEvent.EventCreator();
  const TFractionData& other = *AEvent.OtherFraction();
  // Its addressee sees the statuses it met on arrival, as the offers shown beside it.
  const auto [left, right] = diplomacy::SidesOf(AEvent);
  FillEventSides(creator, left, other, right);
  ShowSpeaker(creator);
  const bool war = level == TDiplomacyStatus::dsWar;
  L_Form->SetCaption(GetTextFromFile(war ? "[Window_Dialog].FT_8" : "[Window_Dialog].FT_11"));
  if (const TIdeologyInfo* ideology = diplomacy::IdeologyOf(AEvent.Ideology(), creator))
    L_Message->SetCaption(
        creator.Info().DiplomaticAction(*ideology, war ? TDiplomaticAction::daWar : TDiplomaticAction::daBreakAlliance));
  SetAnswerButtons(false);
  // The new level is shown as it is, since no answer can change it.
  L_Status->SetCaption(GetTextFromFile(DiplomacyStatusKey(level)));
}

// The voice starts before the window opens and is stopped when ShowModal returns, so it does not
// run on after the event.
void TForm_Diplomacy::ShowEventModal(const std::string& AVoice) {
  diplomacy::PlayVoice(AVoice);
  ShowModal(true);
  diplomacy::StopVoice();
}

namespace diplomacy {

// A two-fraction event of class T from the active player to the screen's other fraction; null
// when the interface may not act.
template <class T>
std::unique_ptr<T> PairEvent(TFractionData* AOther) {
  TLobbyBase* lobby = FractionLobby();
  // A read-only lobby yields no event, so the buttons of the screen change nothing there.
  if (!AOther || !lobby || lobby->IsReadOnly()) return nullptr;
  auto event = GetEventFactory().CreateEvent<T>();
  event->SetOtherFraction(AOther);
  return event;
}

// The creator of a new downgrade or money request must be the active player.
void AssertCreator(const TOnePlayerEvent& AEvent) {
  // The lobby is used unchecked because PairEvent returns an event only when there is one.
  const std::int32_t expected = FractionLobby()->GetActivePlayerFraction();
  const std::int32_t actual = FractionIndexOf(AEvent.EventCreator());
  TV_ASSERT(expected == actual, Format("Expected %d, actual %d", expected, actual));
}

}  // namespace diplomacy

// Call it only after a successful submit, when the lobby and an active player are certain to be
// there. The lock ends before ChangeInterfaceForDiplomacyForm, which takes its own.
void TForm_Diplomacy::ShowActionsNow(const TFractionData& AOther) {
  TDiplomacyStatus status;
  {
    TLobbyReadLock lock(*FractionLobby());
    status = FractionLobby()->GetActivePlayer()->GetDiplomaticStatus(AOther);
  }
  ChangeInterfaceForDiplomacyForm(AOther, status);
}

// An offer changes no status until it is accepted, so only the buttons and the message are
// redrawn, not the lists. After a refusal the screen stays as it was.
void TForm_Diplomacy::Offer(TDiplomacyStatus AOffered) {
  PlayClickSound();
  TFractionData* other = OtherFraction();
  auto event = diplomacy::PairEvent<TDiplomacyOfferBase>(other);
  if (!event) return;
  event->SetTypeDiplomacyOffer(AOffered);
  // The history holds the offer now, so the screen says it was made.
  if (SubmitOrShowRefusal(std::move(event))) ShowActionsNow(*other);
}

// A downgrade holds as soon as it is submitted, so both lists are read again and the buttons
// follow the new status.
void TForm_Diplomacy::Downgrade(TDiplomacyStatus AResult) {
  PlayClickSound();
  TFractionData* other = OtherFraction();
  auto event = diplomacy::PairEvent<TDiplomacyDowngradeBase>(other);
  if (!event) return;
  diplomacy::AssertCreator(*event);
  // On refusal nothing is redrawn, because the statuses have not changed.
  if (!SubmitOrShowRefusal(std::move(event))) return;
  std::vector<TFractionDiplomacyStatus> own, others;
  std::string reaction, voice;
  bool scripted = false;
  {
    TLobbyReadLock lock(*FractionLobby());
    own = FractionLobby()->GetActivePlayer()->GetAllDiplomaticStatuses();
    others = other->GetAllDiplomaticStatuses();
    // The scripted reaction is the computer's: a fraction a person plays has said nothing.
    scripted = FractionLobby()->ComputerPlays(other->FractionIndex());
    if (scripted) {
      reaction = other->ReactionToUnilateralAction(AResult);
      voice = other->ReactionToUnilateralActionVoice(AResult);
    }
  }
  LoadStatuses(own, true, TSide::sdYour);
  LoadStatuses(others, false, TSide::sdOther);
  // This may write a message of its own about requests sent and hide L_Text4. The scripted
  // reaction therefore has to be written after it.
  ChangeInterfaceForDiplomacyForm(*other, AResult);
  if (!scripted) return;
  L_Text4->SetVisible(true);
  L_Message->SetCaption(reaction);
  diplomacy::PlayVoice(voice);
  cgpMessage->SetVisible(true);
}

// Neutrality and an alliance need the other side's consent and go out as offers; war and the end
// of an alliance are declared one-sidedly and go through Downgrade.
void TForm_Diplomacy::BTN_Send_NeutralClick(TObject*) { Offer(TDiplomacyStatus::dsNeutral); }
void TForm_Diplomacy::BTN_Send_AllianceClick(TObject*) { Offer(TDiplomacyStatus::dsAlly); }
void TForm_Diplomacy::BTN_Send_WarClick(TObject*) { Downgrade(TDiplomacyStatus::dsWar); }
void TForm_Diplomacy::BTN_Break_AlliaceClick(TObject*) { Downgrade(TDiplomacyStatus::dsNeutral); }

void TForm_Diplomacy::BTN_Send_MoneyClick(TObject*) {
  PlayClickSound();
  TFractionData* other = OtherFraction();
  // The first argument tells the money window whether the player gives (true) or asks (false).
  // Without a confirmed sum no event is created.
  if (!other || !Window_DiplomacyMoney || !Window_DiplomacyMoney->ShowModal(true, other->FractionIndex())) return;
  auto event = diplomacy::PairEvent<TMoveMoneyBase>(other);
  if (!event) return;
  event->SetMoney(Window_DiplomacyMoney->ValueMoney->Value());
  SubmitOrShowRefusal(std::move(event));
}

void TForm_Diplomacy::BTN_Request_MoneyClick(TObject*) {
  PlayClickSound();
  TFractionData* other = OtherFraction();
  // False opens the same window for asking; its ValueMoney is read below once the player has
  // confirmed.
  if (!other || !Window_DiplomacyMoney || !Window_DiplomacyMoney->ShowModal(false, other->FractionIndex())) return;
  auto event = diplomacy::PairEvent<TDiplomacyRequestMoneyBase>(other);
  if (!event) return;
  diplomacy::AssertCreator(*event);
  event->SetMoney(Window_DiplomacyMoney->ValueMoney->Value());
  // The history holds the request now, so the screen says it went out.
  if (SubmitOrShowRefusal(std::move(event))) ShowActionsNow(*other);
}

void TForm_Diplomacy::ShowSpeaker(const TFractionData& AFraction) {
  // Whoever answered, these are the words of AFraction: "They answer:" over the player's own
  // answer, or his reply read again, told him the wrong speaker.
  L_Text4->SetCaption(KeyWith("[Form_Diplomacy].MessageFrom", {FractionName(&AFraction)}));
  L_Text4->SetVisible(true);
}

// Needs FOffer to be set. It shows the words of the offer's creator in response to the player's
// answer, when the computer plays that fraction.
void TForm_Diplomacy::ShowOfferOutcome(bool AAccepted) {
  // Done before the early returns, so the answer buttons are gone even when no reaction follows.
  SetAnswerButtons(false);
  const TDiplomacyStatus offered = FOffer->TypeDiplomacyOffer();
  TFractionData& creator = *FOffer->EventCreator();
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  std::string reaction, voice;
  {
    TLobbyReadLock lock(*lobby);
    // The scripted reaction is the computer's: the offer's words stay for a fraction a person plays.
    if (!lobby->ComputerPlays(creator.FractionIndex())) return;
    reaction = creator.ReactionToResponse(offered, AAccepted);
    voice = creator.ReactionToResponseVoice(offered, AAccepted);
  }
  ShowSpeaker(creator);
  L_Message->SetCaption(reaction);
  diplomacy::PlayVoice(voice);
}

void TForm_Diplomacy::BTN_AcceptClick(TObject*) {
  PlayClickSound();
  // SetReply returns the reason for a refusal, empty on success. A refused answer leaves the
  // screen open with its buttons, so the player can choose again.
  if (FRequestMoney) {
    const std::string refusal = FRequestMoney->SetReply(true);
    if (!refusal.empty()) {
      ShowMessage(refusal);
      return;
    }
    // An accepted request has nothing more to show and closes; an offer stays open for the
    // creator's reaction and the new statuses.
    Close();
    return;
  }
  if (!FOffer) return;
  const std::string refusal = FOffer->SetReply(true);
  if (!refusal.empty()) {
    ShowMessage(refusal);
    return;
  }
  ShowOfferOutcome(true);
  const TDiplomacyStatus offered = FOffer->TypeDiplomacyOffer();
  L_Status->SetCaption(GetTextFromFile(DiplomacyStatusKey(offered)));
  const std::int32_t creator = FractionIndexOf(FOffer->EventCreator());
  const std::int32_t addressee = FractionIndexOf(FOffer->OtherFraction());
  // The lists as they stood on arrival are shown with just the new relation put in. With creator
  // 2, addressee 0 and an alliance, the addressee's entry on 2 and the creator's entry on 0 become
  // dsAlly. The addressee is the player here, so his list on the right is shown in full.
  LoadStatuses(diplomacy::WithStatus(FOffer->ArrivalOtherStatuses(), creator, offered), true, TSide::sdOther);
  LoadStatuses(diplomacy::WithStatus(FOffer->ArrivalOfferStatuses(), addressee, offered), false, TSide::sdYour);
}

void TForm_Diplomacy::BTN_RejectClick(TObject*) {
  PlayClickSound();
  if (FRequestMoney) {
    FRequestMoney->SetReply(false);
    Close();
    return;
  }
  // A rejected offer changes no relation, so unlike in BTN_AcceptClick neither the status line nor
  // the lists are redrawn.
  if (!FOffer) return;
  ShowOfferOutcome(false);
  if (const std::string refusal = FOffer->SetReply(false); !refusal.empty()) ShowMessage(refusal);
}

// A reaction's voice can still be playing on the live screen, which is not opened through
// ShowEventModal, so leaving stops it here.
void TForm_Diplomacy::BTN_BackClick(TObject* Sender) {
  TFractionScreen::BTN_BackClick(Sender);
  diplomacy::StopVoice();
}

void TForm_Diplomacy::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  if (!TakesKeys()) return;
  // A shown event (no actions offered) with Back alone: Back is its confirm. An offer still to
  // be answered is left to its two buttons.
  const bool eventWithBackAlone = !cgpOffer->Visible() && BTN_Back->Visible() && !BTN_Accept->Visible();
  // Escape acts as Back in both modes. Enter does so only for an event that is merely read, so it
  // neither closes the live screen nor passes over an awaited answer.
  if (Key == VK_ESCAPE || (Key == VK_RETURN && eventWithBackAlone)) BTN_BackClick(this);
}

TForm_Diplomacy* CreateDiplomacy(TComponent* AOwner) {
  CreateScreen(AOwner, Form_Diplomacy, "Form_Diplomacy");
  // The zone menu's diplomacy is with the zone's owner.
  SetZoneMenuOpener(TZoneMenuOpener::zmoDiplomacy, [](std::int32_t AZone) {
    // The function captures nothing and goes through the global, which the destructor clears;
    // hence the check for a null screen.
    TLobbyBase* lobby = FractionLobby();
    TZoneData* zone = RunningZone(AZone);
    if (!Form_Diplomacy || !lobby || !zone) return;
    const TFractionData* owner = nullptr;
    {
      TLobbyReadLock lock(*lobby);
      // The owner is read under the lock, and a zone without one opens nothing.
      owner = zone->Owner();
    }
    if (!owner) return;
    // The reset comes first: it sets the panels and forgets an earlier event, and the next call
    // then fills in the owner.
    Form_Diplomacy->Inicialization();
    Form_Diplomacy->InicializationDynamicDependenceObj(owner);
    Form_Diplomacy->ShowModal(true);
  });
  if (Form_World)
    Form_World->AddBeginGameHook([] {
      // The number of fractions is known only when a game begins, so the icons are rebuilt then;
      // the screen itself may be gone by that time.
      if (Form_Diplomacy) Form_Diplomacy->InicializeFractions();
    });
  return Form_Diplomacy;
}
