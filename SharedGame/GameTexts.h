#pragma once
// Display texts of the game model by language key ("[Goods.money].Name").

#include <cstdint>
#include <string>
#include <string_view>

// The text of AKey; "<" + AKey + ">" when the language files lack it.
std::string GameText(std::string_view AKey);
// The text of AKey; empty when the language files lack it.
std::string GameTextOrEmpty(std::string_view AKey);
// The text of AKey in the form that tells ACount of something (GetCountTextFromFile).
std::string GameCountText(std::string_view AKey, std::int64_t ACount);
