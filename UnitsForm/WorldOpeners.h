#pragma once
// The world screen's toolbar opens screens of this layer through the openers they install.
// Main thread.

#include "UnitsWindow/World/WorldForm.h"

// Initialises AScreen and shows it modally over the hidden frames below; nothing without it.
template <class T>
void ShowOverWorld(T* AScreen) {
  if (!AScreen) return;
  AScreen->Inicialization();
  AScreen->ShowModal(true);
}

// Makes the screen held in AGlobal the one the toolbar's button AWhich opens (ShowOverWorld).
// Nothing while no world screen exists.
template <class T>
void OpenFromWorld(TWorldOpener AWhich, T*& AGlobal) {
  if (!Form_World) return;
  Form_World->SetOpener(AWhich, [&AGlobal] { ShowOverWorld(AGlobal); });
}
