/*
 * Runs the screen where the player chooses between a game on one computer, hosting over the
 * network and joining a host. Each choice builds its lobby, hands it to TGameEngine::SetLobby and
 * only then shows the next screen. A join from the address field and one from a link decode their
 * input differently, but both end in ConnectTo. The form owns one list of the machine's network
 * interfaces, read at opening and lent to the network lobbies; while it is being read, the host
 * and join buttons stay disabled. Remembered addresses live in the engine settings, and the field
 * and the list below it are filled from there.
 */
#include "UnitsForm/Lobby/MultiPlayerType.h"

#include <vector>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameEngine.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsForm/Lobby/InterfaceLobbies.h"
#include "UnitsForm/Lobby/MultiplayerSettings.h"
#include "UnitsForm/Lobby/NetworkRules.h"
#include "UnitsForm/Lobby/ScenarioSettingsForm.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "network/ConnectionList.h"
#include "network/SocketUtils.h"
#include "services/DebugUtils.h"
#include "services/Global.h"

TForm_MultiPlayerType* Form_MultiPlayerType = nullptr;

namespace multiplayertype {

// Two columns: the left one spans 60 to 580, the right one 660 to 1220. The panels on the right
// have the column's full width, and what they hold is placed relative to the panel.
constexpr std::int32_t kLeft = 60;
constexpr std::int32_t kLeftWidth = 520;
constexpr std::int32_t kRight = 660;
constexpr std::int32_t kRightWidth = 560;
// The fields hold an address and port of IPv4 on one line (up to "255.255.255.255:65535").
constexpr std::int32_t kFieldLeft = 120;
constexpr std::int32_t kFieldWidth = 230;
constexpr std::int32_t kFieldHeight = 34;
constexpr TColor kSelection = 0x808080;

// The port as the player typed it. A number put back within 1..65535 as it is typed (65535 for
// a sixth digit) would host the game where nobody looks; hosting refuses a port outside them
// with the reason instead. The arrows and the wheel still step within the bounds.
class TPortEdit : public TCGSpinEdit {
public:
  using TCGSpinEdit::TCGSpinEdit;
  // The text change goes straight to TCGEdit, past the spin edit's own handling; every other
  // message takes the usual way. The bounds set on the field therefore have to be checked again
  // when its text is used, as BTN_LocalHostClick does.
  void Dispatch(TMessage& AMessage) override {
    if (AMessage.Msg == CM_TEXTCHANGED) TCGEdit::Dispatch(AMessage);
    else TCGSpinEdit::Dispatch(AMessage);
  }
};

// Returns the label it was given, so that creating, placing and storing it fit in one statement.
// Wrapped text starts at the top of its bounds; the layout of a single line is left as it is.
TCGLabel* TypeLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, TRect ABounds, bool AWrap) {
  PlaceLabel(ALabel, AFont, ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height(), clWhite);
  ALabel->SetWordWrap(AWrap);
  if (AWrap) ALabel->SetLayout(tlTop);
  return ALabel;
}

}  // namespace multiplayertype

// The form keeps ownership of the interface list: network lobbies get only a plain pointer to it,
// so the list must outlive their use of it.
TForm_MultiPlayerType::TForm_MultiPlayerType(TComponent* AOwner)
    : TCGScreenFrame(AOwner), FNetworkInterfaces(std::make_unique<TConnectionList>()) {}

TForm_MultiPlayerType::~TForm_MultiPlayerType() {
  // Only the form the global names clears the global and the link hook; the end of another
  // instance leaves both to the one in use.
  if (Form_MultiPlayerType != this) return;
  Form_MultiPlayerType = nullptr;
  if (fMain) fMain->OnConnectTo = nullptr;
}

