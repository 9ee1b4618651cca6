// The world screen is not part of this build yet: until it is, no game shows one, and these
// find nothing to change.
#include "UnitsForm/Options/OptionsGame.h"

void FollowAmbientSounds() {}
void FollowScenarioMusic() {}
void RefreshWorldLeftButtons() {}
bool WorldStepEnabled() { return false; }
