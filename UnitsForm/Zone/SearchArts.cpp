/*
 * Prepares an artefact search in one zone, sends it and shows what came of it. FEvent holds the
 * search being prepared: picking a rank fills it with that rank and its first armour and weapon,
 * the arrows swap the items, and the chances and price are redrawn from the event itself.
 * BTN_SendClick submits it and puts a new one in its place, so the player can go on searching.
 * TSearchArtifacts::TryShow uses the same screen to display a processed search, with the controls
 * for choosing switched off.
 */
#include "UnitsForm/Zone/SearchArts.h"

#include <string>

#include "CustomGraphicVCL/CGControls.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/MapInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "core/StrUtils.h"
#include "services/Global.h"

TForm_SearchArts* Form_SearchArts = nullptr;

namespace searcharts {

// A null good gives an empty reference, so callers can pass on a failed lookup without a test of
// their own.
TRef<TBilboardObject> GoodPicture(const TGoodsInfo* AGood) {
  return AGood ? GetTexture(AGood->ImageSource(), {}, ":active:\\") : TRef<TBilboardObject>();
}

TRef<TBilboardObject> GoodPicture(std::string_view AGood) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  return scenario ? GoodPicture(scenario->GetGoodsByName(AGood)) : TRef<TBilboardObject>();
}

std::string Percent(std::int32_t AValue) { return KeyWith("[Form_SearchArts].FT_4", {AValue}); }

// The artefact kinds' images and counts on the result panel, low to high.
struct TArtefactRow {
  // Pointers to members rather than to controls, so the table can be constant and DesignLayout can
  // store the new controls through it before other methods read them.
  TCGImage* TForm_SearchArts::*Image;
  TCGLabel* TForm_SearchArts::*Count;
};
// A row's position is both the index into FFound in ApplyResult and the ordinal of TArtifactType
// in InicializationStatic. Reordering the rows would put counts beside the wrong pictures.
constexpr TArtefactRow kArtefacts[] = {
    {&TForm_SearchArts::Img_Logo_LowArts, &TForm_SearchArts::L_LowArts},
    {&TForm_SearchArts::Img_Logo_MediumArts, &TForm_SearchArts::L_MediumArts},
    {&TForm_SearchArts::Img_Logo_HightArts, &TForm_SearchArts::L_HightArts},
};

}  // namespace searcharts

// ---- the display event -------------------------------------------------------------------

void TSearchArtifacts::ApplyResult() {
  // Turns the processed search into a result line and artefact counts. Death is looked at first,
  // then a zone without artefacts, and the counts last, so a dead searcher shows no finds whatever
  // FFound holds.
  if (!Form_SearchArts || !FZone) return;
  TForm_SearchArts& form = *Form_SearchArts;
  const char* key = nullptr;
  if (FIsDead) {
    key = "[Form_SearchArts].FT_6";
  } else if (FZone->ZoneInfo().Artifacts().Empty()) {
    key = "[Form_SearchArts].FT_1";
  } else {
    std::int32_t total = 0;
    // A kind with nothing found is skipped and stays hidden, which relies on ResetResults having
    // run before. With finds of 2, 0 and 1 the first and third rows appear, and the total of 3
    // selects FT_5; a total of 0 selects FT_3.
    for (std::size_t i = 0; i < FFound.size(); ++i) {
      if (FFound[i] <= 0) continue;
      total += FFound[i];
      TCGLabelHelper::SetValue(*(form.*searcharts::kArtefacts[i].Count), FFound[i]);
      (form.*searcharts::kArtefacts[i].Count)->SetVisible(true);
      (form.*searcharts::kArtefacts[i].Image)->SetVisible(true);
      form.L_Text[10]->SetVisible(true);
    }
    key = total <= 0 ? "[Form_SearchArts].FT_3" : "[Form_SearchArts].FT_5";
  }
  form.L_Result->SetCaption(GetTextFromFile(key));
  form.P_Result->SetVisible(true);
}

