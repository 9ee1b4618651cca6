#pragma once
// What a player is shown, read on the fake platform: the texts one frame of the main window's
// scene draws (the recording context logs each text object it draws) and the hints of the
// controls that show; and which of those are not in the English locale's language: a Cyrillic
// letter, or a language key the files lack ("<[Section].Name>").

#include <string>
#include <string_view>
#include <vector>

#include "core/Types.h"

class TControl;

// A text a frame drew and the scene point it was drawn at.
struct TFrameText {
  std::string Text;
  TPoint At;
};

// The texts a frame of the scene drew, in drawing order.
std::vector<std::string> DrawFrame();
// The same with the places they were drawn at.
std::vector<TFrameText> DrawFrameWithPlaces();
// The hints of AControl and of every visible control inside it; empty ones left out.
std::vector<std::string> ShownHints(const TControl& AControl);
// The texts of ATexts that fail the English locale: Russian letters or a missing key.
std::vector<std::string> NotEnglish(const std::vector<std::string>& ATexts);
