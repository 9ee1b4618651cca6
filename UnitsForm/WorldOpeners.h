#pragma once
// The world screen's toolbar opens screens of this layer through the openers they install.
// Main thread.

#include "UnitsWindow/World/WorldForm.h"

// Makes the screen held in AGlobal the one the toolbar's button AWhich opens: a click initialises
// it and shows it modally over the hidden frames below. Nothing while no world screen exists.
template <class T>
void OpenFromWorld(TWorldOpener AWhich, T*& AGlobal) {
  if (!Form_World) return;
  Form_World->SetOpener(AWhich, [&AGlobal] {
    if (!AGlobal) return;
    AGlobal->Inicialization();
    AGlobal->ShowModal(true);
  });
}