// Displays a processed search to the fraction that made it, or to others as well while the debug
// status is on. The order counts: Inicialization and InitAmmo blank the panels, so the event's
// figures are written after them, and ApplyResult has to follow both because they hide the result
// panel.
void TSearchArtifacts::TryShow() {
  if (!Form_SearchArts || !FZone || !FEventCreator) return;
  if (GetManualMoveToZoneBool()) TGlobal::MoveCameraToZone(FZone->ZoneIndex());
  // Another fraction's searches are its own business.
  if (!IsEventCreator() && !GetDebugStatus()) return;
  TForm_SearchArts& form = *Form_SearchArts;
  form.Inicialization();
  form.LoadSelectedZonaData(*this);
  form.InitAmmo();
  form.UpdateWeapon(*this);
  form.UpdateArmor(*this);
  form.ApplyEvent(*this);
  ApplyResult();
  // The search is already done, so nothing may be chosen or sent. This comes after InitAmmo, which
  // makes the arrows visible. The rank pictures stay disabled until InicializationDynamic enables
  // them for the next use.
  form.BTN_Send->SetVisible(false);
  for (TCGImage* rank : form.Img_MiniLogo_Unit) rank->SetEnabled(false);
  for (TCGButton* arrow : {form.BTN_Left_Armor, form.BTN_Right_Armor, form.BTN_Left_Weapon, form.BTN_Right_Weapon})
    arrow->SetVisible(false);
  form.ShowModal(true);
}

// ---- the screen --------------------------------------------------------------------------

TForm_SearchArts::~TForm_SearchArts() {
  if (Form_SearchArts == this) Form_SearchArts = nullptr;
}

