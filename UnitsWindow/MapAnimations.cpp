/*
 * Turns clock times into the progress of map effects and draws a moving picture from it.
 * ProcessOffset takes the current time, gets the time left from GetOffset and stores the new
 * Position through Lerp; Render then converts Position from map pixels to screen pixels. Position
 * is all that passes between the two, so Render repeats the last place until ProcessOffset runs
 * again.
 */
#include "UnitsWindow/MapAnimations.h"

#include <cmath>
#include <numbers>

#include "OpenGLTools/TickClock.h"
#include "UnitsWindow/MapRenderer.h"
#include "core/Checked.h"

// ---- TAnimation ----

TAnimation::TAnimation(std::uint32_t ABeginTime, std::uint32_t ATime)
    : FBeginTime(ABeginTime), FEndTime(GetEndTime(ABeginTime, ATime)) {}

void TAnimation::ChangeTime(std::uint32_t ABeginTime, std::uint32_t AEndTime) {
  FBeginTime = ABeginTime;
  FEndTime = AEndTime;
}

void TAnimation::CopyTime(const TAnimation& AAnimation) { ChangeTime(AAnimation.FBeginTime, AAnimation.FEndTime); }

std::int32_t TAnimation::GetOffset(std::uint32_t ATime) const {
  // Both spans on the wrapping clock, read as signed 32-bit values.
  const auto duration = static_cast<std::int32_t>(GetBeginTime(FEndTime, FBeginTime));
  // With begin 1000 and end 3000, a time of 1500 leaves 2000 - 500 = 1500, and a time of 3200
  // leaves 2000 - 2200 = -200.
  const auto passed = static_cast<std::int32_t>(GetBeginTime(ATime, FBeginTime));
  return CheckedSub(duration, passed);
}

TPointF TAnimation::Lerp(TPointF ABegin, TPointF AEnd, float AIterpolate) {
  return {ABegin.X + (AEnd.X - ABegin.X) * AIterpolate, ABegin.Y + (AEnd.Y - ABegin.Y) * AIterpolate};
}

TPoint TAnimation::CalcOffset(TPoint ADiff, std::int32_t AOfs) {
  // AOfs 250 gives divisor 25, so a difference of 100 moves 4 and one below 25 moves 0. AOfs under
  // 20 gives the whole difference.
  const std::int32_t divisor = std::max(AOfs / 10, 1);
  return {ADiff.X / divisor, ADiff.Y / divisor};
}

void TAnimation::Release(TCGScene* AScene) {
  // fetch_sub returns the count before the decrement, so 1 means that this call dropped the last
  // reference.
  if (FCount.fetch_sub(1) == 1) delete this;
}

// ---- TAnimatedObject ----

TAnimatedObject::~TAnimatedObject() { Bilboard.UpdateValue(nullptr, nullptr); }

void TAnimatedObject::Release(TCGScene* AScene) {
  TV_ASSERT(FCount.load() > 0, "TAnimatedObject.Release");
  // The last reference: the picture's GL objects go to the scene's deferred-free list.
  if (FCount.load() <= 1) Bilboard.UpdateValue(nullptr, AScene);
  // Must come last, because the base call may delete this object.
  TAnimation::Release(AScene);
}

bool TAnimatedObject::ProcessOffset(std::uint32_t ACurrentTime) {
  // The share of time left is the share of the way left, so Lerp starts from the target: 500 of
  // 2000 milliseconds put Position a quarter of the way back from MoveToPosition.
  const std::int32_t left = GetOffset(ACurrentTime);
  const std::uint32_t duration = GetBeginTime(FEndTime, FBeginTime);
  // An effect without duration is at its end at once.
  Position = duration == 0 ? MoveToPosition
                           : Lerp(MoveToPosition, FromPosition,
                                  static_cast<float>(static_cast<double>(left) / static_cast<double>(duration)));
  return left < 1;
}

void TAnimatedObject::Render(TGlobalMapOpenGL& AMap, const TRect& ARect) {
  TFloatBilboard* picture = Bilboard.Value();
  if (!picture) return;
  Bilboard.InitializeContext();
  const TPointF p{AMap.ConvertToCurrentScale(Position.X - static_cast<float>(AMap.CurrX())) + static_cast<float>(AMap.OffsetX()),
                  AMap.ConvertToCurrentScale(Position.Y - static_cast<float>(AMap.CurrY())) + static_cast<float>(AMap.OffsetY())};
  const std::int32_t width = picture->GetWidth(), height = picture->GetHeight();
  if (Angle == 0) {
    if (Scaled)
      picture->DrawWithSize(p, TSizeF{static_cast<float>(AMap.ConvertToCurrentScale(width)),
                                      static_cast<float>(AMap.ConvertToCurrentScale(height))});
    else
      picture->Draw(p.X, p.Y);
    return;
  }
  // Angle 90 gives a = 0, so the corners are (-w, -h), (-w, 0), (w, 0) and (w, -h): an upright
  // picture.
  const double a = (Angle - 90) * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double w = width / 2.0, h = height;
  // Top-left, bottom-left, bottom-right, top-right of the picture standing on p.
  TPointF corners[4] = {
      {static_cast<float>(-(w * c + h * s)), static_cast<float>(w * s - h * c)},
      {static_cast<float>(-w * c), static_cast<float>(w * s)},
      {static_cast<float>(w * c), static_cast<float>(-w * s)},
      {static_cast<float>(w * c - h * s), static_cast<float>(-(w * s + h * c))},
  };
  if (Scaled)
    for (TPointF& corner : corners) corner = {AMap.ConvertToCurrentScale(corner.X), AMap.ConvertToCurrentScale(corner.Y)};
  picture->DrawFigure(p, corners);
}