// Creates the controls with their places, styles and handlers. The captions and the address set
// here are only first values: InicializationStatic replaces them with the texts of the language
// and the remembered address.
void TForm_MultiPlayerType::DesignLayout() {
  using namespace multiplayertype;
  SetBounds(0, 0, kWidth, kHeight);
  TCGFontGenerator* big = DesignReference<TCGFontGenerator>("fMain.fgBig");
  TCGFontGenerator* text = DesignReference<TCGFontGenerator>("fMain.fg14");
  TCGFontGenerator* buttons = DesignReference<TCGFontGenerator>("fMain.fgBtns");
  const TRef<TCGSolidBrush> black = GetSolidBrush(clBlack, 1.0f);
  L_Form = TypeLabel(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"),
                Bounds(0, 16, kWidth, 56), false);
  L_Form->SetAlignment(taCenter);

  // Hot seat on the left.
  L_Hotseat = TypeLabel(Design<TCGLabel>("L_Hotseat", this), big, Bounds(kLeft, 96, kLeftWidth, 36), false);
  L_Hotseat->SetCaption("Игра на одном компьютере");
  L_Text1 = TypeLabel(Design<TCGLabel>("L_Text1", this), text, Bounds(kLeft, 140, kLeftWidth, 120), true);
  BTN_HotSeat = Design<TCGButton>("BTN_HotSeat", this);
  // Wide enough for "One computer" in every bundled language on one line.
  BTN_HotSeat->SetBounds(kLeft, 270, 240, 50);
  StyleButton(*BTN_HotSeat, buttons);
  BTN_HotSeat->OnClick = Handler(&TForm_MultiPlayerType::BTN_HotSeatClick);

  // The network on the right: hosting, then joining.
  L_Local = TypeLabel(Design<TCGLabel>("L_Local", this), big, Bounds(kRight, 96, kRightWidth, 36), false);
  L_Local->SetCaption("Игра по сети");
  L_Text2 = TypeLabel(Design<TCGLabel>("L_Text2", this), text, Bounds(kRight, 136, kRightWidth, 50), true);
  L_Text3 = TypeLabel(Design<TCGLabel>("L_Text3", this), text, Bounds(kRight, 186, kRightWidth, 50), true);
  CGPanelHost = Design<TCGPanel>("CGPanelHost", this);
  CGPanelHost->SetBounds(kRight, 244, kRightWidth, 92);
  L_Text4 = TypeLabel(Design<TCGLabel>("L_Text4", CGPanelHost), text, Bounds(0, 0, kRightWidth, 30), false);
  L_Text5 = TypeLabel(Design<TCGLabel>("L_Text5", CGPanelHost), text, Bounds(0, 40, kFieldLeft - 10, kFieldHeight), false);
  sePort = Design<TPortEdit>("sePort", CGPanelHost);
  sePort->SetBounds(kFieldLeft, 40, kFieldWidth, kFieldHeight);
  sePort->SetFontGenerator(text);
  sePort->SetBackground(black.Get());
  sePort->SetUpDown(DesignReference<TUpDownTemplate>("fMain.udtBig"));
  // These bounds serve twice: for the arrows and the wheel, and as the limits BTN_LocalHostClick
  // reads back when it checks the typed port.
  sePort->SetMinValue(1);
  sePort->SetMaxValue(65535);
  sePort->SetValue(kDefaultPort);
  BTN_LocalHost = Design<TCGButton>("BTN_LocalHost", CGPanelHost);
  BTN_LocalHost->SetBounds(kRightWidth - 200, 32, 200, 50);
  StyleButton(*BTN_LocalHost, buttons);
  BTN_LocalHost->OnClick = Handler(&TForm_MultiPlayerType::BTN_LocalHostClick);

  CGPanelClient = Design<TCGPanel>("CGPanelClient", this);
  CGPanelClient->SetBounds(kRight, 350, kRightWidth, 270);
  L_Text6 = TypeLabel(Design<TCGLabel>("L_Text6", CGPanelClient), text, Bounds(0, 0, kRightWidth, 30), false);
  L_Text7 = TypeLabel(Design<TCGLabel>("L_Text7", CGPanelClient), text, Bounds(0, 40, kFieldLeft - 10, kFieldHeight), false);
  eHostAddress = Design<TCGEdit>("eHostAddress", CGPanelClient);
  eHostAddress->SetBounds(kFieldLeft, 40, kFieldWidth, kFieldHeight);
  eHostAddress->SetFontGenerator(text);
  eHostAddress->SetBackground(black.Get());
  eHostAddress->SetText("127.0.0.1:27170");
  lbLastIPs = Design<TCGListBox>("lbLastIPs", CGPanelClient);
  // Starts 10 below the address field, at 84, and ends at 254, inside the panel's height of 270.
  lbLastIPs->SetBounds(kFieldLeft, 40 + kFieldHeight + 10, kFieldWidth, 170);
  lbLastIPs->SetFontGenerator(text);
  lbLastIPs->SetBackground(black.Get());
  lbLastIPs->SetSelectionBackground(GetSolidBrush(kSelection, 1.0f).Get());
  lbLastIPs->SetVerticalScrollBar(DesignReference<TCGScrollBarTemplate>("fMain.sbVertical"));
  lbLastIPs->SetCursor(crHandPoint);
  lbLastIPs->OnClick = Handler(&TForm_MultiPlayerType::lbLastIPsClick);
  // A double click shares the join button's handler, which reads the address field and not the
  // list; the field is filled by lbLastIPsClick.
  lbLastIPs->OnDblClick = Handler(&TForm_MultiPlayerType::BTN_LocalClientClick);
  BTN_LocalClient = Design<TCGButton>("BTN_LocalClient", CGPanelClient);
  BTN_LocalClient->SetBounds(kRightWidth - 200, 32, 200, 50);
  StyleButton(*BTN_LocalClient, buttons);
  BTN_LocalClient->OnClick = Handler(&TForm_MultiPlayerType::BTN_LocalClientClick);

  BTN_Back = Design<TCGButton>("BTN_Back", this);
  BTN_Back->SetBounds(kLeft, kHeight - 66, 200, 50);
  StyleButton(*BTN_Back, buttons);
  BTN_Back->OnClick = Handler(&TForm_MultiPlayerType::BTN_BackClick);
  OnKeyUp = Handler(&TForm_MultiPlayerType::CGFrameKeyUp);
}

