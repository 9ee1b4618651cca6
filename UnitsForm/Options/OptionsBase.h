#pragma once
// The frame the four option tabs share (video, sound, interface, other): the title, the tab
// buttons, the label naming the tab, back and reset, the order in which a tab fills itself and
// the saving of the settings file when a tab closes; and the radio buttons of every tab, plain
// buttons whose pictures show whether they are marked. Exactly one tab is on the dialog stack
// at a time. Main thread only.

#include <cstdint>
#include <string>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGFontGenerator;
class TCGLabel;

class TfrmOptionsBase : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  void DesignLayout();

  // InicializationStatic, then InicializationDynamic; every opener of a tab calls it first.
  void Inicialization();
  // Background, button pictures, captions; each tab then disables its own tab button.
  virtual void InicializationStatic();
  // The tab's controls from the settings in effect.
  virtual void InicializationDynamic() {}

  void BTN_TabVideoClick(TObject* Sender);
  void BTN_TabSoundClick(TObject* Sender);
  void BTN_TabInterfaceClick(TObject* Sender);
  void BTN_TabOtherClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);
  // Asks, then puts every option but [Stats] back to the shipped values (the file is saved
  // when the tab closes).
  void BTN_ResetSettingsClick(TObject* Sender);

  TCGLabel* Form_Options = nullptr;  // the title; it keeps its designed caption
  TCGButton* BTN_TabVideo = nullptr;
  TCGButton* BTN_TabSound = nullptr;
  TCGButton* BTN_TabInterface = nullptr;
  TCGButton* BTN_TabOther = nullptr;
  TCGLabel* L_CurrenTab = nullptr;
  TCGButton* BTN_Back = nullptr;
  TCGButton* BTN_ResetSettings = nullptr;

  static constexpr std::int32_t kWidth = 1280;
  static constexpr std::int32_t kHeight = 700;

  // The pictures of a radio button marked or not (normal and hover).
  static void SetRadioPictures(TCGButton& AButton, bool AMarked);

protected:
  // The inherited closing, then the settings file is saved.
  void OnClosing() override;

  // --- the rows of the tabs, laid out alike ---
  // The top of row ARow (from 0).
  static std::int32_t RowTop(std::int32_t ARow);
  // A fixed-size label of the row, vertically centred.
  TCGLabel* RowLabel(const std::string& AName, std::int32_t ARow, std::int32_t ALeft, std::int32_t AWidth,
                     TColor AColour = clWhite);
  // A radio button of the row at ALeft; its hint shows in AHint (may be null) while the mouse is
  // over it.
  TCGButton* RowRadio(const std::string& AName, std::int32_t ARow, std::int32_t ALeft, std::intptr_t ATag,
                      TCGLabel* AHint);
  // A radio button at its own place.
  TCGButton* Radio(const std::string& AName, TWinControl* AParent, std::int32_t ALeft, std::int32_t ATop,
                   std::intptr_t ATag, TCGLabel* AHint);
  // Columns of a row.
  static constexpr std::int32_t kCaptionLeft = 40;
  static constexpr std::int32_t kCaptionWidth = 440;
  static constexpr std::int32_t kCurrentLeft = 490;
  static constexpr std::int32_t kCurrentWidth = 110;
  static constexpr std::int32_t kStatusLeft = 600;
  static constexpr std::int32_t kStatusWidth = 200;
  static constexpr std::int32_t kRadioLeft = 810;
  static constexpr std::int32_t kRadioPitch = 40;
  static constexpr std::int32_t kRadioSide = 25;
  static constexpr std::int32_t kRowHeight = 40;

private:
  // Closes this tab and puts ATab in its place.
  void OpenTab(TfrmOptionsBase& ATab);
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};
