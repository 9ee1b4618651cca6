#pragma once
// The spy screen: a spy of a chosen rank sent to see another fraction's zone, with its money
// and command points and its chance, and what it found; the same screen shows a spying of the
// game log again. Main thread only.

#include <array>
#include <cstdint>

#include "SharedGame/GameConstants.h"
#include "UnitsForm/Zone/ZoneScreen.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

class TCGImage;
class TFractionData;

// The spying as the screens show it: a processed one opens the spy screen again.
class TSpyEvent : public TSpyEventBase {
  TV_EVENT_CLASS(TSpyEvent, TSpyEventBase)

public:
  // Fills the spy screen with this spying's outcome; AFromEvent also with its prices and chance.
  void InitForm(bool AFromEvent);
  // The spy screen over the screen below, for the spying fraction (or with the debug setting).
  void TryShow() override;
};

// The command points the spy screen shows for a spy of rank ARank of AFraction: an upgrade sum
// of 0 or less divides by 1 here, where the event divides by 1 only for 0.
std::int32_t SpyScreenCommands(const TFractionData& AFraction, TTypeRecruit ARank);

class TForm_Spy : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_Spy() override;
  void DesignLayout();

  // The zone menu's entry: the active player's spies for zone AZone, shown over the screen below.
  void Show(std::int32_t AZone, bool AHideParent);
  // AViewer's spies for zone AZone, no spy chosen.
  void InicializationDynamicIndependenceObj(const TFractionData& AViewer, std::int32_t AZone);
  void InicializationStatic();
  // AFraction's spies; faces clickable unless AFacesLocked; the found troops' hints name the
  // owner's units once AResultShown or when the zone is in sight.
  void InicializationDynamic(const TFractionData& AFraction, bool ATech, bool AFacesLocked, bool AResultShown,
                             std::int32_t AZone);
  // Every figure unknown, no message, no send button.
  void Default();
  void SelectSpy(TTypeRecruit ASpy);
  void Face_UnitClick(TObject* Sender);
  void BTN_SendClick(TObject* Sender);

  TTypeRecruit SelectedSpy() const { return FSelectedSpy; }
  std::int32_t ZoneNumber() const { return FZone; }

  std::array<TCGImage*, 4> Face_Unit{};
  std::array<TCGLabel*, 9> L_Text{};  // L_Text1 to L_Text9
  TCGImage* Resource_Money = nullptr;
  TCGLabel* L_Money = nullptr;
  TCGImage* Resource_Comands = nullptr;
  TCGLabel* L_Comands = nullptr;
  TCGLabel* L_Сhance = nullptr;  // so named, with a Cyrillic С
  TCGLabel* L_Select_Spy = nullptr;
  TCGLabel* L_Tech = nullptr;
  std::array<TCGImage*, 4> Img_MiniLogo_Unit{};
  std::array<TCGLabel*, 4> L_Count_Unit{};
  TCGLabel* L_Message = nullptr;
  TCGButton* BTN_Send = nullptr;

private:
  TTypeRecruit FSelectedSpy = TTypeRecruit::trNovice;
  std::int32_t FZone = 0;
};

extern TForm_Spy* Form_Spy;

TForm_Spy* CreateSpy(TComponent* AOwner);

// The module "fSpy": the spying shows itself through the spy screen.
void SpyInitialize();
