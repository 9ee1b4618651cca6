#pragma once
// Text files as bytes on disk and UTF-8 in memory: byte-order marks, UTF-16 of either byte
// order, Windows-1251 (the code page of the data files written without a mark), and lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a text file is stored.
enum class TTextEncoding : std::uint8_t {
  teWindows1251,  // no byte-order mark, Cyrillic single-byte code page
  teUTF8,         // no byte-order mark
  teUTF8BOM,
  teUTF16LE,  // with its byte-order mark
  teUTF16BE   // with its byte-order mark
};

// The text of a file's bytes as UTF-8 and, in AEncoding, how it was stored. A byte-order mark
// decides; without one the bytes are UTF-8 when they are valid UTF-8, else Windows-1251.
// Invalid sequences after a mark become U+FFFD; an odd last byte of UTF-16 too.
std::string DecodeText(std::string_view ABytes, TTextEncoding& AEncoding);
// The bytes of the UTF-8 text AText stored as AEncoding, byte-order mark included.
// Characters that Windows-1251 lacks become "?".
std::string EncodeText(std::string_view AText, TTextEncoding AEncoding);
// Whether every character of AText has a Windows-1251 byte.
bool FitsWindows1251(std::string_view AText);

std::string Windows1251ToUTF8(std::string_view ABytes);
std::string UTF8ToWindows1251(std::string_view AText);

// The lines of a text; CR LF, LF and CR each end a line. A final line break adds no empty line.
std::vector<std::string_view> SplitTextLines(std::string_view AText);
