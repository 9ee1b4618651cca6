/*
 * Keeps the part of a map that a view shows, and the highlights and keyed objects that belong to
 * the map. The top-left corner is stored in map pixels while view sizes and mouse positions are in
 * view pixels, so the two conversions sit between them, both driven by one zoom factor. Moves,
 * resizes and zooms with a map present end in the same clamp. Custom highlights share one list
 * with the automatic one, whose index is adjusted whenever an item goes in or out before it.
 */
#include "UnitsWindow/MapViewport.h"

#include <utility>

#include "core/Checked.h"

// ---- TScrollGraphic ----

std::int32_t TScrollGraphic::ConvertToCurrentScale(std::int32_t Value) const {
  // At step 1 the factor is 0.875, so 100 gives 87.5 and rounds to 88, while 300 gives 262.5 and
  // rounds to 262.
  return Round32(static_cast<long double>(Value) * FScaleCoefficient);
}

std::int32_t TScrollGraphic::ConvertToDefaultScale(std::int32_t Value) const {
  return Round32(static_cast<long double>(Value) / FScaleCoefficient);
}

TPoint TScrollGraphic::ConvertToReal(std::int32_t X, std::int32_t Y) const {
  return {CheckedAdd(ConvertToDefaultScale(X), FCurrX), CheckedAdd(ConvertToDefaultScale(Y), FCurrY)};
}

void TScrollGraphic::SetScale(std::int32_t Value) {
  // The middle must be measured with the old factor, before it is replaced below. With an 800 wide
  // view at corner 100, going from step 0 to 1 gives 100 + 400 - 457 = 43, which keeps map pixel
  // 500 in the middle.
  const std::int32_t oldX = ConvertToDefaultScale(FOutWidth / 2);
  const std::int32_t oldY = ConvertToDefaultScale(FOutHeight / 2);
  FScale = Value;
  FScaleCoefficient = 1.0L;
  // Once the factor has run down to 0 it stays there, so a huge step ends the loop early.
  for (std::int32_t step = 0; step < Value && FScaleCoefficient != 0.0L; ++step)
    FScaleCoefficient = FScaleCoefficient * 7.0L / 8.0L;
  StopDrag();
  // Without a map only the step and the factor change; the corner stays as it was.
  if (FWidth <= 0) return;
  FCurrX = CheckedSub(CheckedAdd(FCurrX, oldX), ConvertToDefaultScale(FOutWidth / 2));
  FCurrY = CheckedSub(CheckedAdd(FCurrY, oldY), ConvertToDefaultScale(FOutHeight / 2));
  CorrectCurrX();
  CorrectCurrY();
}

void TScrollGraphic::SetOutWidth(std::int32_t Value) {
  FOutWidth = Value;
  CorrectCurrX();
}

void TScrollGraphic::SetOutHeight(std::int32_t Value) {
  FOutHeight = Value;
  CorrectCurrY();
}

void TScrollGraphic::DragTo(std::int32_t X, std::int32_t Y) {
  FCurrX = CheckedAdd(FCurrX, X);
  CorrectCurrX();
  FCurrY = CheckedAdd(FCurrY, Y);
  CorrectCurrY();
}

void TScrollGraphic::StartDrag(std::int32_t X, std::int32_t Y) {
  FDragX = X;
  FDragY = Y;
  FUseDrag = true;
}

void TScrollGraphic::StopDrag() {
  FUseDrag = false;
  FIsDrag = false;
}

void TScrollGraphic::AutoDrag(std::int32_t X, std::int32_t Y, bool Update) {
  if (!FUseDrag) return;
  // Old minus new position: the mouse moving 20 right at full size lowers the corner by 20, so the
  // map follows the mouse.
  DragTo(ConvertToDefaultScale(CheckedSub(FDragX, X)), ConvertToDefaultScale(CheckedSub(FDragY, Y)));
  FIsDrag = X != FDragX || Y != FDragY;
  if (FIsDrag && Update) UpdateImage();
  // The next step measures from here, so each call adds only the latest movement.
  FDragX = X;
  FDragY = Y;
}

// Stores the size without clamping; the corner is next corrected by a move, resize or zoom.
void TScrollGraphic::SetMapSize(std::int32_t AWidth, std::int32_t AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
}

namespace {

// Keeps the shown part's left (top) edge ACurr inside a map ASize long for a view AOut long.
void CorrectCurr(const TScrollGraphic& AView, std::int32_t& ACurr, std::int32_t AOut, std::int32_t ASize) {
  if (ACurr < 0) {
    ACurr = 0;
    return;
  }
  const std::int32_t shown = AView.ConvertToDefaultScale(AOut);
  // A map that fits whole is pinned to 0. Otherwise the last corner is size minus shown: 1000 map
  // pixels in an 800 view at step 1 show 914, so the limit is 86.
  if (shown >= ASize) ACurr = 0;
  else if (ACurr > ASize - shown) ACurr = ASize - shown;
}

}  // namespace