void TForm_SearchArts::DesignLayout() {
  // L_Text is indexed from 0 while control names and text keys count from 1, so caption(9, ...)
  // creates the control "L_Text10" whose text is "Text10". Without a parent argument the parent is
  // passed as null.
  const auto caption = [this](std::size_t AIndex, const TRect& ABounds, TWinControl* AParent = nullptr) {
    L_Text[AIndex] = DesignLabel("L_Text" + std::to_string(AIndex + 1), "fMain.fg14", ABounds, taLeftJustify, clSilver,
                                 false, AParent);
    L_Text[AIndex]->SetAutoHint(L_Hint);
  };
  const auto value = [this](const char* AName, const TRect& ABounds, TWinControl* AParent = nullptr) {
    TCGLabel* label = DesignLabel(AName, "fMain.fg14", ABounds, taLeftJustify, clWhite, false, AParent);
    label->SetAutoHint(L_Hint);
    return label;
  };
  const auto panel = [this](const char* AName, const TRect& ABounds) {
    auto* result = Design<TCGPanel>(AName, this);
    result->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    return result;
  };
  // The searcher.
  caption(0, Bounds(40, 62, 560, 24));
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    const std::int32_t left = 40 + static_cast<std::int32_t>(i) * 140;
    Img_MiniLogo_Unit[i] = DesignImage("Img_MiniLogo_Unit" + n, Bounds(left, 92, 60, 60));
    // The tag holds the rank's ordinal, which Img_MiniLogo_UnitClick reads back.
    Img_MiniLogo_Unit[i]->SetTag(static_cast<std::intptr_t>(i));
    Img_MiniLogo_Unit[i]->SetCursor(crHandPoint);
    Img_MiniLogo_Unit[i]->OnClick = Handler(&TForm_SearchArts::Img_MiniLogo_UnitClick);
    L_Count_Unit[i] = value(("L_Count_Unit" + n).c_str(), Bounds(left + 66, 108, 60, 26));
  }
  caption(1, Bounds(40, 168, 560, 24));
  Img_Logo_Unit = DesignImage("Img_Logo_Unit", Bounds(40, 198, 120, 120));
  BTN_Left_Armor = DesignHintedButton("BTN_Left_Armor", Bounds(176, 233, 50, 50));
  BTN_Left_Armor->OnClick = Handler(&TForm_SearchArts::BTN_Left_ArmorClick);
  Img_Logo_Armor = DesignImage("Img_Logo_Armor", Bounds(230, 218, 80, 80));
  BTN_Right_Armor = DesignHintedButton("BTN_Right_Armor", Bounds(314, 233, 50, 50));
  BTN_Right_Armor->OnClick = Handler(&TForm_SearchArts::BTN_Right_ArmorClick);
  BTN_Left_Weapon = DesignHintedButton("BTN_Left_Weapon", Bounds(380, 233, 50, 50));
  BTN_Left_Weapon->OnClick = Handler(&TForm_SearchArts::BTN_Left_WeaponClick);
  Img_Logo_Weapon = DesignImage("Img_Logo_Weapon", Bounds(434, 218, 80, 80));
  BTN_Right_Weapon = DesignHintedButton("BTN_Right_Weapon", Bounds(518, 233, 50, 50));
  BTN_Right_Weapon->OnClick = Handler(&TForm_SearchArts::BTN_Right_WeaponClick);
  L_Stats_Unit = DesignLabel("L_Stats_Unit", "fMain.fgMin", Bounds(40, 326, 560, 64), taLeftJustify, clWhite, true);
  L_Stats_Unit->SetAutoHint(L_Hint);
  // The zone's chances.
  P_Bonuses = panel("P_Bonuses", Bounds(640, 60, 600, 150));
  // The names and the fields run in parallel. bonusFields holds the addresses of the member
  // pointers, so the loop can store each new label in its own field. The rows start at 10, 44, 78
  // and 112 beside captions 2 to 5.
  const char* bonusValues[] = {"L_Base_SearchChance", "L_Base_DieChance", "L_Sum_SearchBonuses", "L_Sum_DieBonuses"};
  TCGLabel** bonusFields[] = {&L_Base_SearchChance, &L_Base_DieChance, &L_Sum_SearchBonuses, &L_Sum_DieBonuses};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::int32_t top = 10 + static_cast<std::int32_t>(i) * 34;
    caption(2 + i, Bounds(10, top, 380, 26), P_Bonuses);
    *bonusFields[i] = value(bonusValues[i], Bounds(400, top, 180, 26), P_Bonuses);
  }
  // The searcher's chances and what it takes.
  P_Current_Situation = panel("P_Current_Situation", Bounds(640, 220, 600, 130));
  caption(6, Bounds(10, 10, 380, 26), P_Current_Situation);
  L_Current_SearchChance = value("L_Current_SearchChance", Bounds(400, 10, 180, 26), P_Current_Situation);
  caption(7, Bounds(10, 44, 380, 26), P_Current_Situation);
  L_Current_DieChance = value("L_Current_DieChance", Bounds(400, 44, 180, 26), P_Current_Situation);
  caption(8, Bounds(10, 84, 200, 26), P_Current_Situation);
  Img_Logo_Comands = DesignImage("Img_Logo_Comands", Bounds(220, 78, 36, 36), P_Current_Situation);
  L_Comands = value("L_Comands", Bounds(262, 84, 60, 26), P_Current_Situation);
  Img_Armor = DesignImage("Img_Armor", Bounds(340, 78, 36, 36), P_Current_Situation);
  L_Armor = value("L_Armor", Bounds(382, 84, 40, 26), P_Current_Situation);
  Img_Weapon = DesignImage("Img_Weapon", Bounds(440, 78, 36, 36), P_Current_Situation);
  L_Weapon = value("L_Weapon", Bounds(482, 84, 40, 26), P_Current_Situation);
  // The outcome.
  P_Result = panel("P_Result", Bounds(40, 400, 1200, 120));
  caption(9, Bounds(10, 10, 200, 26), P_Result);
  L_Result = value("L_Result", Bounds(220, 10, 960, 26), P_Result);
  caption(10, Bounds(10, 62, 200, 26), P_Result);
  // The names must stand in the order of kArtefacts, through which the controls are stored. The
  // columns start at 220, 370 and 520.
  const char* artefacts[][2] = {{"Img_Logo_LowArts", "L_LowArts"},
                                {"Img_Logo_MediumArts", "L_MediumArts"},
                                {"Img_Logo_HightArts", "L_HightArts"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t left = 220 + static_cast<std::int32_t>(i) * 150;
    this->*searcharts::kArtefacts[i].Image = DesignImage(artefacts[i][0], Bounds(left, 50, 50, 50), P_Result);
    this->*searcharts::kArtefacts[i].Count = value(artefacts[i][1], Bounds(left + 56, 62, 80, 26), P_Result);
  }
  BTN_Send = DesignHintedButton("BTN_Send", Bounds(430, kHeight - 62, 200, 50));
  BTN_Send->OnClick = Handler(&TForm_SearchArts::BTN_SendClick);
  BTN_Back->SetLeft(650);
}

