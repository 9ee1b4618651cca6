#pragma once
// Colours written in settings files: a colour constant name ("clRed", any case) or a number
// ("$" or "0x" for hexadecimal). Values are 0x00BBGGRR; system colours have the high byte 0xFF.

#include <cstdint>
#include <string_view>

// The colour of a name or number; EConvertError "'<text>' is not a valid integer value" for an
// empty or malformed text.
std::int32_t StringToColor(std::string_view S);
// The colour of a constant name; false when AName is none.
bool IdentToColor(std::string_view AName, std::int32_t& AColor);
