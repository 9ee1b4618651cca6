/*
 * Runs the screen that re-equips one rank of the active fraction. Picking a rank builds its
 * candidate lists in Armor and sets the three step counters to 0; the arrows then move a counter
 * and redraw. No field records whether an item change is pending: that is read from the visibility
 * of Img_Armor and Img_Weapon, and the prices and BTN_Rearm follow from it. The chosen portrait
 * likewise lives in the hint of Img_Logo_Unit. BTN_RearmClick gathers all of this into one
 * TRearmEvent. A rank has to be picked first, since the item arrows and BTN_Rearm do nothing while
 * Armor is null.
 */
#include "UnitsForm/Zone/Rearm.h"

#include <algorithm>
#include <vector>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/FilePaths.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "SharedGame/RuleHelpers.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsForm/Zone/EconomyScreens.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/UserActionEvents.h"
#include "core/Checked.h"
#include "core/SysUtils.h"

TForm_Rearm* Form_Rearm = nullptr;

namespace rearm {

// Length of the prefix that UnitPictures puts before the folder: two colons, six letters and one
// backslash make 9. It must change together with that literal, or the cut names would lose or keep
// characters.
constexpr std::size_t kActivePrefix = 9;  // ":active:\"

// Lists the folder through the file manager and cuts the prefix off, so that for the folder
// "Units" the path ":active:\Units\a.png" becomes "Units\a.png". Without a file manager or a
// folder name the list is empty.
std::vector<std::string> UnitPictures(const std::string& AFolder) {
  std::vector<std::string> found, result;
  if (!FM || AFolder.empty()) return result;
  std::string folder = ":active:\\" + AFolder;
  // A folder given with or without its last backslash leads to the same path. The string holds at
  // least the prefix here, so back() has a character to read.
  if (folder.back() != '\\') folder += '\\';
  FM->GetFilesInDir(folder, "*.png", ftFiles, found);
  for (const std::string& path : found) {
    // A path shorter than the prefix becomes an empty name; substr would throw on a start beyond
    // the end.
    std::string name = path.size() > kActivePrefix ? path.substr(kActivePrefix) : std::string();
    if (!IsConfinedRelativePath(name)) {
      ReportBadValue("UnitWayFace", AFolder, "*.png", path);
      continue;
    }
    result.push_back(std::move(name));
  }
  return result;
}

}  // namespace rearm

// The constructor and destructor are defined here because the header merely declares
// TArmorDataForUnit, and the unique_ptr member needs the full type to delete it.
TForm_Rearm::TForm_Rearm(TComponent* AOwner) : TFractionScreen(AOwner) {}

// Clears the global just when it points to this screen, so that destroying one instance does not
// wipe the pointer to another.
TForm_Rearm::~TForm_Rearm() {
  if (Form_Rearm == this) Form_Rearm = nullptr;
}