void TForm_MultiPlayerType::Inicialization() { InicializationStatic(); }

// Loads everything that depends on the graphics and the language, and resets the address field to
// the remembered address, so text typed there before is replaced.
void TForm_MultiPlayerType::InicializationStatic() {
  SetBackground(GetInterfaceImage("Graphics", "MultiplayerType-Fon").Get());
  for (TCGButton* button : {BTN_HotSeat, BTN_LocalHost, BTN_LocalClient, BTN_Back}) StandardButtonPictures(*button);
  L_Form->SetCaption(GetTextFromFile("[Common_Strings].MultiPlayer"));
  L_Hotseat->SetCaption(GetTextFromFile("[Common_Strings].Hotseat"));
  L_Local->SetCaption(GetTextFromFile("[Common_Strings].Network"));
  L_Text1->SetCaption(GetTextFromFile("[Form_MultiplayerTypeSelect].Text1"));
  L_Text2->SetCaption(GetTextFromFile("[Form_MultiplayerTypeSelect].Text2"));
  L_Text3->SetCaption(GetTextFromFile("[Form_MultiplayerTypeSelect].Text3"));
  L_Text4->SetCaption(GetTextFromFile("[Form_MultiplayerTypeSelect].Text4"));
  L_Text5->SetCaption(GetTextFromFile("[Form_MultiplayerTypeSelect].Text5"));
  L_Text6->SetCaption(GetTextFromFile("[Form_MultiplayerTypeSelect].Text6"));
  L_Text7->SetCaption(GetTextFromFile("[Form_MultiplayerTypeSelect].Text7"));
  BTN_HotSeat->SetCaption(GetTextFromFile("[Buttons].BTN_HotSeat.Text"));
  BTN_LocalHost->SetCaption(GetTextFromFile("[Buttons].BTN_LocalHost.Text"));
  BTN_LocalClient->SetCaption(GetTextFromFile("[Buttons].BTN_LocalClient.Text"));
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
  // OnOpening takes a disabled host button for a reading still under way and returns at once;
  // enabled here, the button lets the next opening start one.
  BTN_LocalHost->SetEnabled(true);
  // Must come before UpdateLastIPList, which looks for this text among the remembered addresses to
  // select its row.
  eHostAddress->SetText(GetLastestIPLocalAdressForConnectStr());
  UpdateLastIPList();
}

