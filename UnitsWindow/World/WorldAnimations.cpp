// The world screen's animations: camera moves and shake, the event icon's flight, the arrows of
// army moves, the list that steps them on the platform's clock and the waits for their end.
#include "UnitsWindow/World/WorldAnimations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CustomGraphicVCL/ContextController.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "OpenGLTools/TickClock.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioInfo.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsWindow/MapRenderer.h"
#include "UnitsWindow/ScreenRandom.h"
#include "UnitsWindow/World/WorldForm.h"
#include "platform/Timers.h"
#include "platform/Window.h"
#include "services/Global.h"

namespace WorldAnimations {

constexpr const char* kActive = ":active:\\";
constexpr const char* kArrowFolder = "gfx\\Elements\\GlobalMap\\";

// Seconds of a setting as milliseconds; a negative value is a range error.
std::uint32_t Milliseconds(std::int32_t ASeconds) {
  // Checked before the cast, which would turn -1 into a huge unsigned number and, times 1000, into
  // 4294966296 ms. A setting of 3 gives 3000.
  if (ASeconds < 0) throw ERangeError();
  return static_cast<std::uint32_t>(ASeconds) * 1000u;
}

TPoint RoundPoint(TPointF APoint) {
  return {static_cast<std::int32_t>(std::lround(APoint.X)), static_cast<std::int32_t>(std::lround(APoint.Y))};
}

// A zone's map position; (0, 0) for a zone the scenario lacks.
TPoint ZonePosition(std::int32_t AZone) {
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  const TZoneInfo* zone = scenario ? scenario->GetZoneInfo(AZone) : nullptr;
  return zone ? zone->Position() : TPoint{};
}

}  // namespace WorldAnimations

// ---- the flag ----

TWaitResult TSimpleSyncFlag::WaitFor(std::uint32_t ATimeoutMs) {
  // A closing game counts as signalled although the event itself stays unset, so GetState may
  // still be false after this returns wrSignaled.
  if (FEvent.IsSet() || TGameEngine::GameClosing()) return TWaitResult::wrSignaled;
  return FEvent.WaitFor(ATimeoutMs);
}

// ---- camera ----

TCameraAnimation::TCameraAnimation(TForm_World& AWorld, TPoint AMoveToPosition, std::uint32_t ANow,
                                   std::uint32_t ATime, TSimpleSyncFlag* ASyncFlag)
    : TAnimation(ANow, ATime), FWorld(AWorld), FSyncFlag(ASyncFlag), FMoveToPosition(AMoveToPosition) {}

// Each step starts from the camera's present centre, not from a stored start, so a drag of the map
// between two steps is made up for in the next one.
bool TCameraMove::ProcessOffset(std::uint32_t ACurrentTime) {
  const std::int32_t left = GetOffset(ACurrentTime);
  const TPoint centre = FWorld.GetCameraPosition();
  if (centre != FMoveToPosition) {
    const TPoint step = CalcOffset({FMoveToPosition.X - centre.X, FMoveToPosition.Y - centre.Y}, left);
    FWorld.DragCamera(step);
  }
  // The move ends by time, not by arrival: a camera already at its target stays in the list, and
  // its flag stays unset, until the time is up.
  const bool finished = left < 1;
  if (finished) Signal();
  return finished;
}

TCameraShake::TCameraShake(TForm_World& AWorld, TPoint AFirstTarget, std::uint32_t ANow, std::uint32_t ATime,
                           TSimpleSyncFlag* ASyncFlag, std::function<std::int32_t(std::int32_t)> ARandom)
    : TCameraAnimation(AWorld, AFirstTarget, ANow, ATime, ASyncFlag), FRandom(std::move(ARandom)) {}

