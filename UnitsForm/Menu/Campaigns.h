#pragma once
// The campaign screen: eight campaign buttons, of which the interface description switches on
// those that exist; until the tutorial has been chosen once, only it opens. Main thread only.

#include <array>
#include <cstdint>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGLabel;

class TForm_Campanings : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  // Drops a lobby still installed (shut-down).
  ~TForm_Campanings() override;
  void DesignLayout();

  // AShouldCloseLobby: Back drops the lobby (single play made it for this screen).
  void Inicialization(bool AShouldCloseLobby);
  void CampClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);
  // The saves list in load mode, over this screen.
  void BTN_LoadSaveClick(TObject* Sender);

  std::array<TCGButton*, 8> Camp{};  // Camp_1 .. Camp_8, tags 0 .. 7
  TCGButton* BTN_Back = nullptr;
  TCGButton* BTN_LoadSave = nullptr;
  TCGLabel* L_Form = nullptr;

  bool CloseLobby() const { return FCloseLobby; }

  // A campaign: its key in the interface description and its folder under "campanings".
  struct TCampaign {
    const char* Code;
    const char* Folder;
  };
  static constexpr std::array<TCampaign, 8> Campaings = {{{"JORV", "jorv"},
                                                           {"JLN", "jln"},
                                                           {"JURM", "jurm"},
                                                           {"JDR", "jdr"},
                                                           {"JTU", "jtu"},
                                                           {"JNET", "jnet"},
                                                           {"JAC", "addons"},
                                                           {"JMODS", "mods"}}};
  // The tutorial's tag.
  static constexpr std::int32_t kTutorial = 4;

  static constexpr std::int32_t kWidth = 1280;
  static constexpr std::int32_t kHeight = 700;

private:
  void InicializationStatic();
  void InicializationDynamic();
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  bool FCloseLobby = false;
};

extern TForm_Campanings* Form_Campanings;

TForm_Campanings* CreateCampanings(TComponent* AOwner);