// Opens the screen for a new search and returns silently when the lobby, the zone or the owner's
// turn is missing. The lock for that test is released before the set-up, whose methods take locks
// of their own. InitNewEvent must precede LoadSelectedZonaData, which reads the troops and bonuses
// from FEvent.
void TForm_SearchArts::Show(std::int32_t AZone, bool AHideParent) {
  TLobbyBase* lobby = FractionLobby();
  TZoneData* zone = ZoneOfGame(AZone);
  if (!lobby || !zone) return;
  {
    TLobbyReadLock lock(*lobby);
    // A search belongs to the zone's owner, who must have the turn.
    const TGameData& game = zone->Game();
    // A negative current fraction is ruled out first, so it does not reach GetFractionData.
    if (game.CurrentFraction() < 0 || zone->Owner() != game.GetFractionData(game.CurrentFraction())) return;
  }
  Inicialization();
  InitNewEvent(*zone);
  LoadSelectedZonaData(*FEvent);
  // The search not sent goes with the screen, also when showing it fails.
  struct TDropSearch {
    // This refers to the member, not to one particular event. BTN_SendClick replaces FEvent while
    // the screen is open, and the guard drops whichever search is there at the end.
    std::unique_ptr<TSearchArtifactsBase>& Event;
    ~TDropSearch() { Event.reset(); }
  } drop{FEvent};
  ShowModal(AHideParent);
}

void TForm_SearchArts::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_SearchArts::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "SearchArts-Fon", "[Form_SearchArts].TitleText");
  StandardButtonPictures(*BTN_Send);
  for (std::size_t i = 0; i < 4; ++i)
    Img_MiniLogo_Unit[i]->SetPicture(ElementPicture("Unit" + std::to_string(i + 1) + "-Icon").Get());
  Img_Logo_Comands->SetPicture(searcharts::GoodPicture("Comands").Get());
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  // The kind's ordinal picks the row and its entry in Artifacts names the good. Without a scenario
  // or such a good, the row gets an empty picture and hint.
  for (const TArtifactType kind : EnumValues<TArtifactType>()) {
    TCGImage& image = *(this->*searcharts::kArtefacts[static_cast<std::size_t>(Ord(kind))].Image);
    const TGoodsInfo* good = scenario ? scenario->GetGoodsByName(Artifacts[kind]) : nullptr;
    image.SetPicture(searcharts::GoodPicture(good).Get());
    image.SetHint(good ? good->Title() : std::string());
  }
  for (TCGButton* button : {BTN_Left_Armor, BTN_Left_Weapon}) StyleButtonPictures(*button, "ArrowLeft");
  for (TCGButton* button : {BTN_Right_Armor, BTN_Right_Weapon}) StyleButtonPictures(*button, "ArrowRight");
  for (std::size_t i = 0; i < L_Text.size(); ++i)
    L_Text[i]->SetCaption(GetTextFromFile("[Form_SearchArts].Text" + std::to_string(i + 1)));
  BTN_Send->SetCaption(GetTextFromFile("[Buttons].BTN_Send.Text"));
  for (TCGButton* button : {BTN_Left_Armor, BTN_Right_Armor, BTN_Left_Weapon, BTN_Right_Weapon})
    button->SetHint(GetTextFromFile("[Form_SearchArts].FHint_1"));
  L_Stats_Unit->SetHint(GetTextFromFile("[Form_SearchArts].FHint_2"));
  BTN_Send->SetHint(GetTextFromFile("[Form_SearchArts].BTN_Send.Hint"));
}

