#pragma once
// The world screen's own map animations: the camera gliding to a point, the shake of a burst
// with its picture, the event icon crossing the map, and the flag the interface waits on until
// one of them ends. They step on the platform's clock (the world screen's 10 ms timer passes
// it), so tests run them on the fake clock. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SharedGame/GameConstants.h"
#include "UnitsWindow/MapAnimations.h"
#include "core/Threads.h"

class TForm_World;

// A flag the main window's wait watches: signalled by an animation's end, or at once when the
// game closes.
class TSimpleSyncFlag {
public:
  bool GetState() const { return FEvent.IsSet(); }
  void Reset() { FEvent.ResetEvent(); }
  void Signalize() { FEvent.SetEvent(); }
  // Signalled when set or when the game is closing; otherwise waits up to ATimeoutMs.
  TWaitResult WaitFor(std::uint32_t ATimeoutMs);
  TEvent& Event() { return FEvent; }

private:
  TEvent FEvent{true, false};
};

// An animation of the view; signals its flag (when it has one) at its end.
class TCameraAnimation : public TAnimation {
public:
  // From now (ANow) for ATime ms towards AMoveToPosition.
  TCameraAnimation(TForm_World& AWorld, TPoint AMoveToPosition, std::uint32_t ANow, std::uint32_t ATime,
                   TSimpleSyncFlag* ASyncFlag);
  void Render(TGlobalMapOpenGL&, const TRect&) override {}
  TPoint MoveToPosition() const { return FMoveToPosition; }
  // The world screen forgets a flag it no longer waits on.
  void DropSyncFlag(const TSimpleSyncFlag* AFlag) {
    if (FSyncFlag == AFlag) FSyncFlag = nullptr;
  }

protected:
  void Signal() {
    if (FSyncFlag) FSyncFlag->Signalize();
  }
  TForm_World& FWorld;
  TSimpleSyncFlag* FSyncFlag;
  TPoint FMoveToPosition;
};

// The camera's centre glides to the target: each step takes the difference over the time left.
class TCameraMove : public TCameraAnimation {
public:
  using TCameraAnimation::TCameraAnimation;
  bool ProcessOffset(std::uint32_t ACurrentTime) override;
};

// The whole map shakes in screen pixels: the offset chases random targets on the same side,
// then comes back to (0, 0) in the last 50 ms. ARandom(n) draws 0 to n - 1.
class TCameraShake : public TCameraAnimation {
public:
  TCameraShake(TForm_World& AWorld, TPoint AFirstTarget, std::uint32_t ANow, std::uint32_t ATime,
               TSimpleSyncFlag* ASyncFlag, std::function<std::int32_t(std::int32_t)> ARandom);
  bool ProcessOffset(std::uint32_t ACurrentTime) override;

private:
  std::function<std::int32_t(std::int32_t)> FRandom;
};

// The shake with the burst picture over the map.
class TBurstAnimation : public TCameraShake {
public:
  TBurstAnimation(TForm_World& AWorld, TPoint AFirstTarget, std::uint32_t ANow, std::uint32_t ATime,
                  TSimpleSyncFlag* ASyncFlag, std::function<std::int32_t(std::int32_t)> ARandom,
                  std::shared_ptr<TContextController<TFloatBilboard>> APicture);
  void Render(TGlobalMapOpenGL& AMap, const TRect& ARect) override;

private:
  std::shared_ptr<TContextController<TFloatBilboard>> FPicture;
};

// The event icon: it moves by steps towards its target and, once its flight ends, stays on the
// map as the world screen's last icon.
class THeroAnimation : public TAnimatedObject {
public:
  THeroAnimation(TForm_World& AWorld, std::uint32_t ABeginTime, std::uint32_t ATime)
      : TAnimatedObject(ABeginTime, ATime), FWorld(AWorld) {}
  bool ProcessOffset(std::uint32_t ACurrentTime) override;
  void Release(TCGScene* AScene) override;

private:
  TForm_World& FWorld;
};

// The arrow of an army move or attack: its angle in whole degrees (counter-clockwise from the
// screen's right, Y pointing down) and where it starts and ends, 50 and 30 map pixels before
// the target.
struct TArmyArrow {
  std::int32_t Angle;
  TPoint From;
  TPoint To;
};
TArmyArrow ArmyArrow(TPoint AFrom, TPoint ATo);
// The arrow's picture name (folder "gfx\Elements\GlobalMap\"), empty for none: by the
// diplomatic status from the viewer to the acting fraction, or the judge's neutral one.
std::string ArmyArrowPicture(bool AIsAttack, bool AJudge, bool ASelf, TDiplomacyStatus AStatus);