bool TCameraShake::ProcessOffset(std::uint32_t ACurrentTime) {
  std::int32_t left = GetOffset(ACurrentTime);
  const TPoint offset = FWorld.GlobalOffset();
  // A new target is drawn once the offset has reached the old one; until then the shake keeps
  // chasing the same point.
  if (FMoveToPosition == offset) {
    // A new target on the same side of each axis as the old one.
    const auto draw = [this](std::int32_t AOld) { return AOld > 0 ? FRandom(50) + 1 : -(FRandom(50) + 1); };
    // Each part is 1 to 50 in size: from (20, -7), draws of 9 and 30 give (10, -31). An old part
    // of 0 counts as the negative side.
    FMoveToPosition = {draw(FMoveToPosition.X), draw(FMoveToPosition.Y)};
  }
  const bool finished = left <= 0;
  // A late timer tick can make the time left negative, and the remainder below would then be
  // negative too.
  if (finished) left = 0;
  if (left <= 50) FMoveToPosition = {};
  // The remainder is the time to the next multiple of 50 ms: with 130 ms left, the step is worked
  // out for 30 ms. From 50 ms down the target is (0, 0), so the map swings back to its place.
  const TPoint step = CalcOffset({FMoveToPosition.X - offset.X, FMoveToPosition.Y - offset.Y}, left % 50);
  FWorld.SetGlobalOffset({offset.X + step.X, offset.Y + step.Y});
  if (finished) Signal();
  return finished;
}

TBurstAnimation::TBurstAnimation(TForm_World& AWorld, TPoint AFirstTarget, std::uint32_t ANow, std::uint32_t ATime,
                                 TSimpleSyncFlag* ASyncFlag, std::function<std::int32_t(std::int32_t)> ARandom,
                                 std::shared_ptr<TContextController<TFloatBilboard>> APicture)
    : TCameraShake(AWorld, AFirstTarget, ANow, ATime, ASyncFlag, std::move(ARandom)), FPicture(std::move(APicture)) {}

void TBurstAnimation::Render(TGlobalMapOpenGL&, const TRect& ARect) {
  // The picture is stretched over the whole rectangle. It is optional: without one the map shakes
  // with nothing drawn over it.
  if (FPicture) FPicture->DrawWithSize({ARect.Left, ARect.Top}, {ARect.Width(), ARect.Height()});
}

// ---- the event icon ----

bool THeroAnimation::ProcessOffset(std::uint32_t ACurrentTime) {
  const std::int32_t left = GetOffset(ACurrentTime);
  // Steps are whole pixels, while Position keeps its fraction: from 10.4 towards 20 the full way
  // is 10 and ends at 20.4, which rounds to the target.
  const TPoint position = WorldAnimations::RoundPoint(Position);
  const TPoint target = WorldAnimations::RoundPoint(MoveToPosition);
  const TPoint step = CalcOffset({target.X - position.X, target.Y - position.Y}, left);
  Position = {Position.X + static_cast<float>(step.X), Position.Y + static_cast<float>(step.Y)};
  return left <= 0;
}

void THeroAnimation::Release(TCGScene* AScene) {
  // An icon flown by MoveIcon is already the last icon and goes straight to the base Release,
  // which gives up the list's reference. Another icon first takes a reference for
  // FLastIconBilboard.
  if (FWorld.FLastIconBilboard != this) {
    // A flight that ends leaves its icon on the map.
    AddReference();
    // The old icon must be released while FLastIconBilboard still points to it, so that its own
    // Release skips this branch. Assigning first would make the old icon install itself again.
    if (FWorld.FLastIconBilboard) FWorld.FLastIconBilboard->Release(AScene);
    FWorld.FLastIconBilboard = this;
  }
  TAnimatedObject::Release(AScene);
}

// ---- arrows ----

TArmyArrow ArmyArrow(TPoint AFrom, TPoint ATo) {
  // The Y difference is taken as from minus to because screen Y points down. From (100, 200) to
  // (100, 100) gives 90 degrees, and the arrow then runs from (100, 150) to (100, 130).
  const double degrees =
      std::atan2(static_cast<double>(AFrom.Y - ATo.Y), static_cast<double>(ATo.X - AFrom.X)) * 180.0 / std::numbers::pi;
  TArmyArrow arrow{static_cast<std::int32_t>(std::lround(degrees)), {}, {}};
  // Worked out from the rounded angle, so the arrow travels along the same direction its picture
  // is turned to.
  const double a = arrow.Angle * std::numbers::pi / 180.0;
  const auto before = [&](double ADistance) {
    return TPoint{ATo.X - static_cast<std::int32_t>(std::lround(ADistance * std::cos(a))),
                  ATo.Y - static_cast<std::int32_t>(std::lround(-ADistance * std::sin(a)))};
  };
  // The run is 20 pixels whatever the distance between the zones. Two equal points give angle 0,
  // an arrow coming from the left.
  arrow.From = before(50);
  arrow.To = before(30);
  return arrow;
}

