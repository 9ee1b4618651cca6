#pragma once
// The other tab of the options: the player's nickname, stored when the tab closes, and, for the
// host of a network game only, the least interval between a player's chat messages. Main
// thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Options/OptionsBase.h"

class TCGEdit;
class TCGPanel;

class TForm_OptionsOther : public TfrmOptionsBase {
public:
  using inherited = TfrmOptionsBase;
  using TfrmOptionsBase::TfrmOptionsBase;
  ~TForm_OptionsOther() override;
  void DesignLayout();

  void InicializationStatic() override;
  void InicializationDynamic() override;

  // Keeps the nickname to its first 11 characters.
  void E_NamePlayerChange(TObject* Sender);
  // Stores the nickname as typed unless it is blank.
  void ChangeName();
  // The eight interval buttons write their tag (milliseconds).
  void RBTN_MTClick(TObject* Sender);
  // Marks the button of the lobby's interval; none for an interval outside the list.
  void SetMTRadioBTNActive();

  TCGLabel* L_Text1 = nullptr;
  TCGEdit* E_NamePlayer = nullptr;
  TCGPanel* cgpMessageTimer = nullptr;
  TCGLabel* L_Text2 = nullptr;
  std::array<TCGButton*, 8> RBTN_MT{};    // RBTN_MT_0 .. RBTN_MT_7
  std::array<TCGLabel*, 8> L_Seconds{};   // under the buttons; the first is L_Off

  // The intervals of the eight buttons, in milliseconds.
  static constexpr std::array<std::int32_t, 8> kIntervals = {0, 1000, 3000, 5000, 10000, 20000, 30000, 60000};
  // The longest nickname, in characters.
  static constexpr std::int32_t kNameLength = 11;

protected:
  // The nickname is stored, the inherited closing saves the file, then a network lobby's slot
  // takes the stored nickname.
  void OnClosing() override;
};

extern TForm_OptionsOther* Form_OptionsOther;

TForm_OptionsOther* CreateOptionsOther(TComponent* AOwner);