// Creates and places the controls; pictures, captions and the starting visibility come from
// InicializationStatic. The captions have to be made first, since the later lines move and align
// them through L_Text.
void TForm_Rearm::DesignLayout() {
  // The arrows lie 6 pixels from their picture and are centred on its height. For the portrait at
  // 330, 200 wide, the left one starts at 330 - 6 - 50 = 274 and the right one at 530 + 6 = 536,
  // both at 120 + (200 - 50) / 2 = 195.
  auto arrow = [this](const std::string& AName, std::int32_t X, std::int32_t Y, void (TForm_Rearm::*AClick)(TObject*)) {
    TCGButton* button = DesignButton(AName, Bounds(X, Y, 50, 50));
    button->OnClick = Handler(AClick);
    return button;
  };
  for (std::int32_t n = 1; n <= 11; ++n)
    L_Text[static_cast<std::size_t>(n)] =
        DesignLabel("L_Text" + std::to_string(n), "fMain.fg14", Bounds(0, 0, 10, 10), taLeftJustify, clSilver, false);
  L_Text[1]->SetBounds(20, 58, 1240, 26);
  L_Text[1]->SetAlignment(taCenter);
  for (std::int32_t r = 0; r < 4; ++r) {
    Img_MiniLogo_Unit[static_cast<std::size_t>(r)] =
        DesignImage("Img_MiniLogo_Unit" + std::to_string(r + 1), Bounds(40, 100 + r * 110, 80, 80));
    // The tag carries the rank's ordinal, 0 to 3, which Img_MiniLogo_UnitClick casts back to
    // TTypeRecruit, so the rows must follow the order of the enum.
    Img_MiniLogo_Unit[static_cast<std::size_t>(r)]->SetTag(r);
    Img_MiniLogo_Unit[static_cast<std::size_t>(r)]->SetCursor(crHandPoint);
    Img_MiniLogo_Unit[static_cast<std::size_t>(r)]->OnClick = Handler(&TForm_Rearm::Img_MiniLogo_UnitClick);
    L_AllCount_Unit[static_cast<std::size_t>(r)] = DesignLabel("L_AllCount_Unit" + std::to_string(r + 1), "fMain.fg14",
                                                               Bounds(130, 126 + r * 110, 100, 26), taLeftJustify,
                                                               clWhite, false);
  }
  L_Text[3]->SetBounds(280, 88, 640, 26);
  L_Text[3]->SetAlignment(taCenter);
  Img_Logo_Unit = DesignImage("Img_Logo_Unit", Bounds(330, 120, 200, 200));
  BTN_Left_Foto = arrow("BTN_Left_Foto", 274, 195, &TForm_Rearm::BTN_Left_FotoClick);
  BTN_Right_Foto = arrow("BTN_Right_Foto", 536, 195, &TForm_Rearm::BTN_Right_FotoClick);
  Img_Logo_Armor = DesignImage("Img_Logo_Armor", Bounds(700, 120, 90, 90));
  BTN_Left_Armor = arrow("BTN_Left_Armor", 644, 140, &TForm_Rearm::BTN_Left_ArmorClick);
  BTN_Right_Armor = arrow("BTN_Right_Armor", 796, 140, &TForm_Rearm::BTN_Right_ArmorClick);
  Img_Logo_Weapon = DesignImage("Img_Logo_Weapon", Bounds(700, 230, 90, 90));
  BTN_Left_Weapon = arrow("BTN_Left_Weapon", 644, 250, &TForm_Rearm::BTN_Left_WeaponClick);
  BTN_Right_Weapon = arrow("BTN_Right_Weapon", 796, 250, &TForm_Rearm::BTN_Right_WeaponClick);
  L_Stats_Unit = DesignLabel("L_Stats_Unit", "fMain.fg14", Bounds(280, 330, 640, 80), taCenter, clWhite, true);
  Img_Armor = DesignImage("Img_Armor", Bounds(880, 120, 60, 60));
  L_Text[4]->SetBounds(950, 120, 240, 26);
  L_Count_Armor_Stock = DesignLabel("L_Count_Armor_Stock", "fMain.fg14", Bounds(1195, 120, 65, 26), taLeftJustify,
                                    clWhite, false);
  L_Text[5]->SetBounds(950, 150, 240, 26);
  L_Count_Armor_Need = DesignLabel("L_Count_Armor_Need", "fMain.fg14", Bounds(1195, 150, 65, 26), taLeftJustify,
                                   clWhite, false);
  Img_Weapon = DesignImage("Img_Weapon", Bounds(880, 230, 60, 60));
  L_Text[6]->SetBounds(950, 230, 240, 26);
  L_Count_Weapon_Stock = DesignLabel("L_Count_Weapon_Stock", "fMain.fg14", Bounds(1195, 230, 65, 26), taLeftJustify,
                                     clWhite, false);
  L_Text[7]->SetBounds(950, 260, 240, 26);
  L_Count_Weapon_Need = DesignLabel("L_Count_Weapon_Need", "fMain.fg14", Bounds(1195, 260, 65, 26), taLeftJustify,
                                    clWhite, false);
  // The stock's captions in the smaller font, so the longest ("new weapons in the stock") keeps one
  // line beside its count.
  for (const std::size_t n : {4u, 5u, 6u, 7u}) {
    L_Text[n]->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.fgMin"));
    L_Text[n]->SetLayout(tlCenter);
  }
  L_Text[9]->SetBounds(280, 420, 300, 26);
  Resource_Money = DesignImage("Resource_Money", Bounds(590, 418, 30, 30));
  L_NowCost = DesignLabel("L_NowCost", "fMain.fg14", Bounds(626, 420, 100, 26), taLeftJustify, clWhite, false);
  L_Text[10]->SetBounds(280, 452, 300, 26);
  Resource_Money2 = DesignImage("Resource_Money2", Bounds(590, 450, 30, 30));
  L_NextCost = DesignLabel("L_NextCost", "fMain.fg14", Bounds(626, 452, 100, 26), taLeftJustify, clWhite, false);
  L_Text[11]->SetBounds(280, 484, 300, 26);
  Resource_Commands = DesignImage("Resource_Commands", Bounds(590, 482, 30, 30));
  L_Count_Commands =
      DesignLabel("L_Count_Commands", "fMain.fg14", Bounds(626, 484, 100, 26), taLeftJustify, clWhite, false);
  for (const std::size_t n : {9u, 10u, 11u}) L_Text[n]->SetAlignment(taRightJustify);
  L_Text[8]->SetBounds(20, 540, 1240, 90);
  L_Text[8]->SetWordWrap(true);
  L_Text[8]->SetAlignment(taCenter);
  // Caption 2 gets no area and is not shown later, yet it must exist, because the loops over the
  // captions dereference every entry from 1 to 11.
  L_Text[2]->SetBounds(0, 0, 0, 0);
  // Wide enough for "Rearm" in every bundled language on one line.
  BTN_Rearm = DesignButton("BTN_Rearm", Bounds(kWidth / 2 + 10, kHeight - 62, 240, 50));
  BTN_Rearm->OnClick = Handler(&TForm_Rearm::BTN_RearmClick);
  // The two buttons stand evenly about the middle: this one ends at centre - 250 + 240 = centre -
  // 10, and BTN_Rearm starts at centre + 10.
  BTN_Back->SetBounds(kWidth / 2 - 250, kHeight - 62, 240, 50);
}

