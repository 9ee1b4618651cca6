#pragma once
// SDL's part that belongs to the process rather than to a subsystem, shared by the window layer
// and the audio output.

// Starts it, once per process; each caller of SDL_InitSubSystem calls this first.
void StartSdl();
