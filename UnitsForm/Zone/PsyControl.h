#pragma once
// The psy installation control: the installation (or the mixer) based in a zone, whether it is
// on, what switching it costs, and a button that switches it. Main thread only.

#include <cstdint>

#include "UnitsForm/Zone/ZoneScreen.h"

class TCGImage;

class TForm_PsyControl : public TZoneScreen {
public:
  using inherited = TZoneScreen;
  using TZoneScreen::TZoneScreen;
  ~TForm_PsyControl() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();
  // The installations based in zone Z; the zone number goes into L_About's tag, the status
  // (1 on, 0 off) into L_Status's.
  void InicializationDynamicDependenceObj(std::int32_t Z);
  // Switches the installation of the zone the other way.
  void BTN_ActionClick(TObject* Sender);

  TCGImage* Img_PsyLogo = nullptr;
  TCGLabel* L_About = nullptr;
  TCGLabel* L_Status = nullptr;
  TCGLabel* L_Text = nullptr;
  TCGImage* Resource_Commands = nullptr;
  TCGLabel* L_Cost = nullptr;
  TCGButton* BTN_Action = nullptr;
};

extern TForm_PsyControl* Form_PsyControl;

TForm_PsyControl* CreatePsyControl(TComponent* AOwner);