void TForm_Rearm::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

// Loads pictures and captions and returns the screen to the state with no rank chosen. Hiding
// Img_Armor and Img_Weapon also cancels a pending change, because that visibility is where the
// change is recorded.
void TForm_Rearm::InicializationStatic() {
  InicializationFrame("Graphics-In-game", "Rearm-Fon", "[Form_Rearm].TitleText");
  ShowResourcePicture(*Resource_Commands, "Comands");
  ShowResourcePicture(*Resource_Money, "Money");
  ShowResourcePicture(*Resource_Money2, "Money");
  for (std::int32_t r = 0; r < 4; ++r)
    Img_MiniLogo_Unit[static_cast<std::size_t>(r)]->SetPicture(
        GetInterfaceImage("Graphics-In-game", "Unit" + std::to_string(r + 1) + "-Icon").Get());
  StandardButtonPictures(*BTN_Rearm);
  for (TCGButton* button : {BTN_Left_Foto, BTN_Left_Armor, BTN_Left_Weapon}) {
    button->SetDefaultPicture(GetImgForBTNEngine(false, "ArrowLeft").Get());
    button->SetHoverPicture(GetImgForBTNEngine(true, "ArrowLeft").Get());
  }
  for (TCGButton* button : {BTN_Right_Foto, BTN_Right_Armor, BTN_Right_Weapon}) {
    button->SetDefaultPicture(GetImgForBTNEngine(false, "ArrowRight").Get());
    button->SetHoverPicture(GetImgForBTNEngine(true, "ArrowRight").Get());
  }
  for (std::size_t n = 1; n <= 11; ++n) L_Text[n]->SetCaption(GetTextFromFile("[Form_Rearm].Text" + std::to_string(n)));
  BTN_Rearm->SetCaption(GetTextFromFile("[Buttons].BTN_Rearm.Text"));
  // Only the ranks show until one is chosen.
  for (TControl* control : std::initializer_list<TControl*>{
           Img_Logo_Unit, Img_Logo_Armor, Img_Logo_Weapon, BTN_Left_Foto, BTN_Right_Foto, BTN_Left_Armor,
           BTN_Right_Armor, BTN_Left_Weapon, BTN_Right_Weapon, L_Stats_Unit, Img_Armor, L_Count_Armor_Stock,
           L_Count_Armor_Need, Img_Weapon, L_Count_Weapon_Stock, L_Count_Weapon_Need, Resource_Money, L_NowCost,
           Resource_Money2, L_NextCost, Resource_Commands, L_Count_Commands, BTN_Rearm})
    control->SetVisible(false);
  // Of these captions the eighth alone stays visible. ShowUnitForRearm brings up 3,
  // changeAmmunitionUnit 4 to 7 and ShowPrices 9 to 11.
  for (std::size_t n = 2; n <= 11; ++n) L_Text[n]->SetVisible(n == 8);
}

// Writes each rank's unit count beside its picture. The label array has four places, so the
// ordinals of TTypeRecruit must stay within 0 to 3.
void TForm_Rearm::InicializationDynamic() {
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      TCGLabelHelper::SetValue(*L_AllCount_Unit[static_cast<std::size_t>(Ord(rank))],
                               GetAllCountSelectUnitOfFractionInt(AFraction, rank));
  });
}

