#pragma once
// Display texts of the game model by language key ("[Goods.money].Name").

#include <string>
#include <string_view>

// The text of AKey; "<" + AKey + ">" when the language files lack it.
std::string GameText(std::string_view AKey);
// The text of AKey; empty when the language files lack it.
std::string GameTextOrEmpty(std::string_view AKey);