// Puts the screen into the state before a rank is picked: the base chances are visible, while the
// searcher's panel, the arrows, the results and BTN_Send are hidden. If the scenario settings or
// the lobby are missing it returns before changing anything.
void TForm_SearchArts::InicializationDynamic() {
  const TScenarioSettingsInfo* constants = TGameEngine::ScenarioSettings();
  TLobbyBase* lobby = FractionLobby();
  if (!constants || !lobby) return;
  {
    TLobbyReadLock lock(*lobby);
    const TFractionData* player = lobby->GetActivePlayer();
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>()) {
      const auto i = static_cast<std::size_t>(Ord(rank));
      const std::string title = player ? player->UnitTemplates(rank).Title : std::string();
      // Undoes the disabling that TryShow leaves behind, since one screen object serves both for
      // preparing and for displaying a search.
      Img_MiniLogo_Unit[i]->SetEnabled(true);
      L_Count_Unit[i]->SetHint(KeyWith("[Form_SearchArts].LHint_2", {title}));
      Img_MiniLogo_Unit[i]->SetHint(KeyWith("[Form_SearchArts].LHint_1", {title}));
    }
  }
  for (TCGControl* control : std::initializer_list<TCGControl*>{Img_Logo_Unit, Img_Logo_Armor, Img_Logo_Weapon,
                                                                 BTN_Left_Armor, BTN_Right_Armor, BTN_Left_Weapon,
                                                                 BTN_Right_Weapon})
    control->SetVisible(false);
  L_Stats_Unit->SetCaption("");
  P_Bonuses->SetVisible(true);
  const std::int32_t search = constants->BasedChanceForSearchArts();
  const std::int32_t death = constants->BasedChanceOfDeathForSearchArts();
  L_Base_SearchChance->SetCaption(searcharts::Percent(search));
  L_Base_DieChance->SetCaption(searcharts::Percent(death));
  // Each entry pairs a caption with its value label, so pointing at either gives the same
  // explanation. Captions 2 to 5 here are the ones laid out in P_Bonuses.
  const std::pair<std::array<TCGLabel*, 2>, const char*> hints[] = {
      {{L_Text[2], L_Base_SearchChance}, "[Form_SearchArts].LHint_3"},
      {{L_Text[3], L_Base_DieChance}, "[Form_SearchArts].LHint_4"},
      {{L_Text[4], L_Sum_SearchBonuses}, "[Form_SearchArts].LHint_5"},
      {{L_Text[5], L_Sum_DieBonuses}, "[Form_SearchArts].LHint_6"},
  };
  for (const auto& [labels, key] : hints)
    for (TCGLabel* label : labels) label->SetHint(GetTextFromFile(key));
  P_Current_Situation->SetVisible(false);
  for (TCGLabel* label : {L_Current_SearchChance, L_Current_DieChance, L_Comands, L_Armor, L_Weapon})
    label->SetCaption("");
  for (TCGImage* image : {Img_Logo_Comands, Img_Armor, Img_Weapon}) image->SetVisible(false);
  for (TCGLabel* label : {L_Text[6], L_Current_SearchChance})
    label->SetHint(KeyWith("[Form_SearchArts].LHint_7", {search}));
  for (TCGLabel* label : {L_Text[7], L_Current_DieChance}) label->SetHint(KeyWith("[Form_SearchArts].LHint_8", {death}));
  ResetResults();
  L_Text[10]->SetVisible(false);
  BTN_Send->SetVisible(false);
}

// Replaces the search in FEvent with a fresh one for AZone. A lobby must exist, because its
// pointer is dereferenced here without a test; Show and BTN_SendClick both check it beforehand.
// The zone is set before PostProcess, so that call finds the event already tied to it.
void TForm_SearchArts::InitNewEvent(TZoneData& AZone) {
  FEvent = GetEventFactory().CreateEvent<TSearchArtifactsBase>();
  TLobbyReadLock lock(*FractionLobby());
  FEvent->SetZone(&AZone);
  FEvent->PostProcess();
}

// Reads the troops and the summed bonuses from the event, so the same code serves a search in
// preparation and a processed one.
void TForm_SearchArts::LoadSelectedZonaData(const TSearchArtifactsBase& AEvent) {
  for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
    TCGLabelHelper::SetValue(*L_Count_Unit[static_cast<std::size_t>(Ord(rank))], AEvent.ZoneInfo()[rank]);
  L_Sum_SearchBonuses->SetCaption(searcharts::Percent(AEvent.BonusSearchArts()));
  L_Sum_DieBonuses->SetCaption(searcharts::Percent(AEvent.ZoneChanceOfDeath()));
}

