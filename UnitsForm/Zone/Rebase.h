#pragma once
// Moving the main base: the share of the stock a fallen main base loses and the command points
// of the move, before the zone becomes the fraction's main base. Main thread only.

#include <cstdint>

#include "UnitsForm/Zone/ZoneScreen.h"

class TForm_Rebase : public TZoneCostScreen {
public:
  using inherited = TZoneCostScreen;
  using TZoneCostScreen::TZoneCostScreen;
  ~TForm_Rebase() override;
  void DesignLayout();

  // Moving the main base to zone AZone, asked over the screen below.
  void Show(std::int32_t AZone, bool AHideParent);
  void Inicialization();
  void InicializationStatic();
  // The share lost with the base and the cost, for the active player.
  void InicializationDynamic();
  // Moves the base; a refusal is shown; the screen closes either way.
  void BTN_RebaseClick(TObject* Sender);

  TCGButton* BTN_Rebase = nullptr;

protected:
  const char* ActionButtonName() const override { return "BTN_Rebase"; }
  void ActionClick(TObject* Sender) override { BTN_RebaseClick(Sender); }
};

extern TForm_Rebase* Form_Rebase;

TForm_Rebase* CreateRebase(TComponent* AOwner);
