#pragma once
// Leaving a zone: the zone passes to the scenario's owner of abandoned zones, its units'
// equipment back to the stock, for command points. Main thread only.

#include <cstdint>

#include "UnitsForm/Zone/ZoneScreen.h"

class TForm_LeaveZone : public TZoneCostScreen {
public:
  using inherited = TZoneCostScreen;
  using TZoneCostScreen::TZoneCostScreen;
  ~TForm_LeaveZone() override;
  void DesignLayout();

  // Leaving zone AZone, asked over the screen below.
  void Show(std::int32_t AZone, bool AHideParent);
  void Inicialization();
  void InicializationStatic();
  // The heir of the zone and the cost.
  void InicializationDynamic();
  // Leaves the zone; a refusal is shown; the screen closes either way.
  void BTN_LeaveZoneClick(TObject* Sender);

  TCGButton* BTN_LeaveZone = nullptr;

protected:
  const char* ActionButtonName() const override { return "BTN_LeaveZone"; }
  void ActionClick(TObject* Sender) override { BTN_LeaveZoneClick(Sender); }
};

extern TForm_LeaveZone* Form_LeaveZone;

TForm_LeaveZone* CreateLeaveZone(TComponent* AOwner);
