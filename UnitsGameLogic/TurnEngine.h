#pragma once
// Hands the engine holder the turn engine's side of its slots: the history log it creates,
// clears and frees, and the lobbies it frees and lets install their event classes.

// Before the engine holder is created (the "uGameEngine" module).
void InstallTurnEngine();