// Clears the former choice and opens the searcher's panel. Both steps return to 0 to match
// ShowUnitForSearchArts, which puts entry 0 of each list into the event; otherwise the arrows
// would continue from another item than the one shown.
void TForm_SearchArts::InitAmmo() {
  P_Current_Situation->SetVisible(true);
  L_Current_SearchChance->SetCaption("");
  L_Current_DieChance->SetCaption("");
  ArmorStep = 0;
  WeaponStep = 0;
  ResetResults();
  L_Text[10]->SetVisible(false);
  for (TCGButton* arrow : {BTN_Left_Armor, BTN_Right_Armor, BTN_Left_Weapon, BTN_Right_Weapon}) arrow->SetVisible(true);
  for (TCGImage* image : {Img_Armor, Img_Weapon}) image->SetVisible(false);
  for (TCGLabel* label : {L_Armor, L_Weapon}) {
    label->SetCaption("");
    label->SetVisible(false);
  }
}

// Makes ARank the searcher with the first armour and weapon of its lists, which must not be empty.
// InitAmmo runs first, because it empties labels that ApplyEvent then fills. BTN_Send appears
// last, once the event is complete.
void TForm_SearchArts::ShowUnitForSearchArts(TTypeRecruit ARank) {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby || !FEvent) return;
  InitAmmo();
  {
    TLobbyReadLock lock(*lobby);
    // Builds the candidate lists anew and discards those of the rank chosen before. StepArmor and
    // StepWeapon take an unset Armor as the sign that no rank has been picked yet.
    Armor.emplace(ARank, lobby->GetActivePlayerFraction());
    FEvent->SetUnitRank(ARank);
    FEvent->SetArmor(Armor->Armors[0]);
    FEvent->SetWeapon(Armor->Weapons[0]);
  }
  ApplyEvent(*FEvent);
  BTN_Send->SetVisible(true);
}

// Draws the searcher, the two items, the chances and the price from the event. The lock has a
// block of its own and is released before UpdateStats takes its own. An event without a creator
// leaves the portrait's picture unchanged.
void TForm_SearchArts::ApplyEvent(const TSearchArtifactsBase& AEvent) {
  const TFractionData* creator = AEvent.EventCreator();
  {
    TRunningLobbyReadLock lock;
    if (creator) Img_Logo_Unit->SetPicture(UnitFace(*creator, AEvent.UnitRank()).Get());
    Img_Logo_Armor->SetPicture(searcharts::GoodPicture(AEvent.Armor()).Get());
    Img_Logo_Weapon->SetPicture(searcharts::GoodPicture(AEvent.Weapon()).Get());
    L_Current_DieChance->SetCaption(searcharts::Percent(AEvent.GetChanceOfDeath()));
    TCGLabelHelper::SetValue(*L_Comands, AEvent.GetCost());
  }
  Img_Logo_Comands->SetVisible(true);
  for (TCGImage* image : {Img_Logo_Unit, Img_Logo_Armor, Img_Logo_Weapon}) image->SetVisible(true);
  UpdateStats(AEvent);
}

// Works out the chances and the description for the present equipment. A missing armour or weapon
// is replaced by the empty good, so the text still receives its eight values, whose order has to
// match the AmmunitionDescription text.
void TForm_SearchArts::UpdateStats(const TSearchArtifactsBase& AEvent) {
  const TGoodsInfo& armor = AEvent.Armor() ? *AEvent.Armor() : TGoodsInfo::Empty();
  const TGoodsInfo& weapon = AEvent.Weapon() ? *AEvent.Weapon() : TGoodsInfo::Empty();
  TRunningLobbyReadLock lock;
  L_Current_SearchChance->SetCaption(std::to_string(AEvent.GetSearchChance()) + "%");
  // The equipment changes the chance of dying too: it is shown as the search would draw it.
  L_Current_DieChance->SetCaption(searcharts::Percent(AEvent.GetChanceOfDeath()));
  L_Stats_Unit->SetCaption(KeyWith("[Common_Strings].AmmunitionDescription",
                                   {weapon.PVP(), weapon.PVM(), armor.PVP(), armor.PVM(), armor.AntiRad(),
                                    weapon.Range(), weapon.Consum(), armor.Mass()}));
}

