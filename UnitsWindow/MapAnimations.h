#pragma once
// Timed map effects: an arrow between zones, an icon crossing the map, camera moves. A
// TAnimation runs from its begin to its end time on the 32-bit millisecond clock (spans are
// taken modulo 2^32, so the clock's wrap does not matter) and frees itself with its last
// reference. A TAnimatedObject moves a picture in a straight line during that time. The world
// screen advances the effects from its timer and draws them after the map. Main thread.

#include <atomic>
#include <cstdint>

#include "CustomGraphicVCL/ContextController.h"
#include "OpenGLTools/Drawables.h"
#include "core/Types.h"

class TCGScene;
class TGlobalMapOpenGL;

class TAnimation {
public:
  // From ABeginTime for ATime milliseconds, with one reference.
  TAnimation(std::uint32_t ABeginTime, std::uint32_t ATime);
  TAnimation(const TAnimation&) = delete;
  TAnimation& operator=(const TAnimation&) = delete;

  void ChangeTime(std::uint32_t ABeginTime, std::uint32_t AEndTime);
  // Runs in step with AAnimation.
  void CopyTime(const TAnimation& AAnimation);
  // The time left at ATime; negative once it has passed the end. EIntOverflow for an effect
  // longer than the signed 32-bit range.
  std::int32_t GetOffset(std::uint32_t ATime) const;

  static TPointF Lerp(TPointF ABegin, TPointF AEnd, float AIterpolate);
  // A step towards a target: ADiff divided by AOfs div 10 (at least 1), towards zero.
  static TPoint CalcOffset(TPoint ADiff, std::int32_t AOfs);

  // Advances the effect to ACurrentTime; true when it has ended.
  virtual bool ProcessOffset(std::uint32_t ACurrentTime) = 0;
  // Draws the effect over AMap; ARect is the map control's rectangle.
  virtual void Render(TGlobalMapOpenGL& AMap, const TRect& ARect) = 0;
  // Drops one reference; the last one frees the effect.
  virtual void Release(TCGScene* AScene);

  std::uint32_t BeginTime() const { return FBeginTime; }
  std::uint32_t EndTime() const { return FEndTime; }
  std::int32_t RefCount() const { return FCount.load(); }

protected:
  virtual ~TAnimation() = default;

  std::atomic<std::int32_t> FCount{1};
  std::uint32_t FBeginTime;
  std::uint32_t FEndTime;
};

// A picture moving from FromPosition to MoveToPosition (map pixels) during the effect, drawn
// at its own size, scaled with the map, or rotated.
class TAnimatedObject : public TAnimation {
public:
  using TAnimation::TAnimation;

  void AddReference() { ++FCount; }
  // Developer error for an object without references ("TAnimatedObject.Release"). The last
  // reference hands the picture's GL objects to AScene's deferred-free list.
  void Release(TCGScene* AScene) override;
  // Position moves linearly in time; true once less than a millisecond is left.
  bool ProcessOffset(std::uint32_t ACurrentTime) override;
  // With Angle 0 Position is the picture's top-left corner; otherwise the picture stands on
  // Position (its bottom edge centred there), turned by Angle - 90 degrees.
  void Render(TGlobalMapOpenGL& AMap, const TRect& ARect) override;

  TContextController<TFloatBilboard> Bilboard;
  bool Scaled = false;  // drawn scaled with the map's zoom
  TPointF Position;
  TPointF FromPosition;
  TPointF MoveToPosition;
  std::int32_t Angle = 0;  // degrees; 0 is not rotated

protected:
  // Drops the picture without a scene.
  ~TAnimatedObject() override;
};
