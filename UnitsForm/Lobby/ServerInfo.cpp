/*
 * Builds and runs the window that gives a host two ready-made join links and a list of addresses.
 * DesignLayout creates the controls and has to run before Inicialization, which writes the texts
 * and links into them. Both links come from one TConnectionList through GetURN, and the copy
 * handler reads them back from the edit fields, so the window keeps no reference to that list. If
 * the addresses change, the window shows it after another call of Inicialization.
 */
#include "UnitsForm/Lobby/ServerInfo.h"

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "network/ConnectionList.h"
#include "network/SocketUtils.h"
#include "platform/Window.h"

TfServerInfo* Window_ServerInfo = nullptr;

namespace serverinfo {

constexpr std::int32_t kMargin = 40;
constexpr std::int32_t kTextHeight = 54;
constexpr std::int32_t kFieldHeight = 32;
constexpr std::int32_t kCopyWidth = 160;
constexpr TColor kSelection = 0x808080;

TCGLabel* TextLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, std::int32_t ATop, std::int32_t AHeight) {
  // The width is what both margins leave: 820 - 2 * 40 = 740.
  PlaceLabel(ALabel, AFont, kMargin, ATop, TfServerInfo::kWidth - 2 * kMargin, AHeight, clWhite);
  ALabel->SetWordWrap(true);
  // Bottom layout keeps a short text close to the field or list under it, while the wrapped lines
  // of a longer one grow upwards within the fixed height.
  ALabel->SetLayout(tlBottom);
  return ALabel;
}

TCGEdit* LinkField(TCGEdit* AEdit, TCGFontGenerator* AFont, std::int32_t ATop) {
  // Leaves room for the copy button and a gap of 10: 820 - 80 - 160 - 10 = 570, so the field ends
  // at 610 and the button starts at 620.
  AEdit->SetBounds(kMargin, ATop, TfServerInfo::kWidth - 2 * kMargin - kCopyWidth - 10, kFieldHeight);
  AEdit->SetFontGenerator(AFont);
  // The copy handler takes the text from the field itself, so an edited field would put an altered
  // link on the clipboard.
  AEdit->SetReadOnly(true);
  AEdit->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  return AEdit;
}

}  // namespace serverinfo

std::string ProgramLink(const TConnectionList& AConnections) {
  return std::string(ConnectLinkPrefix) + AConnections.GetURN();
}

std::string WebLink(const TConnectionList& AConnections) {
  // The code becomes the whole query, without a parameter name; the page has to read it in that
  // form.
  return std::string(kConnectPageUrl) + "?" + AConnections.GetURN();
}

TfServerInfo::~TfServerInfo() {
  // The global is cleared only while it still points here, so destroying an older window leaves a
  // newer one registered.
  if (Window_ServerInfo == this) Window_ServerInfo = nullptr;
}