// Shows AGood as the equipped item and marks whether it has to come from the stock. One unit goes
// searching, hence the count of 1. With "Vest" in the template, "VEST" is the same item and leaves
// the mark hidden, while "Suit" shows its picture and "1". A null good hides the mark too.
void TForm_SearchArts::ChangeAmmo(TCGImage& ALogo, TCGImage& AStock, const TGoodsInfo* AGood,
                                  const std::string& ATemplate, TCGLabel& ACount) {
  ALogo.SetPicture(searcharts::GoodPicture(AGood).Get());
  // The search's own rule: identifiers compare without regard to case.
  const bool fromStock = AGood && !SameText(AGood->Identificator(), ATemplate);
  AStock.SetPicture(fromStock ? searcharts::GoodPicture(AGood).Get() : nullptr);
  ACount.SetCaption(fromStock ? "1" : "");
  AStock.SetVisible(fromStock);
  ACount.SetVisible(fromStock);
}

// The template is that of the event's own creator and rank, not of the active player, so a
// displayed search is compared with the fraction that made it. Without a creator just the chances
// and the description are refreshed.
void TForm_SearchArts::UpdateArmor(const TSearchArtifactsBase& AEvent) {
  if (const TFractionData* creator = AEvent.EventCreator())
    ChangeAmmo(*Img_Logo_Armor, *Img_Armor, AEvent.Armor(), creator->UnitTemplates(AEvent.UnitRank()).Armor, *L_Armor);
  UpdateStats(AEvent);
}

void TForm_SearchArts::UpdateWeapon(const TSearchArtifactsBase& AEvent) {
  if (const TFractionData* creator = AEvent.EventCreator())
    ChangeAmmo(*Img_Logo_Weapon, *Img_Weapon, AEvent.Weapon(), creator->UnitTemplates(AEvent.UnitRank()).Weapon,
               *L_Weapon);
  UpdateStats(AEvent);
}

// Blanks the result panel. ApplyResult shows the kinds that were found but hides none, so this has
// to run between two results or rows of the earlier search would remain.
void TForm_SearchArts::ResetResults() {
  for (const searcharts::TArtefactRow& row : searcharts::kArtefacts) {
    (this->*row.Image)->SetVisible(false);
    (this->*row.Count)->SetCaption("");
  }
  L_Result->SetCaption("");
  P_Result->SetVisible(false);
}

// Hides the searcher and everything that depends on the choice. FEvent keeps its former rank and
// items; with BTN_Send hidden the player cannot send them, and picking a rank that has units
// overwrites them.
void TForm_SearchArts::ClearUnitInfo() {
  BTN_Send->SetVisible(false);
  for (TCGImage* image : {Img_Logo_Unit, Img_Logo_Armor, Img_Logo_Weapon, Img_Logo_Comands, Img_Armor, Img_Weapon})
    image->SetVisible(false);
  for (TCGLabel* label : {L_Comands, L_Armor, L_Weapon, L_Stats_Unit, L_Current_SearchChance, L_Result})
    label->SetCaption("");
  for (TCGButton* arrow : {BTN_Left_Armor, BTN_Right_Armor, BTN_Left_Weapon, BTN_Right_Weapon}) arrow->SetVisible(false);
  P_Current_Situation->SetVisible(false);
  P_Result->SetVisible(false);
}

// The tag is checked against the enum before the cast. A rank without units in the zone clears the
// choice instead of preparing a search that nobody could carry out.
void TForm_SearchArts::Img_MiniLogo_UnitClick(TObject* Sender) {
  const auto rank = static_cast<std::int32_t>(static_cast<TCGImage*>(Sender)->Tag());
  if (!FEvent || !IsEnumOrdinal<TTypeRecruit>(rank)) return;
  const auto chosen = static_cast<TTypeRecruit>(rank);
  if (FEvent->ZoneInfo()[chosen] < 1)
    ClearUnitInfo();
  else
    ShowUnitForSearchArts(chosen);
}

