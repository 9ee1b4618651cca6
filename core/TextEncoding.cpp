/*
 * Converts whole files between stored bytes and in-memory UTF-8, and cuts text into lines.
 * Decoding tests the marks first, then UTF-8 validity, and falls back to Windows-1251; the
 * encoding it reports can be passed to EncodeText to store the text the same way. One table serves
 * both directions of the single-byte code page: indexed by byte when decoding, searched by code
 * point when encoding. The functions keep no state between calls.
 */
#include "core/TextEncoding.h"

#include <array>

#include "core/StrUtils.h"

namespace {

constexpr std::string_view kUTF8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUTF16LEMark = "\xFF\xFE";
constexpr std::string_view kUTF16BEMark = "\xFE\xFF";

// Code points of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order. 0x98 has
// no character and keeps its own value, so it survives a round trip.
constexpr std::array<char16_t, 64> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The byte of a code point, or -1 when Windows-1251 has none.
int Windows1251Byte(char32_t ACode) {
  if (ACode < 0x80) return static_cast<int>(ACode);
  if (ACode >= 0x0410 && ACode <= 0x044F) return static_cast<int>(ACode - 0x0410 + 0xC0);
  // The index gives the byte back: U+20AC sits at index 8, so it becomes 0x88.
  for (std::size_t i = 0; i < kWindows1251High.size(); ++i)
    if (kWindows1251High[i] == ACode) return static_cast<int>(0x80 + i);
  return -1;
}

std::string DecodeUTF16(std::string_view ABytes, bool ABigEndian) {
  std::u16string units;
  units.reserve(ABytes.size() / 2);
  // Testing i + 1 keeps both reads in range and leaves an odd last byte out of the units.
  for (std::size_t i = 0; i + 1 < ABytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(ABytes[i]);
    const auto second = static_cast<unsigned char>(ABytes[i + 1]);
    // The bytes 10 04 give 0x0410 in little-endian order and 0x1004 in big-endian order.
    units.push_back(static_cast<char16_t>(ABigEndian ? (first << 8) | second : (second << 8) | first));
  }
  std::string text = UTF16ToUTF8(units);
  if (ABytes.size() % 2 != 0) AppendUTF8(text, kReplacementChar);
  return text;
}

std::string EncodeUTF16(std::string_view AText, bool ABigEndian) {
  std::string bytes(ABigEndian ? kUTF16BEMark : kUTF16LEMark);
  for (const char16_t unit : UTF8ToUTF16(AText)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes.push_back(ABigEndian ? high : low);
    bytes.push_back(ABigEndian ? low : high);
  }
  return bytes;
}

}  // namespace

std::string DecodeText(std::string_view ABytes, TTextEncoding& AEncoding) {
  if (ABytes.starts_with(kUTF8Mark)) {
    AEncoding = TTextEncoding::teUTF8BOM;
    return SanitizeUTF8(ABytes.substr(kUTF8Mark.size()));
  }
  if (ABytes.starts_with(kUTF16LEMark)) {
    AEncoding = TTextEncoding::teUTF16LE;
    return DecodeUTF16(ABytes.substr(2), false);
  }
  if (ABytes.starts_with(kUTF16BEMark)) {
    AEncoding = TTextEncoding::teUTF16BE;
    return DecodeUTF16(ABytes.substr(2), true);
  }
  // Must come after the marks and before the fallback, which accepts any bytes. Text of ASCII
  // bytes alone is valid UTF-8, so it is reported as teUTF8 even if it was written as
  // Windows-1251.
  if (IsValidUTF8(ABytes)) {
    AEncoding = TTextEncoding::teUTF8;
    return std::string(ABytes);
  }
  AEncoding = TTextEncoding::teWindows1251;
  return Windows1251ToUTF8(ABytes);
}

std::string EncodeText(std::string_view AText, TTextEncoding AEncoding) {
  switch (AEncoding) {
    case TTextEncoding::teWindows1251:
      return UTF8ToWindows1251(AText);
    case TTextEncoding::teUTF8:
      return std::string(AText);
    case TTextEncoding::teUTF8BOM:
      return std::string(kUTF8Mark) + std::string(AText);
    case TTextEncoding::teUTF16LE:
      return EncodeUTF16(AText, false);
    case TTextEncoding::teUTF16BE:
      return EncodeUTF16(AText, true);
  }
  // Reached only by a value outside the enumerators; the text then passes through unchanged.
  return std::string(AText);
}

bool FitsWindows1251(std::string_view AText) {
  // The loop has no step of its own: DecodeUTF8 moves pos past the character it reads.
  for (std::size_t pos = 0; pos < AText.size();)
    if (Windows1251Byte(DecodeUTF8(AText, pos)) < 0) return false;
  return true;
}

std::string Windows1251ToUTF8(std::string_view ABytes) {
  std::string text;
  // Two bytes cover the Cyrillic letters; characters such as U+20AC take three, and the string
  // then grows by itself.
  text.reserve(ABytes.size() * 2);
  for (const char byte : ABytes) {
    const auto code = static_cast<unsigned char>(byte);
    // Byte 0xE0 takes the last branch: 0x0410 + 0x20 is U+0430.
    if (code < 0x80)
      text.push_back(byte);
    else if (code < 0xC0)
      AppendUTF8(text, kWindows1251High[code - 0x80]);
    else
      AppendUTF8(text, 0x0410 + (code - 0xC0));
  }
  return text;
}

std::string UTF8ToWindows1251(std::string_view AText) {
  std::string bytes;
  bytes.reserve(AText.size());
  for (std::size_t pos = 0; pos < AText.size();) {
    const int byte = Windows1251Byte(DecodeUTF8(AText, pos));
    // One byte goes out per decoded code point, so a "?" loses the original character;
    // FitsWindows1251 tells beforehand whether that would happen.
    bytes.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return bytes;
}

// The lines are views into AText, so its buffer must outlive them and stay unchanged.
std::vector<std::string_view> SplitTextLines(std::string_view AText) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\r' && AText[i] != '\n') continue;
    lines.push_back(AText.substr(start, i - start));
    // Skips the LF of a CR LF pair, which would otherwise add an empty line: "a\r\n\nb" yields
    // "a", "" and "b".
    if (AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < AText.size()) lines.push_back(AText.substr(start));
  return lines;
}
