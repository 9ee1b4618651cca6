#pragma once
// The sound tab of the options: all sound and each of its five kinds switched on and off, with
// a volume in steps of 10. It works on the media player, whose setters store every change in
// the settings; the tab saves the settings file after each change and applies it to what plays.
// Main thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Options/OptionsBase.h"

class TForm_OptionsSound : public TfrmOptionsBase {
public:
  using inherited = TfrmOptionsBase;
  using TfrmOptionsBase::TfrmOptionsBase;
  ~TForm_OptionsSound() override;
  void DesignLayout();

  void InicializationStatic() override;
  void InicializationDynamic() override;

  // Restarts the music of the present screen: the main menu's, or in a game the scenario's.
  void UpdateMusic();

  // The status label names the switch's state; the button of the state is marked.
  static void SetRadio(TCGButton& AOn, TCGButton& AOff, bool StatusEnabled, TCGLabel& AStatus);

  // Clicks of the rows' radio buttons: the new state is the button's tag (1 on, 0 off).
  void RBTN_AllSoundClick(TObject* Sender);
  void RBTN_AmbientClick(TObject* Sender);
  void RBTN_Music_Click(TObject* Sender);
  void RBTN_Events_Click(TObject* Sender);
  void RBTN_Interface_Click(TObject* Sender);
  void RBTN_Voice_Click(TObject* Sender);
  // A volume button pressed: the left button steps by the tag (-10, 10), the right one goes to
  // 0 (minus) or 100 (plus).
  void MBTN_SoundVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MBTN_AmbientVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MBTN_MusicVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MBTN_EventsVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MBTN_InterfaceVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MBTN_VoiceVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // The six rows, top to bottom: all sound, ambient, music, events, interface, voice.
  enum TSoundRow { srAll, srAmbient, srMusic, srEvents, srInterface, srVoice };
  struct TRowControls {
    TCGLabel* Text = nullptr;     // L_Text1 ..
    TCGLabel* Current = nullptr;  // L_Current_1 ..
    TCGLabel* Status = nullptr;   // L_AllSound_Status ..
    TCGButton* On = nullptr;      // RBTN_AllSound_On ..
    TCGButton* Off = nullptr;
    TCGButton* Minus = nullptr;   // MBTN_SoundVolumeMinus ..
    TCGButton* Plus = nullptr;
    TCGLabel* Volume = nullptr;   // L_SoundVolume ..
    TCGLabel* Hint = nullptr;
  };
  std::array<TRowControls, 6> Rows{};
  TRowControls& Row(TSoundRow ARow) { return Rows[static_cast<std::size_t>(ARow)]; }

private:
  void SwitchClicked(TSoundRow ARow, TObject* Sender);
  void VolumePressed(TSoundRow ARow, TObject* Sender, TMouseButton Button);
  // Shows a row's switch and volume from the media player.
  void ShowRow(TSoundRow ARow);
};

extern TForm_OptionsSound* Form_OptionsSound;

TForm_OptionsSound* CreateOptionsSound(TComponent* AOwner);
