// The world screen's map input: scrolling by the borders and the arrow keys, the right-button
// drag, the wheel's zoom, the zone under the mouse and the clicks of each mode.
#include "UnitsWindow/World/WorldInput.h"

#include "CustomGraphicVCL/CGLeafControls.h"
#include "SharedGame/MovePaths.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/ScreenFrame.h"
#include "UnitsWindow/World/WorldFilters.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "FileManagerUtils/EngineSettings.h"
#include "platform/Input.h"
#include "platform/Timers.h"

// Turns mouse, wheel and arrow-key input into scrolling, zooming and zone choice on FGlobalMap. A
// border or an arrow key sets FDirection and starts ScrollTimer, whose ticks drag the map by one
// ScrollStep; moving up drags the map's picture down, hence the positive Y. The right button drags
// directly. Mouse moves keep Province current, and with it the backlight and the hint timer, while
// a left click acts by FGBModeView. Drags, scale changes and zone lookups hold FMapLock, which is
// released before calling methods that lock it themselves.
TPoint ScrollStep(std::int32_t ADirection) {
  switch (ADirection) {
    case 1: return {0, MapScrollSpeedMin};
    case 2: return {-MapScrollSpeedMin, 0};
    case 3: return {0, -MapScrollSpeedMin};
    case 4: return {MapScrollSpeedMin, 0};
    default: return {0, 0};
  }
}

bool CanZoomOut(std::int32_t AViewWidth, std::int32_t AViewHeight, std::int32_t AMapWidth, std::int32_t AMapHeight) {
  const auto exceeds = [](std::int32_t AView, std::int32_t AMap) {
    // Compares view / map with 49/64 without division, in 64 bits so the products cannot overflow.
    // For a map 1600 wide the limit is 1225, so a view of 1280 exceeds it.
    return static_cast<std::int64_t>(AView) * 64 > static_cast<std::int64_t>(AMap) * 49;
  };
  // Both directions must exceed the limit to stop the zoom; a long, narrow map can still be zoomed
  // out while one of them does not.
  return !(exceeds(AViewWidth, AMapWidth) && exceeds(AViewHeight, AMapHeight));
}

// Returns the same numbers as the border strips' tags, so keys and borders share FDirection and
// ScrollStep.
std::int32_t ArrowDirection(std::uint16_t AKey) {
  switch (AKey) {
    case VK_LEFT: return 4;
    case VK_UP: return 1;
    case VK_RIGHT: return 2;
    case VK_DOWN: return 3;
    default: return 0;
  }
}

// ---- scrolling ----

void TForm_World::Border_MouseEnter(TObject* Sender) {
  const auto* border = dynamic_cast<const TControl*>(Sender);
  if (!border) return;
  FDirection = static_cast<std::int32_t>(border->Tag());
  // The mouse is on a strip now, so the ticks must not highlight the zone at the last map
  // position.
  FScrollByKey = false;
  ScrollTimer->SetEnabled(true);
}

void TForm_World::Border_MouseLeave(TObject*) {
  FDirection = 0;
  ScrollTimer->SetEnabled(false);
}

void TForm_World::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // Key is passed by reference, so the base class may change it before it is tested for an arrow.
  inherited::KeyDown(Key, Shift);
  const std::int32_t direction = ArrowDirection(Key);
  // Arrows scroll only while this screen is the current dialog, not when a window is open over it.
  if (direction == 0 || !fMain || !fMain->CurrentDialogIs(this)) return;
  FDirection = direction;
  FScrollByKey = true;
  ScrollTimer->SetEnabled(true);
}

void TForm_World::ScrollTimerTimer() {
  const TPoint step = ScrollStep(FDirection);
  if (step == TPoint{0, 0}) return;
  {
    std::lock_guard lock(FMapLock);
    // Each tick is a complete drag from (0, 0) to the step, so nothing stays half dragged between
    // ticks.
    FGlobalMap->StartDrag(0, 0);
    FGlobalMap->AutoDrag(step.X, step.Y, false);
    FGlobalMap->StopDrag();
  }
  HideProvinceHint();
  // The map moved under a resting mouse.
  if (FScrollByKey) HighlightProvince(Last.X, Last.Y);
  Invalidate();
}

// ---- zoom ----

bool TForm_World::FormMouseWheelUp() {
  {
    std::lock_guard lock(FMapLock);
    // Scale 0 is the closest view. Returning false leaves the wheel event marked as unhandled.
    if (FGlobalMap->Scale() <= 0) return false;
    FGlobalMap->SetScale(FGlobalMap->Scale() - 1);
  }
  // Runs after the block has released FMapLock.
  ChangeMapScale();
  return true;
}

bool TForm_World::FormMouseWheelDown() {
  {
    std::lock_guard lock(FMapLock);
    if (!CanZoomOut(oglWorldMap->Width(), oglWorldMap->Height(), FGlobalMap->ScaleWidth(), FGlobalMap->ScaleHeight()))
      return false;
    FGlobalMap->SetScale(FGlobalMap->Scale() + 1);
  }
  ChangeMapScale();
  return true;
}

// ---- the mouse over the map ----

TPoint TForm_World::GetGMCoords(std::int32_t X, std::int32_t Y) const { return FGlobalMap->ConvertToReal(X, Y); }

void TForm_World::WorldMapMouseEnter(TObject*) { MouseInMap = true; }

void TForm_World::WorldMapMouseLeave(TObject*) {
  MouseInMap = false;
  LeaveProvince();
}