// Starts over for the rank: first armour and weapon, no change pending, prices hidden. Without a
// lobby or an active fraction it returns before touching any control or selectedUnit. Both
// candidate lists need at least one entry, since entry 0 is dereferenced.
void TForm_Rearm::ShowUnitForRearm(TTypeRecruit ARank) {
  ArmorStep = WeaponStep = FaceStep = 0;
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  std::string image, folder;
  {
    // The lock covers reading the fraction and building Armor. The picture name and the folder are
    // copied into local strings, so that loading pictures and listing files below can run after it
    // is released.
    TLobbyReadLock lock(*lobby);
    const TFractionData* fraction = lobby->GetActivePlayer();
    if (!fraction) return;
    image = fraction->UnitTemplates(ARank).Image;
    folder = fraction->Info().UnitImagesFolder();
    Armor = std::make_unique<TArmorDataForUnit>(ARank, fraction->FractionIndex());
  }
  ShowPortrait(*Img_Logo_Unit, image);
  // The hint doubles as storage: BTN_RearmClick sends it as the chosen face, so it has to change
  // together with the portrait.
  Img_Logo_Unit->SetHint(image);
  ShowGoodPicture(*Img_Logo_Armor, *Armor->Armors[0]);
  ShowGoodPicture(*Img_Logo_Weapon, *Armor->Weapons[0]);
  for (TControl* control : std::initializer_list<TControl*>{BTN_Left_Foto, BTN_Right_Foto, BTN_Left_Armor,
                                                            BTN_Right_Armor, BTN_Left_Weapon, BTN_Right_Weapon,
                                                            L_Text[3]})
    control->SetVisible(true);
  for (TCGLabel* label : {L_Count_Armor_Stock, L_Count_Armor_Need, L_Count_Weapon_Stock, L_Count_Weapon_Need}) {
    label->SetVisible(false);
    label->SetCaption("");
  }
  // Hiding the two pictures drops a change left pending by the rank shown before; otherwise the
  // new rank would start with BTN_Rearm ready to send an item nobody chose.
  for (TControl* control :
       std::initializer_list<TControl*>{Img_Armor, Img_Weapon, L_Text[4], L_Text[5], L_Text[6], L_Text[7]})
    control->SetVisible(false);
  ShowPrices(false);
  // Entry 0 is the template's present picture and the folder's pictures follow from 1. With 300
  // files MaxFace is min(300, 255) = 255; with none it is 0. Entries above MaxFace may still name
  // pictures of an earlier rank, but the right arrow stops before them.
  ListFaces[0] = image;
  const std::vector<std::string> pictures = rearm::UnitPictures(folder);
  // The list holds 255 pictures besides the template's.
  MaxFace = static_cast<std::int32_t>(std::min<std::size_t>(pictures.size(), ListFaces.size() - 1));
  for (std::int32_t i = 0; i < MaxFace; ++i)
    ListFaces[static_cast<std::size_t>(i + 1)] = pictures[static_cast<std::size_t>(i)];
  Img_Logo_Unit->SetVisible(true);
  Img_Logo_Armor->SetVisible(true);
  Img_Logo_Weapon->SetVisible(true);
  selectedUnit = ARank;
  UnitStatsForRearm();
}

// Describes the two items at the current steps, whether or not they differ from the template. The
// values are passed by position, weapon and armour mixed, so their order has to agree with the
// AmmunitionDescription text.
void TForm_Rearm::UnitStatsForRearm() {
  if (!Armor) return;
  const TGoodsInfo& armor = *Armor->Armors[ArmorStep];
  const TGoodsInfo& weapon = *Armor->Weapons[WeaponStep];
  L_Stats_Unit->SetVisible(true);
  L_Stats_Unit->SetCaption(KeyWith("[Common_Strings].AmmunitionDescription",
                                   {weapon.PVP(), weapon.PVM(), armor.PVP(), armor.PVM(), armor.AntiRad(),
                                    weapon.Range(), weapon.Consum(), armor.Mass()}));
}

// The visibility is the state itself, set by changeAmmunitionUnit and cleared when a rank is
// picked. Showing or hiding these pictures for another purpose would change what BTN_RearmClick
// sends.
bool TForm_Rearm::ArmorChangePending() const { return Img_Armor->Visible(); }
bool TForm_Rearm::WeaponChangePending() const { return Img_Weapon->Visible(); }