void TForm_MultiPlayerType::UpdateLastIPList() {
  const std::vector<std::string> addresses = GetLastestIPLocalAdresses();
  lbLastIPs->SetItems(addresses);
  // Nothing stays selected when the field's text is not in the list. The comparison is of exact
  // text, so the same host written differently does not count as a match.
  lbLastIPs->SetItemIndex(-1);
  for (std::size_t i = 0; i < addresses.size(); ++i)
    if (addresses[i] == eHostAddress->Text()) lbLastIPs->SetItemIndex(static_cast<std::int32_t>(i));
}

void TForm_MultiPlayerType::OnOpening() {
  // One reading at a time: the buttons wait for it.
  if (!BTN_LocalHost->Enabled()) return;
  // The disabled button doubles as the mark of a running reading, which the check above tests.
  // HostEnumerationFinished enables both buttons again, and until then neither hosting nor joining
  // can be started from them.
  BTN_LocalHost->SetEnabled(false);
  BTN_LocalClient->SetEnabled(false);
  // Set before the reading starts, so that its end cannot be missed. The handler holds this form
  // by plain pointer, and the list it is set on belongs to the form.
  FNetworkInterfaces->SetOnHostEnumerationFinished([this](TConnectionList& AList) { HostEnumerationFinished(AList); });
  FNetworkInterfaces->UpdateNetworkInterfaces();
}

void TForm_MultiPlayerType::HostEnumerationFinished(const TConnectionList& AList) {
  // Each address is offered as text (the host's links, the server information): one that
  // cannot be written is named by its interface.
  for (const TAddressInfo& entry : AList.NetworkInterfaces()) {
    std::int32_t error = 0;
    // Only the failure matters here, the text itself is dropped. An address that fails is reported
    // and stays in the list, and the loop goes on to the next.
    if (!IPAddressText(entry.Addr, error))
      TGlobal::ShowErrorMessage(FormatDataText(GetTextFromFile("[Other].Exception_71"), entry.Description, error));
  }
  // Reached whatever the loop reported: one bad address, or no address at all, does not keep the
  // player from hosting or joining.
  BTN_LocalHost->SetEnabled(true);
  BTN_LocalClient->SetEnabled(true);
}

// Besides the inherited work, refreshes the remembered addresses and saves the settings when the
// form is visible but not enabled. A form being destroyed is left out, as its controls may no
// longer be usable.
void TForm_MultiPlayerType::CMVisibleChanged(TMessage& AMessage) {
  inherited::CMVisibleChanged(AMessage);
  // Uncovered when the screen above closed: a join may have remembered an address.
  if (Visible() && !Enabled() && !ComponentState().Contains(csDestroying)) {
    UpdateLastIPList();
    SaveGameSettingsFile();
  }
}

// Tells the player the reason itself, so a caller has only to return when this is true. Hosting
// and the join button ask it before they read their fields; the game on one computer does not.
bool TForm_MultiPlayerType::RefusedInDebug() {
  if (!GetDebugStatus()) return false;
  ShowMessage(GetTextFromFile("[Other].Exception_33"));
  return true;
}

void TForm_MultiPlayerType::BTN_HotSeatClick(TObject*) {
  PlayClickSound();
  SaveGameSettingsFile();
  // The lobby is set before the settings screen shows, so that screen never opens on the lobby of
  // an earlier choice.
  TGameEngine::SetLobby(TLobbyPtr(new TLocalGameLobby(8, fMain->Discord())));
  Form_MultiplayerSettings->ShowForm();
}

