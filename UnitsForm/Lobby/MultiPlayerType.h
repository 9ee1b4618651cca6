#pragma once
// The screen on which a player chooses how to play with others: hot seat at this machine,
// hosting a network game on a port, or joining one by an address or a connection link. While
// it is open it reads this machine's network addresses, which the host's links and the
// client's connector use; hosting and joining wait until they are read. It is also where a
// link from the command line or from another start of the program joins a game. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGEdit;
class TCGLabel;
class TCGListBox;
class TCGPanel;
class TCGSpinEdit;
class TConnectionList;

class TForm_MultiPlayerType : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  explicit TForm_MultiPlayerType(TComponent* AOwner);
  // Lets go of the main window's link handler.
  ~TForm_MultiPlayerType() override;
  void DesignLayout();

  // The texts, pictures and the recent addresses; the main menu then shows the screen.
  void Inicialization();
  // Joins the host at the addresses of AList: a client lobby is installed and the lobby screen
  // waits for it.
  void ConnectTo(std::unique_ptr<TConnectionList> AList);
  // A link given on the command line or handed over by another start: decoded and joined; one
  // that cannot be decoded is refused with its reason and makes no lobby.
  void ConnectToLink(const std::string& ALink);

  void BTN_HotSeatClick(TObject* Sender);
  void BTN_LocalHostClick(TObject* Sender);
  void BTN_LocalClientClick(TObject* Sender);
  void lbLastIPsClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);
  // The addresses of this machine have been read into AList (main thread); one that cannot be
  // written as text is reported.
  void HostEnumerationFinished(const TConnectionList& AList);

  const TConnectionList& NetworkInterfaces() const { return *FNetworkInterfaces; }

  TCGLabel* L_Form = nullptr;
  TCGLabel* L_Hotseat = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_Local = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGButton* BTN_HotSeat = nullptr;
  TCGPanel* CGPanelHost = nullptr;
  TCGLabel* L_Text4 = nullptr;
  TCGLabel* L_Text5 = nullptr;
  TCGSpinEdit* sePort = nullptr;
  TCGButton* BTN_LocalHost = nullptr;
  TCGPanel* CGPanelClient = nullptr;
  TCGLabel* L_Text6 = nullptr;
  TCGLabel* L_Text7 = nullptr;
  TCGEdit* eHostAddress = nullptr;
  TCGListBox* lbLastIPs = nullptr;
  TCGButton* BTN_LocalClient = nullptr;
  TCGButton* BTN_Back = nullptr;

  static constexpr std::int32_t kDefaultPort = 27170;
  static constexpr std::int32_t kWidth = 1280;
  static constexpr std::int32_t kHeight = 700;

protected:
  void OnOpening() override;
  void CMVisibleChanged(TMessage& AMessage) override;

private:
  void InicializationStatic();
  void UpdateLastIPList();
  // The engine's debug mode refuses network games; true when it did.
  bool RefusedInDebug();
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

  std::unique_ptr<TConnectionList> FNetworkInterfaces;
};

extern TForm_MultiPlayerType* Form_MultiPlayerType;

// Makes the screen and installs it as the main window's link handler.
TForm_MultiPlayerType* CreateMultiPlayerType(TComponent* AOwner);
