#pragma once
// Text helpers over UTF-8 std::string: code points, UTF-16, case folding, numbers.
//
// Every comparison "without regard to case" goes through FoldCase, one locale-independent
// simple folding (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic). Ordered listings
// compare folded texts by code point (CompareText), never by locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at APos and advances APos; invalid or truncated sequences,
// overlongs and surrogates give U+FFFD and advance by one byte.
char32_t DecodeUTF8(std::string_view AText, std::size_t& APos);
void AppendUTF8(std::string& ADest, char32_t ACode);
bool IsValidUTF8(std::string_view AText);
// The text with every invalid sequence replaced by U+FFFD.
std::string SanitizeUTF8(std::string_view AText);
// The longest prefix of at most AMaxBytes bytes that does not cut a character.
std::string_view TruncateUTF8(std::string_view AText, std::size_t AMaxBytes);

std::u16string UTF8ToUTF16(std::string_view AText);
// Unpaired surrogates become U+FFFD.
std::string UTF16ToUTF8(std::u16string_view AText);
std::size_t UTF16Length(std::string_view AText);

char32_t FoldCodePoint(char32_t ACode);
char32_t UpperCodePoint(char32_t ACode);
// Simple case folding of the whole text (the system's "lower case").
std::string FoldCase(std::string_view AText);
std::string AnsiUpperCase(std::string_view AText);
inline std::string AnsiLowerCase(std::string_view AText) { return FoldCase(AText); }
// ASCII only, as the switches and file extensions need.
std::string LowerCase(std::string_view AText);
std::string UpperCase(std::string_view AText);

bool SameText(std::string_view A, std::string_view B);
// <0, 0, >0 comparing the folded texts by code point.
int CompareText(std::string_view A, std::string_view B);
int CompareStr(std::string_view A, std::string_view B);
bool StartsText(std::string_view ASubText, std::string_view AText);
bool EndsText(std::string_view ASubText, std::string_view AText);
bool ContainsText(std::string_view AText, std::string_view ASubText);

// Ordering and hashing of case-folded keys, for maps keyed "without regard to case".
struct TTextLess {
  using is_transparent = void;
  bool operator()(std::string_view A, std::string_view B) const { return CompareText(A, B) < 0; }
};

// Blanks are every character up to and including the space, as the data files use them.
std::string Trim(std::string_view AText);
std::string TrimLeft(std::string_view AText);
std::string TrimRight(std::string_view AText);

std::string IntToStr(std::int64_t AValue);
std::string IntToHex(std::uint64_t AValue, int ADigits);
// Decimal with optional sign and leading blanks, or hexadecimal after "$" or "0x".
bool TryStrToInt64(std::string_view AText, std::int64_t& AValue);
bool TryStrToInt(std::string_view AText, std::int32_t& AValue);
// Raise EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view AText);
std::int64_t StrToInt64(std::string_view AText);
std::int32_t StrToIntDef(std::string_view AText, std::int32_t ADefault);

// Shortest general form with up to 15 significant digits, "." as decimal separator.
std::string FloatToStr(double AValue);
// Accepts "." or "," as decimal separator and an exponent; blanks around are allowed.
bool TryStrToFloat(std::string_view AText, double& AValue);
double StrToFloat(std::string_view AText);  // EConvertError "'%s' is not a valid floating point value"

std::string StringReplace(std::string_view AText, std::string_view AOld, std::string_view ANew,
                          bool AReplaceAll = true, bool AIgnoreCase = false);
// Pieces between any of the delimiter characters, empty pieces kept.
std::vector<std::string> SplitString(std::string_view AText, std::string_view ADelimiters);
std::string JoinStrings(const std::vector<std::string>& AItems, std::string_view ASeparator);
