#pragma once
// What the options and the in-game menu change on the world screen of a running game: its
// ambient-sound and scenario-music timers, its left button column, and whether its end-of-turn
// button may be pressed. Each does nothing while no game runs on the world screen. Main thread
// only.

// The ambient-sound timer runs exactly while the media player needs ambient sound.
void FollowAmbientSounds();
// The scenario-music timer runs exactly while the media player needs music.
void FollowScenarioMusic();
// The left column shows the buttons of the options in effect (notifications only above 0).
void RefreshWorldLeftButtons();
// The end-of-turn button is enabled.
bool WorldStepEnabled();