std::string ArmyArrowPicture(bool AIsAttack, bool AJudge, bool ASelf, TDiplomacyStatus AStatus) {
  using enum TDiplomacyStatus;
  // A viewer sees a plain move just when it is his own, and the judge sees it in neutral colours.
  // An empty name makes ShowArmyMove draw no arrow.
  if (!AIsAttack) {
    if (AJudge) return "neutralsMove.agr";
    return ASelf ? "playerMove.agr" : "";
  }
  if (AJudge) return "neutralsAttack.agr";
  switch (AStatus) {
    case dsNeutral:
    case dsAlwaysNeutral:
      return "neutralsAttack.agr";
    case dsAlly:
    case dsAlwaysAlly:
      return "alliesAttack.agr";
    case dsSelf:
      return "playerAttack.agr";
    case dsWar:
    case dsAlwaysWar:
      return "enemyAttack.agr";
  }
  return "";
}

// ---- the world screen's part ----

void TForm_World::AddAnimation(TAnimation* AAnimation) {
  // The list takes over the caller's reference, which the timer or ReleaseAnimations gives back
  // through Release. A caller that keeps the object needs AddReference first.
  FCustomObjects.push_back(AAnimation);
  tMoveToZone->SetEnabled(true);
}

void TForm_World::tMoveToZoneTimer() {
  const std::uint32_t now = GetTickCount();
  // Walking backwards lets a finished animation be erased without moving those still to be
  // stepped. All of them get the same time, so animations with equal times end in the same tick.
  for (std::size_t i = FCustomObjects.size(); i-- > 0;) {
    if (i >= FCustomObjects.size()) continue;  // a step's wait may have changed the list
    TAnimation* animation = FCustomObjects[i];
    if (!animation->ProcessOffset(now)) continue;
    // Taken out of the list before Release, which may destroy the object; the list must not hold a
    // dead pointer.
    FCustomObjects.erase(FCustomObjects.begin() + static_cast<std::ptrdiff_t>(i));
    animation->Release(GetScene());
  }
  Invalidate();
  // An empty list stops the timer, and AddAnimation starts it again.
  tMoveToZone->SetEnabled(!FCustomObjects.empty());
}

void TForm_World::ReleaseAnimations() {
  std::vector<TAnimation*> animations;
  // The swap empties the member list first, so nothing reached from Release finds an animation
  // that is being released.
  animations.swap(FCustomObjects);
  for (TAnimation* animation : animations) animation->Release(GetScene());
  tMoveToZone->SetEnabled(false);
  // A shake cut short would otherwise leave the map drawn out of place.
  FGlobalOffset = {};
}

void TForm_World::DragCamera(TPoint ADelta) {
  {
    std::lock_guard lock(FMapLock);
    FGlobalMap->DragTo(ADelta.X, ADelta.Y);
  }
  Invalidate();
}

void TForm_World::AddCameraMove(TPoint APoint, std::uint32_t ATime, TSimpleSyncFlag* AFlag) {
  AddAnimation(new TCameraMove(*this, APoint, GetTickCount(), ATime, AFlag));
}

void TForm_World::AwaitFlag(TSimpleSyncFlag& AFlag) {
  // The flag is usually a caller's local, so it is listed just while the wait lasts and taken out
  // on the throwing path as well.
  FSyncFlags.push_back(&AFlag);
  try {
    // The zero wait is a poll: with the flag already set or the game closing, the main wait is not
    // entered.
    if (AFlag.WaitFor(0) != TWaitResult::wrSignaled) TGlobal::Await(AFlag.Event());
  } catch (...) {
    std::erase(FSyncFlags, &AFlag);
    throw;
  }
  std::erase(FSyncFlags, &AFlag);
  // An animation still running (the game closed under it) no longer signals the flag.
  for (TAnimation* animation : FCustomObjects)
    if (auto* camera = dynamic_cast<TCameraAnimation*>(animation)) camera->DropSyncFlag(&AFlag);
}