// A step past either end is ignored and nothing is redrawn: with three candidates and ArmorStep 2,
// a step right gives 3 and returns. The counter and the event's armour change together, so they
// keep naming the same entry.
void TForm_SearchArts::StepArmor(std::int32_t ADelta) {
  if (!FEvent || !Armor) return;
  const std::int32_t step = ArmorStep + ADelta;
  if (step < 0 || step >= Armor->Armors.Count()) return;
  ArmorStep = step;
  FEvent->SetArmor(Armor->Armors[step]);
  // UpdateStats, reached through UpdateArmor, takes this kind of lock again while this one is
  // held, so the lock has to allow nesting within one thread.
  TRunningLobbyReadLock lock;
  UpdateArmor(*FEvent);
}

// Works like StepArmor. The weapon candidates are kept in Armor as well, so the one test covers
// both lists.
void TForm_SearchArts::StepWeapon(std::int32_t ADelta) {
  if (!FEvent || !Armor) return;
  const std::int32_t step = WeaponStep + ADelta;
  if (step < 0 || step >= Armor->Weapons.Count()) return;
  WeaponStep = step;
  FEvent->SetWeapon(Armor->Weapons[step]);
  TRunningLobbyReadLock lock;
  UpdateWeapon(*FEvent);
}

void TForm_SearchArts::BTN_Left_ArmorClick(TObject*) {
  PlayClickSound();
  StepArmor(-1);
}

void TForm_SearchArts::BTN_Right_ArmorClick(TObject*) {
  PlayClickSound();
  StepArmor(1);
}

void TForm_SearchArts::BTN_Left_WeaponClick(TObject*) {
  PlayClickSound();
  StepWeapon(-1);
}

void TForm_SearchArts::BTN_Right_WeaponClick(TObject*) {
  PlayClickSound();
  StepWeapon(1);
}

// Checks the resources, submits the search, prepares the next one and then shows the outcome. An
// empty refusal text means that the search may go ahead.
void TForm_SearchArts::BTN_SendClick(TObject*) {
  PlayClickSound();
  TLobbyBase* lobby = FractionLobby();
  if (!FEvent || !lobby || !FractionCanAct()) return;
  std::string refusal;
  {
    TLobbyReadLock lock(*lobby);
    refusal = FEvent->CheckResources();
  }
  // A refused search stays prepared as it was.
  if (!refusal.empty()) return ShowMessage(refusal);
  // The submission takes FEvent away, so what the next search needs is read out of it first.
  TZoneData& zone = *FEvent->Zone();
  const TTypeRecruit rank = FEvent->UnitRank();
  const TGoodsInfo* armor = FEvent->Armor();
  const TGoodsInfo* weapon = FEvent->Weapon();
  // Keeps a plain pointer to the event without owning it, to read the result after the submission.
  // It is null when the event is not a TSearchArtifacts, and then no result is shown.
  auto* sent = dynamic_cast<TSearchArtifacts*>(FEvent.get());
  const TSubmitResult result = SubmitFractionAction(std::move(FEvent));
  // The new search is made ready before the outcome is examined, so each return below leaves
  // FEvent filled and the arrows working. ArmorStep and WeaponStep are not touched and still match
  // the items set here. The old result must be cleared before ApplyResult adds the new one.
  ResetResults();
  // The next unit goes with the same choice; the zone's troops and sums as they are now.
  InitNewEvent(zone);
  FEvent->SetUnitRank(rank);
  FEvent->SetArmor(armor);
  FEvent->SetWeapon(weapon);
  LoadSelectedZonaData(*FEvent);
  if (result.Outcome == TSubmitOutcome::soRefused) return ShowMessage(result.Refusal);
  // Only a processed search may be read again; a dropped one is gone.
  if (!result || !sent) return;
  sent->ApplyResult();
  // After a death the button stays away until a rank is picked again; a surviving searcher can be
  // sent once more at once.
  BTN_Send->SetVisible(!sent->IsDead());
}

TForm_SearchArts* CreateSearchArts(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_SearchArts, "Form_SearchArts");
}

// Makes the factory create TSearchArtifacts wherever a TSearchArtifactsBase is asked for. It has
// to run before the first search is created, since BTN_SendClick reads the outcome through that
// derived type.
void SearchArtsInitialize() {
  GetEventFactory().OverrideEvent<TSearchArtifactsBase, TSearchArtifacts>();
}
