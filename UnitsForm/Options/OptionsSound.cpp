/*
 * Runs six rows of sound options through shared code. A TSoundRow value selects a row's controls
 * in Rows, its names in kRows and, through four switch helpers, its getter and setter on the media
 * player. The event handlers only add their row and pass on to SwitchClicked or VolumePressed,
 * which change the player, update the music or ambient sounds where the row concerns them, refresh
 * the display and save the settings file. The form keeps no copy of a switch or volume: what it
 * shows is read back from MediaPlayer, and clicks do nothing while that is null.
 */
#include "UnitsForm/Options/OptionsSound.h"

#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "UnitsForm/Options/OptionsGame.h"
#include "UnitsWindow/wMain.h"
#include "audio/MediaPlayer.h"

TForm_OptionsSound* Form_OptionsSound = nullptr;

namespace optionssound {

// The names of a row's controls and the style of its volume buttons.
struct TRowNames {
  const char* Status;
  const char* Radio;   // + "_On", "_Off"
  const char* Button;  // + "Minus", "Plus"
  const char* Volume;
  const char* Hint;
  // The first row has a picture style of its own; the other five share one.
  const char* Style;   // + "Minus", "Plus"
};
// The order must match TSoundRow, because DesignLayout and InicializationStatic index this table
// by row number. A line moved here alone would give one sound's controls the names of another.
constexpr TRowNames kRows[] = {
    {"L_AllSound_Status", "RBTN_AllSound", "MBTN_SoundVolume", "L_SoundVolume", "L_AllSound_Hint", "SoundVolume"},
    {"L_Ambient_Status", "RBTN_Ambient", "MBTN_AmbientVolume", "L_AmbientVolume", "L_Ambient_Hint", "MusicVolume"},
    {"L_Music_Status", "RBTN_Music", "MBTN_MusicVolume", "L_MusicVolume", "L_Music_Hint", "MusicVolume"},
    {"L_Events_Status", "RBTN_Events", "MBTN_EventsVolume", "L_EventsVolume", "L_Events_Hint", "MusicVolume"},
    {"L_Interface_Status", "RBTN_Interface", "MBTN_InterfaceVolume", "L_InterfaceVolume", "L_Interface_Hint", "MusicVolume"},
    {"L_Voice_Status", "RBTN_Voice", "MBTN_VoiceVolume", "L_VoiceVolume", "L_Voice_Hint", "MusicVolume"},
};
// Becomes the tag of the volume buttons, negative for minus, and so both the size and the
// direction of a step.
constexpr std::int32_t kVolumeStep = 10;
constexpr std::int32_t kButtonSide = 30;
// The volume group runs from left to right with gaps of 4: minus 900 to 930, number 934 to 986,
// plus 990 to 1020. The hint follows at 1036, so a wider number means moving everything to its
// right.
constexpr std::int32_t kMinusLeft = 900;
constexpr std::int32_t kVolumeLeft = 934;
constexpr std::int32_t kVolumeWidth = 52;
constexpr std::int32_t kPlusLeft = 990;
constexpr std::int32_t kHintLeft = 1036;
constexpr std::int32_t kHintWidth = 230;
constexpr TColor kHintColour = 0xB0D8F0;

// Reads the on/off state of one row. A new row needs a case in this function and in the three
// below it.
bool Switch(const TMediaPlayer& APlayer, TForm_OptionsSound::TSoundRow ARow) {
  switch (ARow) {
    case TForm_OptionsSound::srAll: return APlayer.IsEnabledSoundInGame();
    case TForm_OptionsSound::srAmbient: return APlayer.IsEnabledAmbient();
    case TForm_OptionsSound::srMusic: return APlayer.IsEnabledMusicInGame();
    case TForm_OptionsSound::srEvents: return APlayer.IsEnabledEventSoundInGame();
    case TForm_OptionsSound::srInterface: return APlayer.IsEnabledInterfaceInGame();
    case TForm_OptionsSound::srVoice: return APlayer.IsEnabledVoiceInGame();
  }
  // Reached only by a value outside the enumeration, which then reads as off.
  return false;
}

// Reads the volume of one row; VolumePressed uses it both as the start of a step and to show the
// result.
int Volume(const TMediaPlayer& APlayer, TForm_OptionsSound::TSoundRow ARow) {
  switch (ARow) {
    case TForm_OptionsSound::srAll: return APlayer.GlobalVolume();
    case TForm_OptionsSound::srAmbient: return APlayer.AmbientVolume();
    case TForm_OptionsSound::srMusic: return APlayer.MusicVolume();
    case TForm_OptionsSound::srEvents: return APlayer.EventSoundVolume();
    case TForm_OptionsSound::srInterface: return APlayer.InterfaceVolume();
    case TForm_OptionsSound::srVoice: return APlayer.VoiceVolume();
  }
  return 0;
}

void SetSwitch(TMediaPlayer& APlayer, TForm_OptionsSound::TSoundRow ARow, bool AValue) {
  switch (ARow) {
    case TForm_OptionsSound::srAll: APlayer.SetIsEnabledSoundInGame(AValue); return;
    case TForm_OptionsSound::srAmbient: APlayer.SetIsEnabledAmbient(AValue); return;
    case TForm_OptionsSound::srMusic: APlayer.SetIsEnabledMusicInGame(AValue); return;
    case TForm_OptionsSound::srEvents: APlayer.SetIsEnabledEventSoundInGame(AValue); return;
    case TForm_OptionsSound::srInterface: APlayer.SetIsEnabledInterfaceInGame(AValue); return;
    case TForm_OptionsSound::srVoice: APlayer.SetIsEnabledVoiceInGame(AValue); return;
  }
}

// Passes the value on without limiting it: plus pressed at 100 hands 110 to the setter.
// VolumePressed therefore shows what the player reports afterwards and not the sum it passed.
void SetVolume(TMediaPlayer& APlayer, TForm_OptionsSound::TSoundRow ARow, std::int64_t AValue) {
  switch (ARow) {
    case TForm_OptionsSound::srAll: APlayer.SetGlobalVolume(AValue); return;
    case TForm_OptionsSound::srAmbient: APlayer.SetAmbientVolume(AValue); return;
    case TForm_OptionsSound::srMusic: APlayer.SetMusicVolume(AValue); return;
    case TForm_OptionsSound::srEvents: APlayer.SetEventSoundVolume(AValue); return;
    case TForm_OptionsSound::srInterface: APlayer.SetInterfaceVolume(AValue); return;
    case TForm_OptionsSound::srVoice: APlayer.SetVoiceVolume(AValue); return;
  }
}

}  // namespace optionssound