void TForm_World::MoveToZone(std::int32_t AIndex) {
  if (AIndex <= 0) return;
  const TScenarioInfo* scenario = TGameEngine::Scenario();
  if (const TZoneInfo* zone = scenario ? scenario->GetZoneInfo(AIndex) : nullptr)
    AddCameraMove(zone->Position(), MapScrollSpeed, nullptr);
}

void TForm_World::SetIcon(const std::string& AIcon, TPoint APosition) {
  if (AIcon.empty()) {
    // Release comes before the pointer is cleared. With the pointer already null,
    // THeroAnimation::Release would take the icon for a finished flight and put it back on the
    // map.
    if (FLastIconBilboard) FLastIconBilboard->Release(GetScene());
    FLastIconBilboard = nullptr;
    Invalidate();
    return;
  }
  // This icon is not added to the animation list, so the timer does not step it and its zero times
  // do not matter.
  if (!FLastIconBilboard) FLastIconBilboard = new THeroAnimation(*this, 0, 0);
  FLastIconBilboard->Bilboard.UpdateValue(GetTexture(AIcon, {}, WorldAnimations::kActive).Get(), GetScene());
  FLastIconBilboard->Position = {static_cast<float>(APosition.X), static_cast<float>(APosition.Y)};
  // All three positions are made equal so that no path of an earlier flight is left in the icon.
  FLastIconBilboard->FromPosition = FLastIconBilboard->Position;
  FLastIconBilboard->MoveToPosition = FLastIconBilboard->Position;
  Invalidate();
}

void TForm_World::MoveIcon(const std::string& AIcon, TPoint APosition) {
  Invalidate();
  if (AIcon.empty()) {
    if (FLastIconBilboard) FLastIconBilboard->Release(GetScene());
    FLastIconBilboard = nullptr;
    return;
  }
  const bool back = GetEventsAnimationReturnBool();
  const std::int32_t seconds = GetEventsAnimationsInt();
  // With event animations off the icon jumps to its place, and the camera follows if the setting
  // asks for it and no return is wanted.
  if (seconds <= 0) {
    SetIcon(AIcon, APosition);
    if (GetAutoMoveToZoneBool() && !back) AddCameraMove(APosition, MapScrollSpeed, nullptr);
    return;
  }
  if (fMain) fMain->ResetCapture();
  // With no icon on the map there is no place to fly from, so the icon appears at its target and
  // just the camera travels.
  if (!FLastIconBilboard) {
    SetIcon(AIcon, APosition);
    if (!back) AddCameraMove(APosition, MapScrollSpeed, nullptr);
    return;
  }
  // Read before the first glide, which moves the camera away from the place to return to.
  const TPoint remembered = GetCameraPosition();
  TSimpleSyncFlag flag;
  const TPoint from = WorldAnimations::RoundPoint(FLastIconBilboard->Position);
  // The camera first goes to the icon and waits there, so the flight starts in view.
  AddCameraMove(from, MapScrollSpeed, &flag);
  AwaitFlag(flag);
  // Other code runs during the wait and may have removed the icon, so the member is read again
  // before use.
  if (!FLastIconBilboard || TGameEngine::GameClosing()) return;  // the game closed meanwhile
  FLastIconBilboard->Bilboard.UpdateValue(GetTexture(AIcon, {}, WorldAnimations::kActive).Get(), GetScene());
  if (from != APosition) {
    // The first glide left the flag set; without the reset the second wait would end at once.
    flag.Reset();
    auto* camera = new TCameraMove(*this, APosition, GetTickCount(), WorldAnimations::Milliseconds(seconds), &flag);
    AddAnimation(camera);
    TAnimatedObject* icon = FLastIconBilboard;
    // The icon shares the camera's times, so both travel together and end in the same tick.
    icon->CopyTime(*camera);
    icon->FromPosition = icon->Position;
    icon->MoveToPosition = {static_cast<float>(APosition.X), static_cast<float>(APosition.Y)};
    // FLastIconBilboard and the list each need their own reference, as the list gives one up when
    // the flight ends.
    icon->AddReference();
    // Added after the camera, so the backward walk steps the icon first and it has made its last
    // step when the camera signals.
    AddAnimation(icon);
    AwaitFlag(flag);
  }
  if (back && !TGameEngine::GameClosing()) AddCameraMove(remembered, MapScrollSpeed, nullptr);
}

