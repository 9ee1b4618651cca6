// The helpers every screen uses: opening and closing notices, labels read as numbers, clearing
// a generated list, submitting an action, the picture builders, scaling and the window modes.
#include <gtest/gtest.h>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/TextureCache.h"
#include "UnitsForm/MainMenu.h"
#include "UnitsGameLogic/GameEvents.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/PictureBuilders.h"
#include "UnitsWindow/WindowMode.h"
#include "UnitsWindow/wMain.h"
#include "core/Format.h"
#include "services/Global.h"
#include "tests/support/screens/MenuFixture.h"

namespace {

using ScreenFrameTest = TMenuTest;

TEST_F(ScreenFrameTest, HidingOrShowingADisabledScreenIsNoOpeningOrClosing) {
  TLoggedScreen* screen = Screen("Screen");
  // The same showing and hiding runs twice, first disabled and then enabled. Only the enabled
  // round may reach the log, so the two entries at the end come from it alone.
  screen->SetEnabled(false);
  screen->SetVisible(true);
  screen->SetVisible(false);
  EXPECT_TRUE(Log.empty());
  screen->SetEnabled(true);
  screen->SetVisible(true);
  screen->SetVisible(false);
  EXPECT_EQ(Log, (std::vector<std::string>{"open Screen", "close Screen"}));
}

TEST_F(ScreenFrameTest, ShowModalAndClosePushAndPopTheScreen) {
  TLoggedScreen* screen = Screen("Screen");
  // Queued before ShowModal, which returns only after the screen has been closed; without this
  // step the wait would not end.
  AtNextPass([&] {
    EXPECT_TRUE(fMain->CurrentDialogIs(screen));
    EXPECT_FALSE(Form_MainMenu->Visible()) << "hidden while the screen shows";
    screen->Close();
  });
  // The argument true hides the screen below for as long as this one shows, and closing brings the
  // menu back.
  screen->ShowModal(true);
  EXPECT_TRUE(Form_MainMenu->Visible());
  EXPECT_EQ(Log, (std::vector<std::string>{"open Screen", "close Screen"}));
  // The screen has already left the stack and the menu is on top, so a second Close raises an
  // error and does not take the menu away.
  EXPECT_RAISES_MSG(screen->Close(), Exception, "Не самый верхний диалог");
}

TEST(LabelHelper, TheCaptionReadsAndWritesAsANumber) {
  TCGLabel label(nullptr);
  label.SetCaption("7");
  EXPECT_EQ(TCGLabelHelper::GetValue(label), 7);
  TCGLabelHelper::IncValue(label, 5);
  EXPECT_EQ(label.Caption(), "12");
  // Steps may go below zero: 12 - 20 is written as -8.
  TCGLabelHelper::DecValue(label, 20);
  EXPECT_EQ(label.Caption(), "-8");
  // Text that is no number reads as 0 and raises nothing.
  label.SetCaption("abc");
  EXPECT_EQ(TCGLabelHelper::GetValue(label), 0);
  TCGLabelHelper::SetValue(label, 2147483647);
  // The sum is checked before the caption is written, so a step past the 32-bit limit raises and
  // leaves the old number standing.
  EXPECT_THROW(TCGLabelHelper::IncValue(label, 1), EIntOverflow);
  EXPECT_EQ(label.Caption(), "2147483647") << "unchanged by the refused step";
  // Written as a difference because 2147483648 does not fit an int, and negating it would give a
  // wider type than the 32-bit value wanted.
  TCGLabelHelper::SetValue(label, -2147483647 - 1);
  EXPECT_THROW(TCGLabelHelper::DecValue(label, 1), EIntOverflow);
}

// A picture control that tells when it goes.
class TCountedImage : public TCGImage {
public:
  // Only a reference to the list is kept, so the list must still exist whenever an image is freed.
  TCountedImage(TComponent* AOwner, std::vector<std::string>& AGone) : TCGImage(AOwner), FGone(AGone) {}
  // The name is still readable here, since the base class that holds it is destroyed after this
  // body.
  ~TCountedImage() override { FGone.push_back(Name()); }

private:
  std::vector<std::string>& FGone;
};

TEST(ClearComponents, FreesWhatTheBoxOwnsLastFirst) {
  TCGScrollBox box(nullptr);
  std::vector<std::string> gone;
  // Clearing an empty box must do nothing and raise nothing.
  TCGScreenFrame::ClearComponents(box);
  EXPECT_EQ(box.ComponentCount(), 0);
  for (const char* name : {"Img_1", "Img_2", "Img_3"}) {
    // The box owns the image through the constructor and shows it through SetParent. These are
    // separate lists, which is why both ComponentCount and ControlCount are checked after
    // clearing.
    auto* image = new TCountedImage(&box, gone);
    image->SetName(name);
    image->SetParent(&box);
  }
  TCGScreenFrame::ClearComponents(box);
  EXPECT_EQ(gone, (std::vector<std::string>{"Img_3", "Img_2", "Img_1"}));
  EXPECT_EQ(box.ComponentCount(), 0);
  EXPECT_EQ(box.ControlCount(), 0);
  EXPECT_FALSE(box.AlignDisabled()) << "alignment resumed";
}

// An action its own check refuses, telling when it goes.
class TRefusedEvent : public TBaseEvent {
public:
  // Keeps a reference to the caller's flag, which the destructor sets, so the test can see the
  // event go after giving away its pointer.
  explicit TRefusedEvent(bool& AFreed) : FFreed(AFreed) {}
  ~TRefusedEvent() override { FFreed = true; }
  std::string GetLogMessage() const override { return "refused"; }
  // A text that is not empty is a refusal, and a carriage return separates its reasons.
  std::string CheckResources() override { return "Not enough money\rNot enough commands"; }

private:
  bool& FFreed;
};

TEST(AddAndProcessEvent, ARefusalIsReturnedAndTheEventFreedWithoutALobby) {
  bool freed = false;
  // The refusal comes back word for word, both reasons included. The event is moved into the call,
  // so the caller has nothing left to free.
  EXPECT_EQ(AddAndProcessEvent(std::make_unique<TRefusedEvent>(freed), true), "Not enough money\rNot enough commands");
  EXPECT_TRUE(freed);
}

using PictureBuildersTest = TMenuTest;

// The layers run from bottom to top, the logo first and the status frame over it. Both neutral
// statuses have no frame, and the lasting form of a status shares the frame of the plain one.
TEST_F(PictureBuildersTest, FractionLogosCarryTheFrameOfTheirStatus) {
  using enum TDiplomacyStatus;
  const std::string icon = "gfx\\interface\\incognito.png";
  const std::string ally = "gfx\\Elements\\GlobalMap\\Ally.png";
  const std::string current = "gfx\\Elements\\GlobalMap\\Current.png";
  const std::string war = "gfx\\Elements\\GlobalMap\\War.png";
  struct TCase {
    TDiplomacyStatus Status;
    std::vector<std::string> Layers;
  };
  for (const TCase& c : {TCase{dsNeutral, {icon}}, TCase{dsAlwaysNeutral, {icon}}, TCase{dsAlly, {icon, ally}},
                         TCase{dsAlwaysAlly, {icon, ally}}, TCase{dsSelf, {icon, current}},
                         TCase{dsWar, {icon, war}}, TCase{dsAlwaysWar, {icon, war}}}) {
    SCOPED_TRACE(static_cast<int>(c.Status));
    EXPECT_EQ(FractionIconLayers(icon, c.Status), c.Layers);
    // Without a logo there are no layers at all, not even the status frame, and so no picture.
    EXPECT_TRUE(FractionIconLayers("", c.Status).empty());
    EXPECT_EQ(GenerateFractionIconWithStatus("", c.Status).Get(), nullptr);
    const TRef<TFloatBilboard> picture = GenerateFractionIconWithStatus(icon, c.Status);
    ASSERT_TRUE(picture);
    // A single layer is built as a plain picture; only two or more are stacked in a TMultyTexture.
    EXPECT_EQ(dynamic_cast<TMultyTexture*>(picture.Get()) != nullptr, c.Layers.size() > 1);
    EXPECT_EQ(picture->GetWidth(), 100) << "the logo (100 x 100, its frames 25 x 25) lies underneath";
  }
  // A value that matches none of the statuses above gives no picture, even though the logo itself
  // is good.
  EXPECT_EQ(GenerateFractionIconWithStatus(icon, static_cast<TDiplomacyStatus>(7)).Get(), nullptr);
  EXPECT_FALSE(fMain->ErrorVisible()) << "every frame picture exists";
}

TEST_F(PictureBuildersTest, ALayerThatCannotBeLoadedIsReportedAndTheRestStillShows) {
  using enum TDiplomacyStatus;
  struct TCase {
    const char* Name;
    std::string Icon;
    std::string Named;  // what the error names
  };
  // A missing file, and a file that is no picture.
  for (const TCase& c : {TCase{"missing", "gfx\\interface\\no-such-logo.png", "no-such-logo.png"},
                         TCase{"unreadable", "sfx\\interface\\click.wav", "click.wav"}}) {
    SCOPED_TRACE(c.Name);
    for (const TDiplomacyStatus status : {dsWar, dsAlly}) {
      // The frame picture alone, as the layers of a good icon would stack it.
      const std::vector<std::string> layers = FractionIconLayers(c.Icon, status);
      // The last layer is the status frame. Built as a neutral logo it gets no further frame, so
      // its width is the one to expect when the logo drops out.
      const TRef<TFloatBilboard> frame = GenerateFractionIconWithStatus(layers.back(), dsNeutral);
      ASSERT_TRUE(frame);
      TRef<TFloatBilboard> picture;
      EXPECT_NO_THROW(picture = GenerateFractionIconWithStatus(c.Icon, status));
      ASSERT_TRUE(picture) << "the status frame still shows";
      EXPECT_EQ(picture->GetWidth(), frame->GetWidth()) << "the frame alone";
      ASSERT_TRUE(fMain->ErrorVisible()) << "the player learns of it";
      EXPECT_NE(fErrorMsg->L_Text->Caption().find(c.Named), std::string::npos) << fErrorMsg->L_Text->Caption();
      // Closed before the next round, so that the error seen there is a new one and not this one
      // still standing.
      fMain->ErrorClose();
    }
  }
}

TEST_F(PictureBuildersTest, IconButtonsStackTheGridFramesAndTheSelectionOnTop) {
  const std::string icon = "gfx\\interface\\unit1.png";
  const std::string normal = "gfx\\Elements\\Activated100x100\\Default.png";
  const std::string hover = "gfx\\Elements\\Activated100x100\\Active.png";
  const std::string selected = "gfx\\Elements\\Activated100x100\\Selected.png";
  // The first flag chooses between the two grid frames, and the second adds the selection above
  // whichever was chosen.
  EXPECT_EQ(ButtonLayers(icon, false, false), (std::vector<std::string>{icon, normal}));
  EXPECT_EQ(ButtonLayers(icon, true, false), (std::vector<std::string>{icon, hover}));
  EXPECT_EQ(ButtonLayers(icon, false, true), (std::vector<std::string>{icon, normal, selected}));
  EXPECT_EQ(ButtonLayers(icon, true, true), (std::vector<std::string>{icon, hover, selected}));
  TCGButton button(nullptr);
  GenerateAllButton(button, icon);
  for (TCGBilboard* picture : {button.DefaultPicture(), button.HoverPicture(), button.DisabledPicture(),
                               button.HoverDisabledPicture()})
    EXPECT_NE(dynamic_cast<TMultyTexture*>(picture), nullptr);
  // The disabled state shows the selected look, so it has three layers: the icon, the grid frame
  // and the selection. The generated shader must therefore name a third texture, which it calls
  // Fmtex3.
  auto* disabled = static_cast<TMultyTexture*>(button.DisabledPicture());
  disabled->InitContext();
  std::string vertex, fragment;
  disabled->GenerateShader(vertex, fragment);
  disabled->FreeContext(nullptr);
  EXPECT_NE(fragment.find("Fmtex3"), std::string::npos) << "three layers: " << fragment;
}

TEST_F(PictureBuildersTest, ResourceIconsSitOnTheGridWithTheirCount) {
  TCGPanel panel(nullptr);
  TCGLabel hint(nullptr);
  // Column 2 and row 1 land at 2 * 105 = 210 and 1 * 105 = 105, so icons of 100 pixels stand 5
  // apart. The number 7 becomes the tag and the end of both names, Res7 and L_Res7.
  TCGImage* icon = CreateResourceIcon(panel, 42, 2, 1, 7, "Res", nullptr, "Money", &hint, true);
  EXPECT_EQ(icon->BoundsRect(), Bounds(210, 105, 100, 100));
  EXPECT_EQ(icon->Name(), "Res7");
  EXPECT_EQ(icon->Tag(), 7);
  EXPECT_EQ(icon->Cursor(), crHandPoint);
  EXPECT_EQ(icon->AutoHint(), &hint);
  EXPECT_EQ(icon->Hint(), "Money");
  auto* count = dynamic_cast<TCGLabel*>(panel.FindComponent("L_Res7"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->Caption(), "42");
  // The label has the icon's left edge, top and width, so a number aligned right ends at the
  // icon's right edge however many digits it has.
  EXPECT_EQ(count->Alignment(), taRightJustify);
  EXPECT_EQ(count->Left(), 210);
  EXPECT_EQ(count->Top(), 105);
  EXPECT_EQ(count->Width(), 100);
  // With a count of 1 and the last argument false, the icon is still made and named, but no count
  // label is.
  EXPECT_EQ(CreateResourceIcon(panel, 1, 0, 0, 8, "Res", nullptr, "", nullptr, false)->Name(), "Res8");
  EXPECT_EQ(panel.FindComponent("L_Res8"), nullptr);
}

TEST(ChangeFontSize, ScalesThePointSizeRounded) {
  TCGFontGenerator font(nullptr);
  TFont description;
  description.SetHeight(-16);  // 12 points
  font.SetFont(description);
  // 12 points * 8 / 10 is 9.6, rounded to 10. At 96 dots per inch, 10 points are 13.33 pixels,
  // hence the height of -13; a negative height is the character height.
  ChangeFontSize(font, 8, 10);
  EXPECT_EQ(font.Font().Size(), 10);  // 9.6 rounded
  EXPECT_EQ(font.Font().Height(), -13);
}

struct TScalingCase {
  // Becomes part of the test's name through the generator below, so it may hold only letters,
  // digits and underscores.
  const char* Name;
  // 0 decides by the display's width, 1 scales on every display and 2 on none.
  std::int32_t ScaleStatus;
  // 0 means the width is unknown; it counts as wide enough and not as narrow.
  std::int32_t DisplayWidth;
  bool Scaled;
};

class ScalingTest : public TScreensTest, public testing::WithParamInterface<TScalingCase> {};

TEST_P(ScalingTest, TheInterfaceRunsAtEightTenthsWhenAskedOrOnANarrowDisplay) {
  TEngineSettings::WriteEngineSettings("Main", "ScaleStatus", GetParam().ScaleStatus);
  CreateScreens();
  // The display has to be set before InterfaceScaling runs, since the automatic choice depends on
  // its width.
  Window().Display = {GetParam().DisplayWidth, 768};
  InterfaceScaling();
  EXPECT_EQ(IsScaled(), GetParam().Scaled);
  // Each size is eight tenths of the full one: 1280 becomes 1024, 700 becomes 560, the font height
  // 25 becomes 20 and the menu's 440 becomes 352.
  EXPECT_EQ(fMain->cgsMainScene->Width(), GetParam().Scaled ? 1024 : 1280);
  EXPECT_EQ(fMain->cgsMainScene->Height(), GetParam().Scaled ? 560 : 700);
  EXPECT_EQ(fMain->fgBtns->Font().Height(), GetParam().Scaled ? -20 : -25);
  EXPECT_EQ(Form_MainMenu->Width(), GetParam().Scaled ? 352 : 440) << "every screen with the scene";
  // This global outlives the test, so it is put back lest the next case start as already scaled.
  GlobalIsScaled = false;
}

INSTANTIATE_TEST_SUITE_P(Displays, ScalingTest,
                         testing::Values(TScalingCase{"AutomaticOnAWideDisplay", 0, 1366, false},
                                         TScalingCase{"AutomaticOnANarrowDisplay", 0, 1024, true},
                                         TScalingCase{"AutomaticOnAnUnknownDisplay", 0, 0, false},
                                         TScalingCase{"Always", 1, 1920, true},
                                         TScalingCase{"Never", 2, 800, false}),
                         [](const testing::TestParamInfo<TScalingCase>& AInfo) { return AInfo.param.Name; });

using WindowModeTest = TScreensTest;

TEST_F(WindowModeTest, TheVideoSettingChoosesTheWindowModeAndAModeTheDisplayRefusesFallsBack) {
  CreateScreens();
  std::vector<std::string> errors;
  // Error messages are collected here instead of being shown, so each case can compare exactly
  // what was said.
  TGlobal::SetErrorMessage([&](const std::string& AText) { errors.push_back(AText); });
  // The fields up to Refuse set a case up; those from FullScreen on are what must be found
  // afterwards.
  struct TCase {
    const char* Name;
    std::int32_t Video;
    bool Maximized;
    bool Refuse;  // the display refuses the whole screen
    bool FullScreen, Bordered, WindowMaximized;
    TSize Client;
    // The setting after loading. A mode that cannot be had is reset to 0, the ordinary window, so
    // it is not tried again at the next start.
    std::int32_t VideoAfter;
    std::string Said;
  };
  const std::string unavailable = GetTextFromFile("[Form_OptionsVideo].ModeUnavailable");
  const std::vector<TCase> cases = {
      {"the last size", 0, false, false, false, true, false, {1400, 800}, 0, ""},
      {"maximized", 0, true, false, false, true, true, {1280, 700}, 0, ""},
      {"without a frame over the display", 1, false, false, true, false, false, {1280, 700}, 1, ""},
      {"a whole display refused", 1, false, true, false, true, false, {1400, 800}, 0,
       FormatDataText(unavailable, GetTextFromFile("[Form_Options].Text.WindowWithoutBorder"))},
      {"a fixed resolution", 5, false, false, false, true, false, {1400, 800}, 0, FormatDataText(unavailable, "1440x900")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeWindow& window = Window();
    // The cases share one window, so what the last one left behind is cleared first; otherwise a
    // full screen or missing border could be taken for this case's result.
    window.IsMaximized = window.IsFullScreen = false;
    window.Bordered = true;
    // A mark that shows whether the window was placed: it must survive when the system does the
    // placing. A window of 1400 x 800 is centred instead, at (1920 - 1400) / 2 = 260 and (1080 -
    // 800) / 2 = 140.
    window.Position = {-1, -1};
    window.RefuseFullScreen = c.Refuse;
    errors.clear();
    fMain->cgsMainScene->SetBounds(0, 0, 1280, 700);
    TEngineSettings::WriteEngineSettings("Main", "Video", c.Video);
    TEngineSettings::WriteEngineSettings("Main", "Maximized", c.Maximized);
    // The last size differs from the scene's 1280 x 700, so the size found tells whether it was
    // applied.
    TEngineSettings::WriteEngineSettings("Main", "LastWidth", 1400);
    TEngineSettings::WriteEngineSettings("Main", "LastHeight", 800);
    LoadingWorldFormSize();
    EXPECT_EQ(window.IsFullScreen, c.FullScreen);
    EXPECT_EQ(window.Bordered, c.Bordered);
    EXPECT_EQ(window.IsMaximized, c.WindowMaximized);
    EXPECT_EQ(window.Size, c.Client);
    // A window at the last size stands in the middle of the display's work area (its whole
    // 1920x1080 here); a maximized one or the whole display is placed by the system.
    EXPECT_EQ(window.Position, c.Client.cx == 1400 ? TPoint(260, 140) : TPoint(-1, -1));
    EXPECT_EQ(GetVideoSettingsInt(), c.VideoAfter);
    EXPECT_EQ(errors, c.Said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Said});
  }
  // The expected messages are built from this same text, so a missing key would pass unnoticed in
  // the comparisons above.
  EXPECT_FALSE(unavailable.starts_with("<")) << "the bundled texts have the key";
}

}  // namespace
