#include "SharedGame/GameTexts.h"

// TODO(ini): forward to the engine's language files once they are on main.
std::string GameTextOrEmpty(std::string_view AKey) { return {}; }

std::string GameText(std::string_view AKey) {
  std::string text = GameTextOrEmpty(AKey);
  if (text.empty()) text = "<" + std::string(AKey) + ">";
  return text;
}
