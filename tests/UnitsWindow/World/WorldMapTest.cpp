// The world screen's map with real games of the bundled data: the wheel's zoom and the centring
// of a small map, scrolling by the arrows, the move selection's clicks with the filter kept for
// its end, the filter's palette, the hover highlight's settings, the game log's rows and the
// notification counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/MovePaths.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/GameHistoryLog.h"
#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/MessageFrames.h"
#include "UnitsWindow/World/WorldFilters.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/World/WorldInput.h"
#include "UnitsWindow/wMain.h"
#include "audio/MediaPlayer.h"
#include "core/SysUtils.h"
#include "platform/Input.h"
#include "platform/Timers.h"
#include "tests/UnitsWindow/World/WorldFixture.h"
#include "tests/support/toolkit/ToolkitTestSupport.h"

namespace WorldMapTest {

class WorldMapTest : public TWorldTest {
protected:
  TGlobalMapOpenGL& Map() { return Form_World->GlobalMap(); }

  // Puts the view's middle on the map point APoint (as far as the map allows).
  void Look(TPoint APoint) {
    const TPoint centre = Form_World->GetCameraPosition();
    Form_World->DragCamera({APoint.X - centre.X, APoint.Y - centre.Y});
  }
  // The map control's coordinates of map point APoint at full size.
  TPoint ControlPoint(TPoint APoint) {
    return {APoint.X - Map().CurrX() + Map().OffsetX() - Form_World->oglWorldMap->Left(),
            APoint.Y - Map().CurrY() + Map().OffsetY() - Form_World->oglWorldMap->Top()};
  }
  // A left click on zone AZone's centre, looked at first.
  void ClickZone(std::int32_t AZone) {
    const TPoint centre = Map().GetAreaCenter(AZone);
    Look(centre);
    const TPoint at = ControlPoint(centre);
    ASSERT_EQ(Map().GetAreaAt(centre), AZone) << "the centre of zone " << AZone << " lies in another zone";
    Form_World->WorldMapMouseUp(nullptr, mbLeft, {}, at.X, at.Y);
  }
  TFractionData& Active() { return *TWorldTest::Active(); }
};

TEST_F(WorldMapTest, ASmallMapIsCentredTheWheelStopsAtItsLimitsAndClicksBesideItDoNothing) {
  BeginGame("ferrocove", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  // The camera's glide to the player's zones at the start is over.
  Advance(MapScrollSpeed + 10);
  const TCGCustom& view = *Form_World->oglWorldMap;
  // The map is smaller than the view both ways at full size: it stands in the middle.
  ASSERT_LT(Map().ScaleWidth(), view.Width());
  EXPECT_EQ(Map().OutWidth(), Map().ScaleWidth() + 1);
  EXPECT_EQ(Map().OffsetX(), view.Left() + (view.Width() - Map().OutWidth()) / 2);
  EXPECT_EQ(Map().OffsetY(), view.Top() + (view.Height() - Map().OutHeight()) / 2);
  // Full size is the closest zoom; the view already shows more than the map: no zooming out.
  EXPECT_FALSE(Form_World->FormMouseWheelUp());
  EXPECT_FALSE(Form_World->FormMouseWheelDown());
  EXPECT_EQ(Map().Scale(), 0);
  // The pointer over a zone tints it and, two ticks later, names it; moved beside the map, onto
  // the view's empty part, it leaves neither behind, and back on the zone both come again.
  const auto pointAt = [&](TPoint AAt) {
    const TRect r = view.GetClientRectWithOffset();
    FPlatform.MouseMove(Window(), {r.Left + AAt.X, r.Top + AAt.Y});
    Pump();
  };
  const std::int32_t hovered = Active().Zones()[0]->ZoneIndex();
  const TPoint onZone = ControlPoint(Map().GetAreaCenter(hovered));
  const TPoint beside{Map().OffsetX() - view.Left() - 5, view.Height() / 2};
  pointAt(onZone);
  Advance(500);
  Advance(500);
  ASSERT_NE(Map().AutoBacklight(), nullptr);
  EXPECT_EQ(Map().AutoBacklight()->Area(), hovered);
  ASSERT_TRUE(Form_World->HintPanel->Visible());
  pointAt(beside);
  ASSERT_TRUE(Form_World->MouseInMap) << "the point beside the map lies on the map's control";
  EXPECT_EQ(Map().AutoBacklight(), nullptr);
  Advance(500);
  Advance(500);
  EXPECT_FALSE(Form_World->HintPanel->Visible());
  pointAt(onZone);
  Advance(500);
  Advance(500);
  EXPECT_NE(Map().AutoBacklight(), nullptr);
  EXPECT_TRUE(Form_World->HintPanel->Visible());
  // A click left of the map's output is no click on it.
  Form_World->Province = 0;
  Form_World->WorldMapMouseUp(nullptr, mbLeft, {}, Map().OffsetX() - view.Left() - 5, view.Height() / 2);
  EXPECT_EQ(Form_World->Province, 0);
  EXPECT_TRUE(Form_World->Animations().empty());
  // On the map it selects the zone, glides the camera there and asks for the zone's menu.
  std::vector<std::int32_t> menus;
  const auto menu = std::exchange(Form_World->Hooks().OpenZoneMenu,
                                  [&](std::int32_t AZone) { menus.push_back(AZone); });
  const std::int32_t zone = Active().Zones()[0]->ZoneIndex();
  ClickZone(zone);
  Form_World->Hooks().OpenZoneMenu = menu;
  EXPECT_EQ(Form_World->Province, zone);
  EXPECT_EQ(Form_World->Animations().size(), 1u);
  EXPECT_EQ(menus, std::vector<std::int32_t>{zone});
}

TEST_F(WorldMapTest, TheWheelZoomsOutUntilTheViewShowsMostOfTheMapAndBackInToFullSize) {
  BeginGame("vurnbasin", {0});
  const TCGCustom& view = *Form_World->oglWorldMap;
  int outs = 0;
  while (Form_World->FormMouseWheelDown()) {
    ++outs;
    ASSERT_LT(outs, 20) << "the wheel never stops zooming out";
  }
  EXPECT_GT(outs, 0);
  EXPECT_EQ(Map().Scale(), outs);
  // It stopped because the view now exceeds 49/64 of the scaled map both ways.
  EXPECT_GT(view.Width() * 64, Map().ScaleWidth() * 49);
  EXPECT_GT(view.Height() * 64, Map().ScaleHeight() * 49);
  for (int i = 0; i < outs; ++i) EXPECT_TRUE(Form_World->FormMouseWheelUp());
  EXPECT_FALSE(Form_World->FormMouseWheelUp());
  EXPECT_EQ(Map().Scale(), 0);
}

TEST_F(WorldMapTest, ArrowKeysScrollOnlyWhileTheWorldIsTheCurrentDialogAndReleasingStops) {
  BeginGame("vurnbasin", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  Advance(MapScrollSpeed + 10);
  Look({Map().Width() / 2, Map().Height() / 2});
  const std::int32_t y = Map().CurrY();
  ASSERT_GT(y, 2 * MapScrollSpeedMin);
  // A dialog on top: the key does not scroll.
  TLoggedScreen* top = Screen("Covering");
  fMain->ShowDialog(top, false, nullptr);
  FPlatform.KeyDown(Window(), VK_UP);
  Advance(100);
  EXPECT_EQ(Form_World->Direction(), 0);
  EXPECT_EQ(Map().CurrY(), y);
  FPlatform.KeyUp(Window(), VK_UP);
  Pump();
  fMain->CloseDialog(top);
  // The world on top: up shows more of the top, ten pixels a tick; release stops it.
  FPlatform.KeyDown(Window(), VK_UP);
  Pump();
  EXPECT_EQ(Form_World->Direction(), 1);
  EXPECT_TRUE(Form_World->ScrollByKey());
  Advance(20);
  Advance(20);
  EXPECT_EQ(Map().CurrY(), y - 2 * MapScrollSpeedMin);
  FPlatform.KeyUp(Window(), VK_UP);
  Pump();
  EXPECT_EQ(Form_World->Direction(), 0);
  EXPECT_FALSE(Form_World->ScrollTimer->Enabled());
  Advance(100);
  EXPECT_EQ(Map().CurrY(), y - 2 * MapScrollSpeedMin);
}

TEST_F(WorldMapTest, AMoveSelectionHighlightsItsZonesKeepsTheFilterForItsEndAndAnswersClicks) {
  BeginGame("vurnbasin", {0});
  ASSERT_TRUE(WaitForPlayersTurn());
  // The interface's move paths live from start-up to shut-down in the program.
  EnabledMoves.Initialize();
  struct TDone {
    ~TDone() { EnabledMoves.Finalize(); }
  } done;
  const std::int32_t from = Active().MainZone()->ZoneIndex();
  EnabledMoves.PrepareMoveArmyData(from);
  ASSERT_GT(EnabledMoves.EndPoints().Count(), 0);
  const std::int32_t target = EnabledMoves.EndPoints()[0];
  std::int32_t unreachable = 0;
  for (std::int32_t z = 1; z <= TGameEngine::Game()->ZonesCount() && unreachable == 0; ++z)
    if (z != from && !EnabledMoves.GetPathLength(z)) unreachable = z;
  ASSERT_NE(unreachable, 0);
  std::vector<std::int32_t> opened;
  Form_World->Hooks().OpenArmyMove = [&](std::int32_t AFrom, std::int32_t ATo, std::int32_t AJumps) {
    opened = {AFrom, ATo, AJumps};
  };

  Form_World->SetGBModeView(TGlobalMapViewMode::vmMoveSelect);
  const auto* selection = dynamic_cast<TCustomBacklightOpenGL*>(Map().GetCustomBacklight(0));
  ASSERT_NE(selection, nullptr);
  const TSelectionColours colours = TCustomBacklightOpenGL::SettingsColours();
  EXPECT_EQ(selection->Backlight()[static_cast<std::size_t>(from)], colours.From);
  EXPECT_EQ(selection->Backlight()[static_cast<std::size_t>(target)], colours.OwnWay);
  EXPECT_EQ(selection->Backlight()[static_cast<std::size_t>(unreachable)], 0u);
  // A filter chosen now waits for the selection's end.
  Form_World->SetMapHelper(TMapHelper::mhEnclaves);
  EXPECT_EQ(Form_World->MapHelper(), TMapHelper::mhNone);
  EXPECT_EQ(Map().GetCustomBacklight(0), selection);

  // The starting zone: a message, and the selection goes on.
  std::string message;
  AtNextPass([&] {
    message = Window_Msg->L_Text->Caption();
    Window_Msg->BTN_NextClick(nullptr);
  });
  ClickZone(from);
  EXPECT_EQ(message, "Choose a different zone.");
  EXPECT_EQ(Form_World->GBModeView(), TGlobalMapViewMode::vmMoveSelect);
  // A zone no path reaches: nothing.
  ClickZone(unreachable);
  EXPECT_EQ(Form_World->GBModeView(), TGlobalMapViewMode::vmMoveSelect);
  EXPECT_TRUE(opened.empty());
  // A target: the army move opens with its jumps, the selection ends and the filter shows.
  ClickZone(target);
  EXPECT_EQ(opened, (std::vector<std::int32_t>{from, target, *EnabledMoves.GetPathLength(target)}));
  EXPECT_EQ(Form_World->GBModeView(), TGlobalMapViewMode::vmDefault);
  EXPECT_EQ(Form_World->MapHelper(), TMapHelper::mhEnclaves);
  const auto* filter = dynamic_cast<TMapView*>(Map().GetCustomBacklight(0));
  ASSERT_NE(filter, nullptr);
  // The enclave filter colours the main base fuchsia and leaves other fractions' zones alone.
  EXPECT_EQ(filter->Backlight()[static_cast<std::size_t>(from)], MakeOpaque(kFilterFuchsia));
  EXPECT_EQ(filter->Backlight()[static_cast<std::size_t>(unreachable)], 0u);

  // The right button leaves a selection without a target.
  Form_World->SetGBModeView(TGlobalMapViewMode::vmAttackSelect);
  Form_World->WorldMapMouseUp(nullptr, mbRight, {}, 0, 0);
  EXPECT_EQ(Form_World->GBModeView(), TGlobalMapViewMode::vmDefault);
  EXPECT_EQ(Form_World->MapHelper(), TMapHelper::mhEnclaves);
}

TEST_F(WorldMapTest, TheLogTrimsOnlyRowsBeforeTheIndexAndRowsWithoutEventDoNothing) {
  BeginGame("ferrocove", {0});
  const auto rows = [] {
    std::vector<std::int32_t> data;
    for (std::int32_t r = 0; r < Form_World->clGameLog->RowCount(); ++r)
      data.push_back(Form_World->clGameLog->GetRowData(r));
    return data;
  };
  const auto fill = [](std::vector<std::int32_t> AData) {
    Form_World->ClearGameHistoryLog();
    for (std::int32_t index : AData) Form_World->AddToGameHistoryLog("row " + std::to_string(index), index);
  };
  struct TCase {
    std::vector<std::int32_t> Rows;
    std::int32_t First;
    std::vector<std::int32_t> Left;
  };
  const TCase cases[] = {
      {{3, 5, 8}, 2, {3, 5, 8}},
      {{3, 5, 8}, 6, {8}},
      {{3, 5, 8}, 9, {}},
      {{-1, 3, 5}, 0, {3, 5}},
      {{}, 4, {}},
  };
  for (const TCase& c : cases) {
    fill(c.Rows);
    Form_World->RemoveOldGameHistoryLog(c.First);
    EXPECT_EQ(rows(), c.Left) << "from " << c.First;
  }
  fill({3, 8});
  EXPECT_EQ(Form_World->clGameLog->GetCells(0, 1), "row 8");
  // A row without an event ignores clicks.
  Form_World->AddToGameHistoryLog("a note", -1);
  Form_World->clGameLogCellClick(2, mbLeft);
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_World));
}

// The log's button acts as it goes down: any button plays the click, the left one shows the
// log; the filters change the map without a sound. The log's rows are as wide as the grid, so
// the pointer finds them.
TEST_F(WorldMapTest, TheLogOpensOnThePressFillsItsWidthAndTheFiltersPlayNoSound) {
  BeginGame("ferrocove", {0});
  // The newest use of any sound.
  const auto lastSound = [] {
    TMediaClock::time_point last{};
    for (const auto& [name, file] : MediaPlayer->UsedSounds()) last = std::max(last, file->LastUse());
    return last;
  };
  const TRect button = Form_World->MBTN_Log->GetClientRectWithOffset();
  const TPoint at{button.Left + button.Width() / 2, button.Top + button.Height() / 2};
  TCGStringGrid& log = *Form_World->clGameLog;

  TMediaClock::time_point before = lastSound();
  PostClick(*Form_World->MBTN_Filter[1]);
  Pump();
  EXPECT_EQ(Form_World->MapHelper(), TMapHelper::mhArtifacts);
  EXPECT_EQ(lastSound(), before) << "a filter plays nothing";

  FPlatform.MouseMove(Window(), at);
  FPlatform.MouseDown(Window(), at, mbRight);
  Pump();
  EXPECT_GT(lastSound(), before) << "the right button clicks too";
  EXPECT_FALSE(log.Visible());
  FPlatform.MouseUp(Window(), at, mbRight);
  FPlatform.MouseDown(Window(), at);
  Pump();
  EXPECT_TRUE(log.Visible()) << "shown on the press";
  FPlatform.MouseUp(Window(), at);
  Pump();
  EXPECT_TRUE(log.Visible()) << "the release does not hide it again";

  // The row's text is drawn inside its cell's clip: as wide as the text at least.
  const std::string row = "the first day begins";
  Form_World->AddToGameHistoryLog(row, -1);
  TestLog().Clear();
  fMain->cgsMainScene->Invalidate();
  Pump();
  const std::vector<std::string> drawn = TestLog().Entries();
  const auto text = std::find_if(drawn.begin(), drawn.end(), [&](const std::string& A) { return A.starts_with("text '" + row); });
  ASSERT_NE(text, drawn.end());
  const auto clip = std::find_if(std::make_reverse_iterator(text), drawn.rend(), [](const std::string& A) {
    return A.starts_with("scissor ") && A != "scissor on" && A != "scissor off";
  });
  ASSERT_NE(clip, drawn.rend());
  const std::string size = clip->substr(clip->rfind(' ') + 1);
  EXPECT_GE(std::stoi(size.substr(0, size.find('x'))), static_cast<int>(8 * row.size())) << *clip;
}

// The log holds more rows than its height shows: it opens on the newest, whole, its bar and
// the wheel over it reach the oldest, and it opens on the newest again, as the end of a turn
// brings it there.
TEST_F(WorldMapTest, TheLogOpensOnItsNewestRowsAndItsBarAndTheWheelReachTheOldest) {
  BeginGame("ferrocove", {0});
  // The replay the turn's start asked for, which rebuilds the log, is over first.
  for (int tick = 0; tick < 5; ++tick) Advance(200);
  TCGStringGrid& log = *Form_World->clGameLog;
  Form_World->ClearGameHistoryLog();
  constexpr std::int32_t kRows = 40;
  for (std::int32_t i = 0; i < kRows; ++i) Form_World->AddToGameHistoryLog("row " + std::to_string(i), -1);
  const TRect area = log.GetClientRectWithOffset();
  const TPoint middle{area.Left + area.Width() / 2, area.Top + area.Height() / 2};
  // The rows at the top and at the bottom of the view, and whether the bottom one shows whole.
  const auto top = [&] { return log.GetLine(log.Width() / 2, 0); };
  const auto bottom = [&] { return log.GetLine(log.Width() / 2, log.Height() - 1); };
  const auto bottomWhole = [&] { return bottom() != log.GetLine(log.Width() / 2, log.Height()); };
  const auto open = [&] {
    PostClick(*Form_World->MBTN_Log);
    Pump(2);  // shown, then drawn at its place
  };

  open();
  ASSERT_TRUE(log.Visible());
  EXPECT_TRUE(log.ScrollBars().Vertical.Enabled) << "no scroll bar";
  EXPECT_EQ(bottom(), kRows - 1);
  EXPECT_TRUE(bottomWhole());
  EXPECT_GT(top(), 0);

  FPlatform.Wheel(Window(), middle, 120 * kRows);
  Pump();
  EXPECT_EQ(top(), 0) << "the wheel scrolls back to the oldest row";
  // A new row while the player reads old ones leaves the view where it is.
  Form_World->AddToGameHistoryLog("row " + std::to_string(kRows), -1);
  Pump();
  EXPECT_EQ(top(), 0);
  FPlatform.Wheel(Window(), middle, -120 * kRows);
  Pump();
  EXPECT_EQ(bottom(), kRows) << "and forward to the newest";

  FPlatform.Wheel(Window(), middle, 120 * kRows);
  Pump();
  open();  // closed
  ASSERT_FALSE(log.Visible());
  open();
  EXPECT_EQ(bottom(), kRows) << "reopened on the newest rows";
  EXPECT_TRUE(bottomWhole());

  // Scrolled back, it comes to the newest rows again when the turn ends.
  FPlatform.Wheel(Window(), middle, 120 * kRows);
  Pump();
  ASSERT_EQ(top(), 0);
  DismissWindows();
  Form_World->MBTN_StepClick();
  Pump(2);
  EXPECT_EQ(bottom(), log.RowCount() - 1) << "the end of the turn scrolls to the end";
  EXPECT_TRUE(bottomWhole());
}

TEST_F(WorldMapTest, TheNotificationButtonFollowsItsCounterAndARightClickEmptiesIt) {
  BeginGame("ferrocove", {0});
  // The start of the turn empties the counter.
  ASSERT_TRUE(WaitForPlayersTurn());
  TCGButton& button = *Form_World->MBTN_Notifications;
  EXPECT_EQ(Form_World->HiddenNotifications(), 0);
  EXPECT_FALSE(button.Enabled());
  Form_World->MBTN_NotificationsClick();  // nothing to show
  EXPECT_TRUE(fMain->CurrentDialogIs(Form_World));
  Form_World->IncrementEventNotifyCount();
  Form_World->IncrementEventNotifyCount();
  EXPECT_TRUE(button.Enabled());
  Form_World->DecrementEventNotifyCount();
  EXPECT_EQ(Form_World->HiddenNotifications(), 1);
  EXPECT_TRUE(button.Enabled());
  // Pressed while an automatic replay is still under way, it asks for no second one.
  TGameHistoryLog& history = *TGameEngine::Events();
  history.SetUseAutoPlay(true);
  PostClick(button);
  Pump(2);
  EXPECT_FALSE(fMain->ErrorVisible()) << fErrorMsg->L_Text->Caption();
  EXPECT_FALSE(history.ShowNotifications());
  EXPECT_EQ(Form_World->HiddenNotifications(), 1);
  history.SetUseAutoPlay(false);
  button.OnMouseUp(&button, mbRight, {}, 0, 0);
  EXPECT_EQ(Form_World->HiddenNotifications(), 0);
  EXPECT_FALSE(button.Enabled());
}

class HoverSettingsTest : public TScreensTest {
protected:
  HoverSettingsTest() : TScreensTest("[GlobalMap]\r\nFillAlphaChanel=70000\r\nBorderAlphaChanel=200\r\n") {}
};

TEST_F(HoverSettingsTest, AFillAlphaBeyondSixteenBitsFailsTheHoverHighlight) {
  CreateScreens();
  EXPECT_THROW(BacklightAutoOpenGLGenerator(), ERangeError);
}

}  // namespace WorldMapTest