void TfServerInfo::DesignLayout() {
  using namespace serverinfo;
  SetBounds(0, 0, kWidth, kHeight);
  TCGFontGenerator* text = DesignReference<TCGFontGenerator>("fMain.fg14");
  TCGFontGenerator* small = DesignReference<TCGFontGenerator>("fMain.fg10");
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  L_Form = PlaceLabel(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgBig"), 0, 16, kWidth,
                      44, clWhite);
  L_Form->SetAlignment(taCenter);
  // Running top edge of the next row. With the present sizes the rows start at 64, 124, 170, 230,
  // 276 and 314; changing one height moves everything below it.
  std::int32_t top = 64;
  L_Text1 = TextLabel(Design<TCGLabel>("L_Text1", this), text, top, kTextHeight);
  top += kTextHeight + 6;
  eHostAddress = LinkField(Design<TCGEdit>("eHostAddress", this), small, top);
  BTN_Copy = Design<TCGButton>("BTN_Copy", this);
  // The button is 12 taller than the field (44 against 32), so starting 6 higher centres it on the
  // field.
  BTN_Copy->SetBounds(kWidth - kMargin - kCopyWidth, top - 6, kCopyWidth, 44);
  top += kFieldHeight + 14;
  L_Text2 = TextLabel(Design<TCGLabel>("L_Text2", this), text, top, kTextHeight);
  top += kTextHeight + 6;
  eHostAddress2 = LinkField(Design<TCGEdit>("eHostAddress2", this), small, top);
  BTN_Copy2 = Design<TCGButton>("BTN_Copy2", this);
  BTN_Copy2->SetBounds(kWidth - kMargin - kCopyWidth, top - 6, kCopyWidth, 44);
  for (TCGButton* copy : {BTN_Copy, BTN_Copy2}) {
    StyleButton(*copy, buttons);
    // One handler serves both buttons and tells them apart by Sender.
    copy->OnClick = Handler(&TfServerInfo::BTN_CopyClick);
  }
  top += kFieldHeight + 14;
  L_Text3 = TextLabel(Design<TCGLabel>("L_Text3", this), text, top, 32);
  top += 38;
  lbActualIPs = Design<TCGListBox>("lbActualIPs", this);
  // The list takes the remaining height: 600 - 314 - 80 = 206, ending at 520, which leaves the
  // back button at 534 clear of it.
  lbActualIPs->SetBounds(kMargin, top, kWidth - 2 * kMargin, kHeight - top - 80);
  lbActualIPs->SetFontGenerator(text);
  lbActualIPs->SetBackground(GetSolidBrush(clBlack, 1.0f).Get());
  lbActualIPs->SetSelectionBackground(GetSolidBrush(kSelection, 1.0f).Get());
  lbActualIPs->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  BTN_Back = Design<TCGButton>("BTN_Back", this);
  BTN_Back->SetBounds((kWidth - 200) / 2, kHeight - 66, 200, 50);
  StyleButton(*BTN_Back, buttons);
  BTN_Back->OnClick = Handler(&TfServerInfo::BTN_BackClick);
  OnKeyUp = Handler(&TfServerInfo::CGFrameKeyUp);
}

void TfServerInfo::Inicialization(const TConnectionList& AConnections) {
  SetBackground(GetInterfaceImage("Graphics", "MultiplayerType-Fon").Get());
  for (TCGButton* button : {BTN_Copy, BTN_Copy2, BTN_Back}) StandardButtonPictures(*button);
  BTN_Copy->SetCaption(GetTextFromFile("[Buttons].BTN_Copy.Text"));
  BTN_Copy2->SetCaption(GetTextFromFile("[Buttons].BTN_Copy.Text"));
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  L_Form->SetCaption(GetTextFromFile("[Window_ServerInfo].TitleText"));
  L_Text1->SetCaption(GetTextFromFile("[Window_ServerInfo].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Window_ServerInfo].Text2"));
  L_Text3->SetCaption(GetTextFromFile("[Window_ServerInfo].Text3"));
  // The numbering runs against the order of the functions: the second field holds the program
  // link, the first the web link. BTN_CopyClick relies on the fields, not on the kind of link.
  eHostAddress2->SetText(ProgramLink(AConnections));
  eHostAddress->SetText(WebLink(AConnections));
  std::vector<std::string> addresses;
  // Steam entries are left out, since this list shows IP addresses. If nothing else is present,
  // the list gets an empty set of items.
  for (const TAddressInfo& entry : AConnections.NetworkInterfaces())
    if (entry.AddressType != TAddressInfo::TAddressType::atSteam) addresses.push_back(GetIPAddress(entry.Addr));
  lbActualIPs->SetItems(addresses);
}

void TfServerInfo::BTN_CopyClick(TObject* Sender) {
  PlayClickSound();
  // Any sender other than BTN_Copy2 selects the first field, so a third copy button would need its
  // own case here.
  const TCGEdit* field = Sender == BTN_Copy2 ? eHostAddress2 : eHostAddress;
  Platform().SetClipboardText(field->Text());
  ShowMessage(GetTextFromFile("[fServerInfo].Message1"));
}

void TfServerInfo::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TfServerInfo::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Escape takes the same path as the back button, click sound included, but only while this
  // window is the one that takes keys.
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

TfServerInfo* CreateServerInfo(TComponent* AOwner) { return CreateScreen(AOwner, Window_ServerInfo, "Window_ServerInfo"); }