void TForm_World::CameraShake() {
  const std::uint32_t time = WorldAnimations::Milliseconds(GetEventsAnimationsInt());
  // Without animations there is nothing to wait for.
  if (time == 0) return;
  TSimpleSyncFlag flag;
  // Each part lies between -50 and 49 and sets the side of its axis on which later targets are
  // drawn.
  const TPoint target{ScreenRandom(100) - 50, ScreenRandom(100) - 50};
  AddAnimation(new TBurstAnimation(*this, target, GetTickCount(), time, &flag, ScreenRandom, FBurstBilboard));
  // The burst picture is shared between shakes, so an animated one is reset for this shake.
  if (FBurstBilboard && FBurstBilboard->Value())
    if (auto* animated = dynamic_cast<TAnimatedTexture*>(FBurstBilboard->Value())) animated->ResetAnimation();
  try {
    AwaitFlag(flag);
  } catch (...) {
    FGlobalOffset = {};
    throw;
  }
  // If the game closed during the shake, the animation did not bring the offset back to (0, 0)
  // itself.
  FGlobalOffset = {};
}

void TForm_World::ShowArmyMove(std::int32_t AFrom, std::int32_t ATo, std::int32_t AAttackFraction, bool AIsAttack) {
  const std::int32_t seconds = GetBattlesAnimationsInt();
  if (seconds == 0) return;
  const std::uint32_t time = WorldAnimations::Milliseconds(seconds);
  TLobbyBase* lobby = TGameEngine::Lobby();
  TGameData* game = TGameEngine::Game();
  if (!lobby || !game) return;
  std::string picture;
  {
    // The lock covers the reading of the players and their status; the picture is loaded after it
    // is released.
    TLobbyReadLock lock(*lobby);
    const bool judge = lobby->GetActivePlayerIsJudge();
    const TFractionData* active = lobby->GetActivePlayer();
    // An index outside the fractions, such as -1, gives no acting fraction, and the status then
    // falls back to neutral.
    const TFractionData* acting =
        AAttackFraction >= 0 && AAttackFraction < game->GetFractionsCount() ? game->GetFractionData(AAttackFraction) : nullptr;
    const bool self = active && active == acting;
    const TDiplomacyStatus status =
        active && acting ? active->GetDiplomaticStatus(*acting) : TDiplomacyStatus::dsNeutral;
    // Without an active player the arrow is chosen as for the judge.
    picture = ArmyArrowPicture(AIsAttack, judge || !active, self, status);
  }
  if (picture.empty()) return;
  const TArmyArrow arrow = ArmyArrow(WorldAnimations::ZonePosition(AFrom), WorldAnimations::ZonePosition(ATo));
  auto* object = new TAnimatedObject(GetTickCount(), time);
  object->Bilboard.UpdateValue(
      GetTexture(std::string(WorldAnimations::kArrowFolder) + picture, {}, WorldAnimations::kActive).Get(), GetScene());
  object->Scaled = true;
  object->Angle = arrow.Angle;
  object->FromPosition = {static_cast<float>(arrow.From.X), static_cast<float>(arrow.From.Y)};
  object->Position = object->FromPosition;
  object->MoveToPosition = {static_cast<float>(arrow.To.X), static_cast<float>(arrow.To.Y)};
  // No flag is attached, so the caller goes on at once while the arrow moves.
  AddAnimation(object);
}