void TScrollGraphic::CorrectCurrX() { CorrectCurr(*this, FCurrX, FOutWidth, FWidth); }

void TScrollGraphic::CorrectCurrY() { CorrectCurr(*this, FCurrY, FOutHeight, FHeight); }

// ---- TGlobalMapBase ----

TGlobalMapBase::~TGlobalMapBase() = default;

std::int32_t TGlobalMapBase::GetAreaAt(const TPoint& Pos) const { return FBitMap ? FBitMap->GetAreaAt(Pos) : 0; }

TPoint TGlobalMapBase::GetAreaCenter(std::int32_t Area) const {
  return FBitMap ? FBitMap->GetAreaCenter(Area) : TPoint{0, 0};
}

std::int32_t TGlobalMapBase::GetAreasCount() const { return FBitMap ? FBitMap->AreasCount() : 0; }

std::int32_t TGlobalMapBase::AddCustomBacklight(std::unique_ptr<TBacklightBase> ABacklight) {
  TV_ASSERT(ABacklight != nullptr, "A highlight to add is required");
  if (FAutoBacklight < 0) {
    FBacklightList.push_back(std::move(ABacklight));
    return static_cast<std::int32_t>(FBacklightList.size()) - 1;
  }
  // The new item takes the automatic highlight's place and pushes it back: with two custom items
  // and the automatic one at 2, this returns 2 and the automatic one moves to 3.
  const std::int32_t index = FAutoBacklight;
  FBacklightList.insert(FBacklightList.begin() + index, std::move(ABacklight));
  ++FAutoBacklight;
  return index;
}

std::int32_t TGlobalMapBase::GetCustomBacklightCount() const {
  // Leaving out the automatic highlight makes the index checks below refuse its index.
  return static_cast<std::int32_t>(FBacklightList.size()) - (FAutoBacklight >= 0 ? 1 : 0);
}

TBacklightBase* TGlobalMapBase::GetCustomBacklight(std::int32_t Index) const {
  if (Index < 0 || Index >= GetCustomBacklightCount()) return nullptr;
  return FBacklightList[static_cast<std::size_t>(Index)].get();
}

std::unique_ptr<TBacklightBase> TGlobalMapBase::ExtractCustomBacklight(std::int32_t Index) {
  if (Index < 0 || Index >= GetCustomBacklightCount()) return nullptr;
  std::unique_ptr<TBacklightBase> item = std::move(FBacklightList[static_cast<std::size_t>(Index)]);
  FBacklightList.erase(FBacklightList.begin() + Index);
  // The automatic highlight lies behind every custom one, so any removal shifts it down by one.
  if (FAutoBacklight >= 0) --FAutoBacklight;
  return item;
}

void TGlobalMapBase::DeleteCustomBacklight(std::int32_t Index) {
  if (std::unique_ptr<TBacklightBase> item = ExtractCustomBacklight(Index)) DisposeBacklight(std::move(item));
}

bool TGlobalMapBase::SetCustomBacklight(std::int32_t Index, std::unique_ptr<TBacklightBase>& Value) {
  if (Index < 0 || Index >= GetCustomBacklightCount()) return false;
  std::unique_ptr<TBacklightBase> old =
      std::exchange(FBacklightList[static_cast<std::size_t>(Index)], std::move(Value));
  DisposeBacklight(std::move(old));
  return true;
}

void TGlobalMapBase::ClearUniqueObjects() {
  std::map<std::string, std::unique_ptr<TObject>> objects;
  // Emptied before the first RemoveObjects call, so an override never finds a half-cleared
  // dictionary.
  objects.swap(FUniqueObjects);
  for (auto& [key, object] : objects) RemoveObjects(std::move(object));
}

void TGlobalMapBase::PathArea(std::int32_t X, std::int32_t Y, bool UseAround, const TPathAreaCallback& Callback) const {
  if (!FBitMap) return;
  // The start point stays in map pixels; only the reported points are scaled, and the callback's
  // result goes back to the trace.
  FBitMap->PathArea(X, Y, UseAround, [&](std::int32_t AX, std::int32_t AY, TDirection ADirection) {
    return Callback(ConvertToCurrentScale(AX), ConvertToCurrentScale(AY), ADirection);
  });
}

void TGlobalMapBase::PathArea(std::int32_t Area, bool UseAround, const TPathAreaCallback& Callback) const {
  const TPoint centre = GetAreaCenter(Area);
  // (0, 0) means the area has no centre: tracing there would follow another area.
  if (centre.X == 0 && centre.Y == 0) return;
  PathArea(centre.X, centre.Y, UseAround, Callback);
}

void TGlobalMapBase::SetBitMap(const TBitMapFileData* ABitMap) { FBitMap = ABitMap; }
