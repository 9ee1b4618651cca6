/*
 * Changes the world screen on behalf of the option screens, looking it up anew through
 * RunningWorld at each call, so that callers need no test of their own.
 */
#include "UnitsForm/Options/OptionsGame.h"

#include "CustomGraphicVCL/CGLabels.h"
#include "UnitsWindow/World/WorldForm.h"
#include "UnitsWindow/wMain.h"
#include "audio/MediaPlayer.h"
#include "platform/Timers.h"

namespace optionsgame {

// The world screen while it is the running game's base frame; null otherwise.
TForm_World* RunningWorld() {
  return fMain && Form_World && fMain->GameFrame() == Form_World ? Form_World : nullptr;
}

}  // namespace optionsgame

void FollowAmbientSounds() {
  if (TForm_World* world = optionsgame::RunningWorld(); world && MediaPlayer)
    world->AmbientSoundsTimer->SetEnabled(MediaPlayer->IsNeedAmbient());
}

void FollowScenarioMusic() {
  if (TForm_World* world = optionsgame::RunningWorld(); world && MediaPlayer)
    world->ScenarioMusicTimer->SetEnabled(MediaPlayer->IsNeedMusic());
}

void RefreshWorldLeftButtons() {
  if (TForm_World* world = optionsgame::RunningWorld()) world->UpdateLeftButtonsState();
}

bool WorldStepEnabled() {
  const TForm_World* world = optionsgame::RunningWorld();
  // False without a running world, which also closes the single-player judge's way to saving in
  // the in-game menu.
  return world && world->MBTN_Step->Enabled();
}