void TForm_MultiPlayerType::BTN_LocalHostClick(TObject*) {
  PlayClickSound();
  if (RefusedInDebug()) return;
  std::int32_t port = 0;
  // The text is parsed rather than the spin value taken, because typed text is not put back within
  // the bounds: "70000" is a number but above 65535, and is refused here. What passes fits in 16
  // bits, so the cast below loses nothing.
  if (!TryStrToInt(sePort->Text(), port) || port < sePort->MinValue() || port > sePort->MaxValue()) {
    ShowMessage(GetTextFromFile("[Form_MultiplayerTypeSelect].Message_3"));
    // Back in the field, the refused port stands selected for the next one typed.
    sePort->SelectAll();
    return;
  }
  SaveGameSettingsFile();
  // No firewall is managed here: the README tells a host which port to open.
  TGameEngine::SetLobby(TLobbyPtr(
      new TLobbyIPHostInterface(fMain->Discord(), FNetworkInterfaces.get(), static_cast<std::uint16_t>(port))));
  Form_MultiplayerSettings->ShowForm();
}

void TForm_MultiPlayerType::BTN_LocalClientClick(TObject*) {
  PlayClickSound();
  if (RefusedInDebug()) return;
  const std::string text = eHostAddress->Text();
  std::unique_ptr<TConnectionList> list;
  try {
    // Bad input can end in two ways: an exception, whose own message is shown, or a null list,
    // which gets the general message below. Both return before the settings or the current lobby
    // are touched.
    list = JoinConnectionList(text);
  } catch (const Exception& e) {
    TGlobal::ShowErrorMessage(e.Message());
    return;
  }
  if (!list) {
    ShowMessage(GetTextFromFile("[Other].Exception_69"));
    return;
  }
  // Only a plain address is remembered for the next time; a connect link typed into the field
  // joins without being stored.
  if (!IsConnectLink(text)) {
    TEngineSettings::WriteEngineSettings("Stats", "LatestIPLocalConnect", text);
    // Saved at once: the host's scenario, chosen as the client joins, reads the settings file
    // again, which would lose a value only written.
    SaveGameSettingsFile();
  }
  ConnectTo(std::move(list));
}

void TForm_MultiPlayerType::lbLastIPsClick(TObject*) {
  const std::int32_t index = lbLastIPs->ItemIndex();
  // With no row selected the index is negative, and the field keeps what the player typed.
  if (index >= 0 && index < lbLastIPs->Count()) eHostAddress->SetText(lbLastIPs->Items().Get(index));
}

// Takes over a list its callers have already checked: the new lobby owns it from here on, while
// the interface list stays the form's. The lobby is in place before the scenario screen shows.
void TForm_MultiPlayerType::ConnectTo(std::unique_ptr<TConnectionList> AList) {
  TGameEngine::SetLobby(
      TLobbyPtr(new TLobbyIPClientInterface(fMain->Discord(), FNetworkInterfaces.get(), std::move(AList))));
  Form_Scenario_Settings->ShowForm(nullptr);
}

void TForm_MultiPlayerType::ConnectToLink(const std::string& ALink) {
  // The link is outside input: only what decodes to addresses joins.
  const std::string_view code = IsConnectLink(ALink) ? std::string_view(ALink).substr(ConnectLinkPrefix.size())
                                                     : std::string_view(ALink);
  auto list = std::make_unique<TConnectionList>();
  try {
    list->ParseURN(code);
  } catch (const Exception& e) {
    TGlobal::ShowErrorMessage(e.Message());
    return;
  }
  // A code can parse without an exception and still yield no address; such a link is refused here,
  // before it replaces the current lobby.
  if (list->NetworkInterfaces().empty()) {
    ShowMessage(GetTextFromFile("[Other].Exception_69"));
    return;
  }
  ConnectTo(std::move(list));
}

void TForm_MultiPlayerType::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TForm_MultiPlayerType::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Escape does exactly what the Back button does, click sound included, but only while the form
  // takes keys.
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

TForm_MultiPlayerType* CreateMultiPlayerType(TComponent* AOwner) {
  CreateScreen(AOwner, Form_MultiPlayerType, "Form_MultiPlayerType");
  // Needs fMain to exist already. The hook captures nothing and looks the form up at each call, so
  // a link that comes when there is no form is ignored.
  fMain->OnConnectTo = [](const std::string& ALink) {
    if (Form_MultiPlayerType) Form_MultiPlayerType->ConnectToLink(ALink);
  };
  return Form_MultiPlayerType;
}