TForm_OptionsSound::~TForm_OptionsSound() {
  // Clears the global pointer only while it still names this form, so that a later form's pointer
  // survives.
  if (Form_OptionsSound == this) Form_OptionsSound = nullptr;
}

void TForm_OptionsSound::DesignLayout() {
  TCGFontGenerator* numbers = DesignReference<TCGFontGenerator>("fMain.fg14");
  for (std::int32_t row = 0; row < 6; ++row) {
    const optionssound::TRowNames& names = optionssound::kRows[row];
    TRowControls& controls = Rows[static_cast<std::size_t>(row)];
    // Rows count from 0 but control names and text keys from 1: row 0 has L_Text1 and takes its
    // caption from Text1.
    const std::string number = std::to_string(row + 1);
    controls.Text = RowLabel("L_Text" + number, row, kCaptionLeft, kCaptionWidth);
    controls.Current = RowLabel("L_Current_" + number, row, kCurrentLeft, kCurrentWidth);
    controls.Status = RowLabel(names.Status, row, kStatusLeft, kStatusWidth);
    controls.Hint = RowLabel(names.Hint, row, optionssound::kHintLeft, optionssound::kHintWidth, optionssound::kHintColour);
    // The tags 1 and 0 are the states that SwitchClicked writes. Both buttons of a row share its
    // hint label.
    controls.On = RowRadio(std::string(names.Radio) + "_On", row, kRadioLeft, 1, controls.Hint);
    controls.Off = RowRadio(std::string(names.Radio) + "_Off", row, kRadioLeft + kRadioPitch, 0, controls.Hint);
    // Makes one volume button, centred in the row's height. It captures names and row by
    // reference, so it may be used only within this pass of the loop.
    const auto volumeButton = [&](const char* ASuffix, std::int32_t ALeft, std::intptr_t ATag) {
      auto* button = Design<TCGButton>(std::string(names.Button) + ASuffix, this);
      button->SetBounds(ALeft, RowTop(row) + (kRowHeight - optionssound::kButtonSide) / 2, optionssound::kButtonSide,
                        optionssound::kButtonSide);
      button->SetTag(ATag);
      button->SetCaption("");
      button->SetCursor(crHandPoint);
      return button;
    };
    // The tags are -10 and 10. VolumePressed adds the tag for a step and takes its sign to tell
    // minus from plus.
    controls.Minus = volumeButton("Minus", optionssound::kMinusLeft, -optionssound::kVolumeStep);
    controls.Plus = volumeButton("Plus", optionssound::kPlusLeft, optionssound::kVolumeStep);
    controls.Volume = RowLabel(names.Volume, row, optionssound::kVolumeLeft, optionssound::kVolumeWidth);
    controls.Volume->SetAlignment(taCenter);
    controls.Volume->SetFontGenerator(numbers);
  }
  using T = TForm_OptionsSound;
  // Again in the order of TSoundRow, since the loop below pairs entry and row by index. The first
  // of each pair serves the radio buttons, the second the volume buttons.
  const std::pair<void (T::*)(TObject*), void (T::*)(TObject*, TMouseButton, TShiftState, int, int)> handlers[] = {
      {&T::RBTN_AllSoundClick, &T::MBTN_SoundVolumeMouseDown},     {&T::RBTN_AmbientClick, &T::MBTN_AmbientVolumeMouseDown},
      {&T::RBTN_Music_Click, &T::MBTN_MusicVolumeMouseDown},       {&T::RBTN_Events_Click, &T::MBTN_EventsVolumeMouseDown},
      {&T::RBTN_Interface_Click, &T::MBTN_InterfaceVolumeMouseDown}, {&T::RBTN_Voice_Click, &T::MBTN_VoiceVolumeMouseDown},
  };
  for (std::size_t row = 0; row < Rows.size(); ++row) {
    // Both buttons of a pair get the same handler; the tag of the Sender tells them apart.
    Rows[row].On->OnClick = Rows[row].Off->OnClick = Handler(handlers[row].first);
    Rows[row].Minus->OnMouseDown = Rows[row].Plus->OnMouseDown = Handler(handlers[row].second);
  }
}

