#pragma once
// The window that shows the host of a network game how others join: the web link and the
// program link, both carrying the host's connection code, with buttons that copy them, and
// the host's IP addresses the links were made from. Main thread only.

#include <cstdint>
#include <string>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGEdit;
class TCGLabel;
class TCGListBox;
class TConnectionList;

// The page of the project that hands a link on to the program; the code is its query.
constexpr const char* kConnectPageUrl = "https://tessvar.example.org/tessvar_public/connect.html";

// The program's link and the web link to the addresses of AConnections (the same code in both).
std::string ProgramLink(const TConnectionList& AConnections);
std::string WebLink(const TConnectionList& AConnections);

class TfServerInfo : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TfServerInfo() override;
  void DesignLayout();

  // Fills the window from a host's address list; the caller shows it.
  void Inicialization(const TConnectionList& AConnections);
  // Both copy buttons: the link beside the button goes to the clipboard.
  void BTN_CopyClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);

  TCGLabel* L_Form = nullptr;
  TCGLabel* L_Text1 = nullptr;
  TCGEdit* eHostAddress = nullptr;
  TCGButton* BTN_Copy = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGEdit* eHostAddress2 = nullptr;
  TCGButton* BTN_Copy2 = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGListBox* lbActualIPs = nullptr;
  TCGButton* BTN_Back = nullptr;

  static constexpr std::int32_t kWidth = 820;
  static constexpr std::int32_t kHeight = 600;

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TfServerInfo* Window_ServerInfo;

TfServerInfo* CreateServerInfo(TComponent* AOwner);