void TForm_World::LeaveProvince() {
  // Left for a window, the rest of the screen or ground of no zone: a tint or a hint kept would
  // stand for the next player too, over a zone nobody points at.
  HideProvinceHint();
  // Cleared before the backlight test, whose early return would otherwise leave the old zone
  // selected.
  Province = 0;
  {
    std::lock_guard lock(FMapLock);
    if (!FGlobalMap->AutoBacklight()) return;
    FGlobalMap->StopBacklight();
  }
  Invalidate();
}

void TForm_World::HighlightProvince(std::int32_t X, std::int32_t Y) {
  const std::int32_t previous = Province;
  TPoint point;
  {
    std::lock_guard lock(FMapLock);
    point = GetGMCoords(X, Y);
    Province = FGlobalMap->GetAreaAt(point);
  }
  if (Province == 0) {
    LeaveProvince();
    return;
  }
  // Needed even when the zone has not changed, because a scroll tick hides the hint and stops its
  // timer.
  EnableProvinceHint();
  // Staying in the same zone needs no new tint and no repaint.
  if (Province == previous) return;
  {
    std::lock_guard lock(FMapLock);
    FGlobalMap->SetBacklight(point, MakeOpaque(GetGlobalMapSettingsFillingColorHoverMouseColor()));
  }
  Invalidate();
}

void TForm_World::WorldMapMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbRight || !FMapReady) return;
  // From the control's coordinates to the frame's, then to the drawn map's. With Top 60 and
  // OffsetY 60, Y = 100 stays 100.
  const TPoint out{X + oglWorldMap->Left() - FGlobalMap->OffsetX(), Y + oglWorldMap->Top() - FGlobalMap->OffsetY()};
  if (out.X < 0 || out.Y < 0 || out.X >= FGlobalMap->OutWidth() || out.Y >= FGlobalMap->OutHeight()) return;
  // Keeps moves and the release coming to this control when the drag leaves it.
  oglWorldMap->SetMouseCapture(true);
  std::lock_guard lock(FMapLock);
  FGlobalMap->StartDrag(out.X, out.Y);
  FRightDrag = true;
}

void TForm_World::WorldMapMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!Visible() || !FMapReady) return;
  const TPoint out{X + 1 + oglWorldMap->Left() - FGlobalMap->OffsetX(), Y + oglWorldMap->Top() - FGlobalMap->OffsetY()};
  // Handled before the bounds test, so a drag goes on when the mouse is beyond the map's edge.
  if (FRightDrag) {
    {
      std::lock_guard lock(FMapLock);
      FGlobalMap->AutoDrag(out.X, out.Y, false);
    }
    Invalidate();
  }
  if (out.X < 0 || out.Y < 0 || out.X >= FGlobalMap->OutWidth() || out.Y >= FGlobalMap->OutHeight()) {
    // Beside a map smaller than the view.
    LeaveProvince();
    return;
  }
  // A purely horizontal or vertical move keeps the hint's delay running.
  if (out.X != Last.X && out.Y != Last.Y) Time = 0;
  // Remembered for key scrolling, which looks up the zone under a mouse that has not moved.
  Last = out;
  HighlightProvince(out.X, out.Y);
}

void TForm_World::WorldMapMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == mbRight) {
    if (FRightDrag) {
      std::lock_guard lock(FMapLock);
      FGlobalMap->StopDrag();
    }
    FRightDrag = false;
    oglWorldMap->SetMouseCapture(false);
    // Any right release returns to the default mode, so a right click also cancels choosing a
    // target.
    SetGBModeView(TGlobalMapViewMode::vmDefault);
    return;
  }
  if (Button != mbLeft || !FMapReady) return;
  const TPoint out{X + oglWorldMap->Left() - FGlobalMap->OffsetX(), Y + oglWorldMap->Top() - FGlobalMap->OffsetY()};
  if (out.X < 0 || out.Y < 0 || out.X >= FGlobalMap->OutWidth() || out.Y >= FGlobalMap->OutHeight()) return;
  PlayClickSound();
  {
    std::lock_guard lock(FMapLock);
    // Looked up afresh from the click's own position instead of relying on the last mouse move.
    Province = FGlobalMap->GetAreaAt(GetGMCoords(out.X, out.Y));
  }
  const std::int32_t zone = Province;
  switch (FGBModeView) {
    case TGlobalMapViewMode::vmDefault:
      if (zone == 0) return;
      MoveToZone(zone);
      if (FHooks.OpenZoneMenu) FHooks.OpenZoneMenu(zone);
      return;
    case TGlobalMapViewMode::vmMoveSelect:
    case TGlobalMapViewMode::vmAttackSelect: {
      if (zone == 0) return;
      // Read before SetGBModeView below changes the mode it depends on.
      const bool attack = FGBModeView == TGlobalMapViewMode::vmAttackSelect;
      const std::int32_t from = EnabledMoves.FromArea();
      if (zone == from) {
        ShowMessage(GetTextFromFile(attack ? "[Form_AtackPlan].Message_1" : "[Form_ArmyMove].Message_1"));
        return;
      }
      const std::optional<std::int32_t> jumps = EnabledMoves.GetPathLength(zone);
      // No path, or one of no length, ignores the click and keeps the selection mode for another
      // try.
      if (!jumps || *jumps <= 0) return;
      SetGBModeView(TGlobalMapViewMode::vmDefault);
      const auto& open = attack ? FHooks.OpenAttackPlan : FHooks.OpenArmyMove;
      if (open) open(from, zone, *jumps);
      return;
    }
  }
  // Reached only in modes without a case above, since each case returns.
  ShowMessage(GetTextFromFile("[Form_World].Exception_1"));
}