// Redraws one kind after its step has moved, then works out the prices from both kinds together.
// Any AKind other than "Armor" is taken as the weapon.
void TForm_Rearm::changeAmmunitionUnit(const std::string& AKind) {
  if (!Armor) return;
  const bool isArmor = SameText(AKind, "Armor");
  const TGoodsInfo& candidate = isArmor ? *Armor->Armors[ArmorStep] : *Armor->Weapons[WeaponStep];
  ShowGoodPicture(isArmor ? *Img_Logo_Armor : *Img_Logo_Weapon, candidate);
  std::string current;
  std::int32_t stock = 0;
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    const TUnitTemplate& unit = AFraction.UnitTemplates(selectedUnit);
    current = isArmor ? unit.Armor : unit.Weapon;
    stock = AFraction.GetStock(candidate.Identificator());
  });
  // Identifiers are compared without regard to case. Stepping back to the template's own item
  // hides the stock rows again and, if the other kind is unchanged too, the prices and BTN_Rearm.
  const bool pending = !SameText(candidate.Identificator(), current);
  TCGImage* picture = isArmor ? Img_Armor : Img_Weapon;
  TCGLabel* stockLabel = isArmor ? L_Count_Armor_Stock : L_Count_Weapon_Stock;
  TCGLabel* needLabel = isArmor ? L_Count_Armor_Need : L_Count_Weapon_Need;
  // The captions go in pairs, stock then need: 4 and 5 for the armour, 6 and 7 for the weapon.
  const std::size_t caption = isArmor ? 4 : 6;
  if (pending) {
    ShowGoodPicture(*picture, candidate);
    TCGLabelHelper::SetValue(*stockLabel, stock);
    TCGLabelHelper::SetValue(*needLabel, GetCountGoodForRearm(selectedUnit));
  }
  for (TControl* control :
       std::initializer_list<TControl*>{picture, stockLabel, needLabel, L_Text[caption], L_Text[caption + 1]})
    control->SetVisible(pending);
  UnitStatsForRearm();
  // This must come after the visibility is set above, since both functions read it. One pending
  // kind is enough, so undoing the armour keeps the prices while a new weapon is still chosen.
  const bool change = ArmorChangePending() || WeaponChangePending();
  if (change) {
    TCGLabelHelper::SetValue(*L_Count_Commands, GetCmdCostForRearm(selectedUnit));
    // The ordinal counts from 0 and the rank number from 1, so the third rank passes 2 + 1 = 3.
    TCGLabelHelper::SetValue(*L_NextCost, GetUnitNewCostForReam(Ord(selectedUnit) + 1));
    std::int32_t now = 0;
    WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) { now = AFraction.GetCostOfUnit(selectedUnit); });
    TCGLabelHelper::SetValue(*L_NowCost, now);
  }
  ShowPrices(change);
}

// Hiding also empties the figures, so no price of an earlier choice remains in them. When showing,
// the caller supplies the figures, as changeAmmunitionUnit does just before.
void TForm_Rearm::ShowPrices(bool AShow) {
  for (TControl* control : std::initializer_list<TControl*>{L_Count_Commands, Resource_Commands, L_NextCost, L_NowCost,
                                                            L_Text[9], L_Text[10], L_Text[11], Resource_Money,
                                                            Resource_Money2, BTN_Rearm})
    control->SetVisible(AShow);
  if (AShow) return;
  for (TCGLabel* label : {L_Count_Commands, L_NextCost, L_NowCost}) label->SetCaption("");
}

// Shows the portrait at FaceStep and records its name in the hint. A new face alone does not bring
// up BTN_Rearm: that depends on a pending armour or weapon, and the face then goes along with it.
// An empty name leaves the portrait as it was.
void TForm_Rearm::changeFaceUnit() {
  const std::string& face = ListFaces[static_cast<std::size_t>(FaceStep)];
  if (face.empty()) return;
  Img_Logo_Unit->SetHint(face);
  ShowPortrait(*Img_Logo_Unit, face);
  const bool change = ArmorChangePending() || WeaponChangePending();
  if (change) TCGLabelHelper::SetValue(*L_Count_Commands, GetCmdCostForRearm(selectedUnit));
  else L_Count_Commands->SetCaption("");
  for (TControl* control :
       std::initializer_list<TControl*>{L_Count_Commands, Resource_Commands, L_Text[9], L_Text[10], L_Text[11], BTN_Rearm})
    control->SetVisible(change);
}