void TForm_OptionsSound::InicializationStatic() {
  TfrmOptionsBase::InicializationStatic();
  const std::string on = GetTextFromFile("[Form_Options].Text.On");
  const std::string off = GetTextFromFile("[Form_Options].Text.Off");
  for (std::size_t row = 0; row < Rows.size(); ++row) {
    TRowControls& controls = Rows[row];
    controls.Text->SetCaption(GetTextFromFile("[Form_OptionsSound].Text" + std::to_string(row + 1)));
    controls.Current->SetCaption(GetTextFromFile("[Form_Options].Text.Current"));
    // The style name with "Minus" or "Plus" added selects the picture, and the flag selects the
    // normal or the hover version: the first row asks for "SoundVolumeMinus" twice, once with each
    // flag.
    const std::string style = optionssound::kRows[row].Style;
    controls.Minus->SetDefaultPicture(GetImgForBTNEngine(false, style + "Minus").Get());
    controls.Minus->SetHoverPicture(GetImgForBTNEngine(true, style + "Minus").Get());
    controls.Plus->SetDefaultPicture(GetImgForBTNEngine(false, style + "Plus").Get());
    controls.Plus->SetHoverPicture(GetImgForBTNEngine(true, style + "Plus").Get());
    controls.On->SetHint(on);
    controls.Off->SetHint(off);
  }
  L_CurrenTab->SetCaption(GetTextFromFile("[Form_Options].Text.TabSound"));
  // The tab's own button is disabled, since this tab is the one already open.
  BTN_TabSound->SetEnabled(false);
}

void TForm_OptionsSound::InicializationDynamic() {
  TfrmOptionsBase::InicializationDynamic();
  // The volume numbers are filled here because ShowRow refreshes the radio buttons and the status
  // label. Without a media player the captions stay as they are.
  for (TSoundRow row : {srAll, srMusic, srVoice, srInterface, srEvents, srAmbient})
    if (MediaPlayer) Row(row).Volume->SetCaption(std::to_string(optionssound::Volume(*MediaPlayer, row)));
  for (TSoundRow row : {srAll, srAmbient, srMusic, srEvents, srVoice, srInterface}) ShowRow(row);
}

void TForm_OptionsSound::SetRadio(TCGButton& AOn, TCGButton& AOff, bool StatusEnabled, TCGLabel& AStatus) {
  AStatus.SetCaption(GetTextFromFile(StatusEnabled ? "[Form_OptionsSound].StatusOn" : "[Form_OptionsSound].StatusOff"));
  // The off button gets the opposite state, so exactly one of the two is marked.
  SetRadioPictures(AOn, StatusEnabled);
  SetRadioPictures(AOff, !StatusEnabled);
}

void TForm_OptionsSound::ShowRow(TSoundRow ARow) {
  if (!MediaPlayer) return;
  TRowControls& controls = Row(ARow);
  // Takes the state from the player and not from the button clicked, so a change must reach the
  // player before this call.
  SetRadio(*controls.On, *controls.Off, optionssound::Switch(*MediaPlayer, ARow), *controls.Status);
}