// Each unit takes one item, so the need equals the number of units. The result stays 0 if the
// callback is not run.
std::int32_t TForm_Rearm::GetCountGoodForRearm(TTypeRecruit ARank) const {
  std::int32_t count = 0;
  WithActiveFraction(
      [&](TLobbyBase&, const TFractionData& AFraction) { count = GetAllCountSelectUnitOfFractionInt(AFraction, ARank); });
  return count;
}

std::int32_t TForm_Rearm::GetCmdCostForRearm(TTypeRecruit ARank) const {
  std::int32_t cost = 0;
  WithActiveFraction([&](TLobbyBase&, const TFractionData& AFraction) {
    cost = TRearmEvent::GetCost(AFraction, GetAllCountSelectUnitOfFractionInt(AFraction, ARank));
  });
  return cost;
}

// Adds the two shown items' costs to the rank number times the scenario's modificator. With armour
// 300, weapon 500, modificator 100 and rank number 2 that is 300 + 500 + 2 * 100 = 1000.
std::int32_t TForm_Rearm::GetUnitNewCostForReam(std::int32_t ARankNumber) const {
  if (!Armor) return 0;
  const std::int32_t items = CheckedAdd(Armor->Armors[ArmorStep]->Cost(), Armor->Weapons[WeaponStep]->Cost());
  return CheckedAdd(items, CheckedMul(ARankNumber, Constants().UnitCostModificator()));
}

void TForm_Rearm::Img_MiniLogo_UnitClick(TObject* Sender) {
  PlayClickSound();
  const auto tag = static_cast<std::int32_t>(static_cast<TCGControl*>(Sender)->Tag());
  if (tag >= 0 && tag < 4) ShowUnitForRearm(static_cast<TTypeRecruit>(tag));
}

// The reference selects the counter, so one body serves both lists. With three candidates last is
// 2: right from 2 returns early, while left from 0 gives max(-1, 0) = 0 and redraws. The counter
// thus stays a valid index.
void TForm_Rearm::StepAmmunition(bool AArmor, std::int32_t ADelta) {
  PlayClickSound();
  if (!Armor) return;
  std::int32_t& step = AArmor ? ArmorStep : WeaponStep;
  const std::int32_t last = (AArmor ? Armor->Armors.Count() : Armor->Weapons.Count()) - 1;
  // Left always refreshes, even at the first candidate; right at the last does nothing.
  if (ADelta > 0 && step >= last) return;
  step = std::max(step + ADelta, 0);
  changeAmmunitionUnit(AArmor ? "Armor" : "Weapon");
}

void TForm_Rearm::BTN_Left_ArmorClick(TObject*) { StepAmmunition(true, -1); }
void TForm_Rearm::BTN_Right_ArmorClick(TObject*) { StepAmmunition(true, 1); }
void TForm_Rearm::BTN_Left_WeaponClick(TObject*) { StepAmmunition(false, -1); }
void TForm_Rearm::BTN_Right_WeaponClick(TObject*) { StepAmmunition(false, 1); }

void TForm_Rearm::BTN_Left_FotoClick(TObject*) {
  PlayClickSound();
  FaceStep = std::max(FaceStep - 1, 0);
  changeFaceUnit();
}

// MaxFace is itself a valid index, so with two folder pictures the steps run over 0, 1 and 2.
void TForm_Rearm::BTN_Right_FotoClick(TObject*) {
  PlayClickSound();
  if (FaceStep + 1 <= MaxFace) ++FaceStep;
  changeFaceUnit();
}

// The rank and the face are sent each time, an item just when its change is pending. The screen
// closes on success alone, so after a refusal the player's choice is still there.
void TForm_Rearm::BTN_RearmClick(TObject*) {
  PlayClickSound();
  if (!Armor || !FractionCanAct()) return;
  auto event = GetEventFactory().CreateEvent<TRearmEvent>();
  event->SetUnitType(selectedUnit);
  if (WeaponChangePending()) event->SetWeapon(Armor->Weapons[WeaponStep]->Identificator());
  if (ArmorChangePending()) event->SetArmor(Armor->Armors[ArmorStep]->Identificator());
  event->SetFace(Img_Logo_Unit->Hint());
  if (SubmitOrShowRefusal(std::move(event))) Close();
}

TForm_Rearm* CreateRearm(TComponent* AOwner) { return CreateScreen(AOwner, Form_Rearm, "Form_Rearm"); }