void TForm_OptionsSound::UpdateMusic() {
  if (!MediaPlayer) return;
  // No main window, or one without a game frame, counts as being in the main menu.
  if (!fMain || !fMain->GameFrame()) {
    MediaPlayer->PlayMainMenuMusic();
    return;
  }
  MediaPlayer->PlayScenarioMusic(":active:\\");
  FollowScenarioMusic();
}

void TForm_OptionsSound::SwitchClicked(TSoundRow ARow, TObject* Sender) {
  if (!MediaPlayer) return;
  // For the other rows the click is requested before the change, so that switching all sound off
  // does not silence its own click. The interface row waits until its new state holds.
  if (ARow != srInterface) PlayClickSound();
  optionssound::SetSwitch(*MediaPlayer, ARow, static_cast<TComponent*>(Sender)->Tag() != 0);
  // The switch for all sound also governs music and ambient sounds, so srAll runs both updates.
  // The events, voice and interface rows need neither.
  if (ARow == srAll || ARow == srMusic) UpdateMusic();
  if (ARow == srAll || ARow == srAmbient) FollowAmbientSounds();
  ShowRow(ARow);
  // Heard only when interface sounds are on.
  if (ARow == srInterface) PlayClickSound();
  // Comes last, when the player's setter has already put the new state into the settings.
  SaveGameSettingsFile();
}

// Handles a press on either volume button of a row. At 40 the left mouse button on plus gives 50
// and on minus 30; the right one gives 100 or 0.
void TForm_OptionsSound::VolumePressed(TSoundRow ARow, TObject* Sender, TMouseButton Button) {
  if (!MediaPlayer) return;
  if (ARow != srInterface) PlayClickSound();
  const bool plus = static_cast<TComponent*>(Sender)->Tag() > 0;
  // The tag is signed, so one addition serves both directions. Any other mouse button leaves
  // through the return below, with no change and no save.
  if (Button == mbLeft)
    optionssound::SetVolume(*MediaPlayer, ARow,
                            optionssound::Volume(*MediaPlayer, ARow) + static_cast<std::int64_t>(static_cast<TComponent*>(Sender)->Tag()));
  else if (Button == mbRight)
    optionssound::SetVolume(*MediaPlayer, ARow, plus ? 100 : 0);
  else
    return;
  // Read back from the player, so the number shown is the value it really holds after the setter.
  Row(ARow).Volume->SetCaption(std::to_string(optionssound::Volume(*MediaPlayer, ARow)));
  if (ARow == srAll || ARow == srAmbient) FollowAmbientSounds();
  if (ARow == srAll || ARow == srMusic) UpdateMusic();
  // At the new volume.
  if (ARow == srInterface) PlayClickSound();
  SaveGameSettingsFile();
}

// A click event brings the Sender but no row, so each row has its own small handler that names it.
void TForm_OptionsSound::RBTN_AllSoundClick(TObject* Sender) { SwitchClicked(srAll, Sender); }
void TForm_OptionsSound::RBTN_AmbientClick(TObject* Sender) { SwitchClicked(srAmbient, Sender); }
void TForm_OptionsSound::RBTN_Music_Click(TObject* Sender) { SwitchClicked(srMusic, Sender); }
void TForm_OptionsSound::RBTN_Events_Click(TObject* Sender) { SwitchClicked(srEvents, Sender); }
void TForm_OptionsSound::RBTN_Interface_Click(TObject* Sender) { SwitchClicked(srInterface, Sender); }
void TForm_OptionsSound::RBTN_Voice_Click(TObject* Sender) { SwitchClicked(srVoice, Sender); }

// These are bound to OnMouseDown because the mouse button decides between a step and an end value,
// and the click event does not report it. The shift state and the position are not used.
void TForm_OptionsSound::MBTN_SoundVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  VolumePressed(srAll, Sender, Button);
}
void TForm_OptionsSound::MBTN_AmbientVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  VolumePressed(srAmbient, Sender, Button);
}
void TForm_OptionsSound::MBTN_MusicVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  VolumePressed(srMusic, Sender, Button);
}
void TForm_OptionsSound::MBTN_EventsVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  VolumePressed(srEvents, Sender, Button);
}
void TForm_OptionsSound::MBTN_InterfaceVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  VolumePressed(srInterface, Sender, Button);
}
void TForm_OptionsSound::MBTN_VoiceVolumeMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  VolumePressed(srVoice, Sender, Button);
}

TForm_OptionsSound* CreateOptionsSound(TComponent* AOwner) { return CreateScreen(AOwner, Form_OptionsSound, "Form_OptionsSound"); }
