/*
 * Turns UTF-8 text into code points and back, and builds conversion, case mapping, comparison,
 * searching and number parsing on that. DecodeUTF8 and AppendUTF8 are the base: the other
 * multi-byte routines walk the text by passing one position to DecodeUTF8 until it reaches the
 * end. Caseless work runs through FoldCodePoint, with shortcuts for pure ASCII that must give the
 * same answer as the full folding. The Try parsers report failure by their result and leave the
 * output untouched, while StrToInt, StrToInt64 and StrToFloat turn that failure into
 * EConvertError. No state is kept between calls.
 */
#include "core/StrUtils.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/SysUtils.h"

// APos must be below AText.size(), since the lead byte is read unchecked. Every path moves APos
// forward by at least one, which is what ends the callers' loops.
char32_t DecodeUTF8(std::string_view AText, std::size_t& APos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(AText[i]); };
  const unsigned char lead = byte(APos);
  if (lead < 0x80) {
    ++APos;
    return lead;
  }
  // The lead byte gives the sequence length, its own payload bits and the smallest code that needs
  // that length. E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the
  // third.
  int length;
  char32_t code;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte without a lead, or a lead of F8 and above. Stepping over one byte lets
    // decoding resume at the very next one.
    ++APos;
    return kReplacementChar;
  }
  // Checked before the loop reads ahead. A text ending in E2 82 yields two replacement characters,
  // one for each byte.
  if (APos + length > AText.size()) {
    ++APos;
    return kReplacementChar;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(APos + i);
    if ((next & 0xC0) != 0x80) {
      ++APos;
      return kReplacementChar;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80. F4 90 80 80 decodes to
  // 0x110000 and fails the upper bound.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++APos;
    return kReplacementChar;
  }
  APos += length;
  return code;
}

void AppendUTF8(std::string& ADest, char32_t ACode) {
  // Replacing codes that have no UTF-8 form first means that only well-formed sequences are ever
  // appended. The branches below then split the code into groups of six bits: U+00E9 becomes C3
  // A9.
  if (ACode > 0x10FFFF || (ACode >= 0xD800 && ACode <= 0xDFFF)) ACode = kReplacementChar;
  if (ACode < 0x80) {
    ADest += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    ADest += static_cast<char>(0xC0 | (ACode >> 6));
    ADest += static_cast<char>(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    ADest += static_cast<char>(0xE0 | (ACode >> 12));
    ADest += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    ADest += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    ADest += static_cast<char>(0xF0 | (ACode >> 18));
    ADest += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
    ADest += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    ADest += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

bool IsValidUTF8(std::string_view AText) {
  std::size_t pos = 0;
  while (pos < AText.size()) {
    const std::size_t before = pos;
    // A genuine U+FFFD in the text takes three bytes, so an advance of just one is what tells a
    // decoding error from it.
    if (DecodeUTF8(AText, pos) == kReplacementChar && pos - before == 1 &&
        static_cast<unsigned char>(AText[before]) >= 0x80)
      return false;
  }
  return true;
}

std::string SanitizeUTF8(std::string_view AText) {
  if (IsValidUTF8(AText)) return std::string(AText);
  std::string result;
  // Only a first guess at the size: each invalid byte grows to the three bytes of U+FFFD, so the
  // result may be longer than the source.
  result.reserve(AText.size());
  for (std::size_t pos = 0; pos < AText.size();) AppendUTF8(result, DecodeUTF8(AText, pos));
  return result;
}

// The result is a view into AText and lives no longer than the text behind it.
std::string_view TruncateUTF8(std::string_view AText, std::size_t AMaxBytes) {
  if (AText.size() <= AMaxBytes) return AText;
  // AText[cut] is the first byte to be dropped. While it is a continuation byte the cut lies
  // inside a character, so it moves back to the lead. For "a" followed by E2 82 AC and a limit of
  // 3, the cut goes from 3 to 1 and leaves "a".
  std::size_t cut = AMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(AText[cut]) & 0xC0) == 0x80) --cut;
  return AText.substr(0, cut);
}

std::u16string UTF8ToUTF16(std::string_view AText) {
  std::u16string result;
  // Enough for any input, since no sequence yields more 16-bit units than it has bytes.
  result.reserve(AText.size());
  for (std::size_t pos = 0; pos < AText.size();) {
    const char32_t code = DecodeUTF8(AText, pos);
    if (code >= 0x10000) {
      // Codes above the 16-bit range become a surrogate pair carrying ten bits each. For U+1F600
      // the remainder is 0xF600, which gives D83D and DE00.
      result += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      result += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      result += static_cast<char16_t>(code);
    }
  }
  return result;
}

std::string UTF16ToUTF8(std::u16string_view AText) {
  std::string result;
  result.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size(); ++i) {
    char32_t code = AText[i];
    // The high half counts only with a low half right after it; a pair uses up two units, hence
    // the extra increment. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
        AText[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacementChar;
    }
    AppendUTF8(result, code);
  }
  return result;
}

// Counts the units UTF8ToUTF16 would produce without building them, so both must treat invalid
// bytes and codes from 0x10000 on alike.
std::size_t UTF16Length(std::string_view AText) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < AText.size();) length += DecodeUTF8(AText, pos) >= 0x10000 ? 2 : 1;
  return length;
}

// Maps one code point to exactly one other, and leaves codes outside the listed blocks as they
// are. Expansions such as sharp s to "ss" are therefore not made.
char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (c < 0x100) {
    // The micro sign folds to the Greek letter mu, so a result may lie in another block than its
    // source.
    if (c == 0xB5) return 0x3BC;
    // 0xD7 is the multiplication sign, sitting in the middle of the capitals.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
  }
  if (c < 0x180) {  // Latin Extended-A
    // In these runs capitals are even and the small letter follows, so setting the lowest bit
    // folds a capital and keeps a small letter. The dotted and dotless i at 0x130 and 0x131 are
    // left out and stay distinct.
    if ((c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return c | 1;
    // Here the parity is reversed: capitals are odd, so 0x139 becomes 0x13A while 0x13A stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    // The long s takes two bytes and its folding one, so folded text can be shorter than its
    // source. SameText and StringReplace have to allow for that.
    if (c == 0x17F) return 's';
    return c;
  }
  if (c >= 0x370 && c <= 0x3FF) {  // Greek
    switch (c) {
      case 0x370: case 0x372: case 0x376: return c + 1;
      case 0x37F: return 0x3F3;
      case 0x386: return 0x3AC;
      case 0x388: case 0x389: case 0x38A: return c + 0x25;
      case 0x38C: return 0x3CC;
      case 0x38E: case 0x38F: return c + 0x3F;
      // Final sigma folds to the ordinary one, so both spellings of a word's end match. The symbol
      // variants below, such as 0x3D0 for beta, likewise join their plain letters.
      case 0x3C2: return 0x3C3;
      case 0x3CF: return 0x3D7;
      case 0x3D0: return 0x3B2;
      case 0x3D1: return 0x3B8;
      case 0x3D5: return 0x3C6;
      case 0x3D6: return 0x3C0;
      case 0x3F0: return 0x3BA;
      case 0x3F1: return 0x3C1;
      case 0x3F4: return 0x3B8;
      case 0x3F5: return 0x3B5;
      case 0x3F7: case 0x3FA: return c + 1;
      case 0x3F9: return 0x3F2;
      case 0x3FD: case 0x3FE: case 0x3FF: return c - 0x82;
      default: break;
    }
    // The gap at 0x3A2 is an unassigned code.
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 0x20;
    if (c >= 0x3D8 && c <= 0x3EF) return c | 1;
    return c;
  }
  if (c == 0x345) return 0x3B9;
  if (c >= 0x400 && c <= 0x52F) {  // Cyrillic
    if (c <= 0x40F) return c + 0x50;
    if (c <= 0x42F) return c + 0x20;
    // The codes 0x482 to 0x489 between the runs are a sign and combining marks, which have no
    // case.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0)) return c | 1;
    // This letter's small form lies at the end of the block's run instead of next to it, and so
    // shifts the pairs from 0x4C1 on to odd capitals.
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c + 1 : c;
    return c;
  }
  return c;
}

// Not an exact inverse of FoldCodePoint. Codes that fold onto another letter, such as the long s
// or the Greek symbol variants, mostly stay as they are here, so text should be matched by folding
// and not by upper case.
char32_t UpperCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c < 0x100) {
    // 0xF7 is the division sign. Sharp s at 0xDF lies below the range and stays, having no single
    // capital in this mapping.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    return c;
  }
  if (c < 0x180) {
    if ((c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return c & ~char32_t{1};
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
  }
  if (c >= 0x370 && c <= 0x3FF) {
    switch (c) {
      case 0x371: case 0x373: case 0x377: case 0x3F8: case 0x3FB: return c - 1;
      case 0x3F3: return 0x37F;
      case 0x3AC: return 0x386;
      case 0x3AD: case 0x3AE: case 0x3AF: return c - 0x25;
      case 0x3CC: return 0x38C;
      case 0x3CD: case 0x3CE: return c - 0x3F;
      // Final sigma shares its capital with the ordinary one, so lowering the result again gives
      // 0x3C3 and not 0x3C2.
      case 0x3C2: return 0x3A3;
      case 0x3D7: return 0x3CF;
      case 0x3F2: return 0x3F9;
      case 0x37B: case 0x37C: case 0x37D: return c + 0x82;
      default: break;
    }
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
    if (c >= 0x3D8 && c <= 0x3EF) return c & ~char32_t{1};
    return c;
  }
  if (c >= 0x37B && c <= 0x37D) return c + 0x82;
  if (c >= 0x400 && c <= 0x52F) {
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0))
      return c & ~char32_t{1};
    if (c == 0x4CF) return 0x4C0;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : c - 1;
    return c;
  }
  return c;
}

namespace {
// ASCII bytes skip the decoder, and their mapped value is stored as a single char. AMap must
// therefore map ASCII to ASCII, as both code point functions do. Invalid bytes come out as U+FFFD.
template <typename F>
std::string MapCodePoints(std::string_view AText, F AMap) {
  std::string result;
  result.reserve(AText.size());
  for (std::size_t pos = 0; pos < AText.size();) {
    const unsigned char lead = static_cast<unsigned char>(AText[pos]);
    if (lead < 0x80) {
      result += static_cast<char>(AMap(lead));
      ++pos;
    } else {
      AppendUTF8(result, AMap(DecodeUTF8(AText, pos)));
    }
  }
  return result;
}

bool IsAscii(std::string_view AText) {
  for (char ch : AText)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 0x20) : ch; }
}  // namespace

std::string FoldCase(std::string_view AText) {
  // Names, keys and paths are mostly ASCII: those bytes fold in place, and only from the first
  // other byte on is the text decoded (the same folding, a tenth of the work).
  std::string result(AText);
  std::size_t pos = 0;
  // Stops at the first byte of 0x80 or above. Everything before it is whole characters, so the
  // tail handed to MapCodePoints starts where the decoder would have started anyway.
  for (; pos < result.size() && static_cast<unsigned char>(result[pos]) < 0x80; ++pos) result[pos] = AsciiLower(result[pos]);
  if (pos == result.size()) return result;
  result.resize(pos);
  return result + MapCodePoints(AText.substr(pos), FoldCodePoint);
}
std::string AnsiUpperCase(std::string_view AText) { return MapCodePoints(AText, UpperCodePoint); }

std::string LowerCase(std::string_view AText) {
  std::string result(AText);
  // Bytes of multi-byte characters are all 0x80 or above and pass unchanged, so the text stays
  // valid UTF-8 and keeps its length.
  for (char& ch : result) ch = AsciiLower(ch);
  return result;
}

std::string UpperCase(std::string_view AText) {
  std::string result(AText);
  for (char& ch : result)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
  return result;
}

int CompareText(std::string_view A, std::string_view B) {
  // The shortcut avoids two folded copies. It compares unsigned lowered bytes and then lengths,
  // the same order as the folded texts have: "ab" comes before "ABC".
  if (IsAscii(A) && IsAscii(B)) {
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char a = static_cast<unsigned char>(AsciiLower(A[i]));
      const unsigned char b = static_cast<unsigned char>(AsciiLower(B[i]));
      if (a != b) return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
  }
  // UTF-8 byte order is code point order.
  const int c = FoldCase(A).compare(FoldCase(B));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameText(std::string_view A, std::string_view B) {
  // Different lengths prove nothing in general, because folding may change them: the two-byte long
  // s equals "s". So unequal sizes go on to CompareText instead of returning false.
  if (A.size() == B.size() && IsAscii(A) && IsAscii(B)) {
    for (std::size_t i = 0; i < A.size(); ++i)
      if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
    return true;
  }
  return CompareText(A, B) == 0;
}

int CompareStr(std::string_view A, std::string_view B) {
  const int c = A.compare(B);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool StartsText(std::string_view ASubText, std::string_view AText) {
  const std::string text = FoldCase(AText), sub = FoldCase(ASubText);
  // compare clips the range to the text's end, so a text shorter than ASubText simply differs. An
  // empty ASubText matches everything.
  return text.compare(0, sub.size(), sub) == 0;
}

bool EndsText(std::string_view ASubText, std::string_view AText) {
  const std::string text = FoldCase(AText), sub = FoldCase(ASubText);
  // The size test must come first: without it the unsigned subtraction would wrap and compare
  // would throw std::out_of_range.
  return text.size() >= sub.size() && text.compare(text.size() - sub.size(), sub.size(), sub) == 0;
}

bool ContainsText(std::string_view AText, std::string_view ASubText) {
  return FoldCase(AText).find(FoldCase(ASubText)) != std::string::npos;
}

namespace {
// The cast matters where char is signed: without it the bytes of multi-byte characters would be
// negative and count as blanks.
bool IsBlank(char ch) { return static_cast<unsigned char>(ch) <= ' '; }
}  // namespace

std::string Trim(std::string_view AText) { return TrimLeft(TrimRight(AText)); }

std::string TrimLeft(std::string_view AText) {
  std::size_t i = 0;
  while (i < AText.size() && IsBlank(AText[i])) ++i;
  return std::string(AText.substr(i));
}

std::string TrimRight(std::string_view AText) {
  std::size_t n = AText.size();
  while (n > 0 && IsBlank(AText[n - 1])) --n;
  return std::string(AText.substr(0, n));
}

std::string IntToStr(std::int64_t AValue) {
  // The longest value, the minimum of std::int64_t, takes 20 characters. to_chars writes no
  // terminating zero, so the string is built from the end pointer.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return std::string(buffer, end);
}

std::string IntToHex(std::uint64_t AValue, int ADigits) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, AValue, 16);
  std::string digits(buffer, end);
  for (char& ch : digits) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // ADigits is a minimum width: 255 with 4 digits gives "00FF", while a longer number is never
  // cut.
  if (static_cast<int>(digits.size()) < ADigits) digits.insert(0, ADigits - digits.size(), '0');
  return digits;
}

bool TryStrToInt64(std::string_view AText, std::int64_t& AValue) {
  std::size_t i = 0;
  while (i < AText.size() && AText[i] == ' ') ++i;
  bool negative = false;
  if (i < AText.size() && (AText[i] == '-' || AText[i] == '+')) negative = AText[i++] == '-';
  int base = 10;
  if (i < AText.size() && AText[i] == '$') {
    base = 16, ++i;
  } else if (i + 1 < AText.size() && AText[i] == '0' && (AText[i + 1] == 'x' || AText[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  // A sign or a prefix with nothing after it is no number.
  if (i >= AText.size()) return false;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(AText.data() + i, AText.data() + AText.size(), magnitude, base);
  // The whole rest must be digits, so trailing blanks and a second sign are refused, as is a
  // magnitude beyond 64 bits.
  if (ec != std::errc() || end != AText.data() + AText.size()) return false;
  if (base == 16 && !negative) {  // hexadecimal texts may spell the bit pattern of a negative value
    AValue = static_cast<std::int64_t>(magnitude);
    return true;
  }
  // The negative side reaches one further, which lets "-9223372036854775808" through. Negating
  // while still unsigned avoids a signed overflow for just that value.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  AValue = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view AText, std::int32_t& AValue) {
  std::int64_t wide;
  if (!TryStrToInt64(AText, wide)) return false;
  const bool hex = AText.find_first_of("$xX") != std::string_view::npos;
  // Hexadecimal texts of up to 32 bits are taken as a bit pattern: "$FFFFFFFF" gives -1, whereas
  // decimal "4294967295" fails the range check below.
  if (hex && wide >= 0 && wide <= 0xFFFFFFFFLL) {
    AValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
    return true;
  }
  if (wide < INT32_MIN || wide > INT32_MAX) return false;
  AValue = static_cast<std::int32_t>(wide);
  return true;
}

std::int32_t StrToInt(std::string_view AText) {
  std::int32_t value;
  if (!TryStrToInt(AText, value))
    throw EConvertError("'" + std::string(AText) + "' is not a valid integer value");
  return value;
}

std::int64_t StrToInt64(std::string_view AText) {
  std::int64_t value;
  if (!TryStrToInt64(AText, value))
    throw EConvertError("'" + std::string(AText) + "' is not a valid integer value");
  return value;
}

std::int32_t StrToIntDef(std::string_view AText, std::int32_t ADefault) {
  std::int32_t value;
  return TryStrToInt(AText, value) ? value : ADefault;
}

bool TryStrToFloat(std::string_view AText, double& AValue) {
  std::string text = Trim(AText);
  if (text.empty()) return false;
  for (char& ch : text)
    if (ch == ',') ch = '.';
  // Keeps out what strtod would otherwise accept, such as "inf", "nan" and hexadecimal floats.
  if (text.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);  // locale "C": the program never changes LC_NUMERIC
  // strtod stops at the first character it can't use, so "1.2.3" ends early and is refused. errno
  // is cleared beforehand because strtod only sets it on a range error.
  if (end != begin + text.size() || errno == ERANGE) return false;
  AValue = value;
  return true;
}

double StrToFloat(std::string_view AText) {
  double value;
  if (!TryStrToFloat(AText, value))
    throw EConvertError("'" + std::string(AText) + "' is not a valid floating point value");
  return value;
}

std::string StringReplace(std::string_view AText, std::string_view AOld, std::string_view ANew,
                          bool AReplaceAll, bool AIgnoreCase) {
  if (AOld.empty()) return std::string(AText);
  // Search the folded text; FOrigin maps each folded byte back to its source offset, since
  // folding may change a character's byte length.
  std::string haystack;
  std::vector<std::size_t> origin;
  if (AIgnoreCase) {
    for (std::size_t pos = 0; pos < AText.size();) {
      const std::size_t at = pos;
      const std::size_t before = haystack.size();
      AppendUTF8(haystack, FoldCodePoint(DecodeUTF8(AText, pos)));
      // One entry for each folded byte, all holding the start of the source character. A long s
      // followed by "a" folds to "sa" with origins 0 and 2, and the closing entry is 3.
      origin.insert(origin.end(), haystack.size() - before, at);
    }
    // The closing entry lets source() be asked for the position just after the last folded byte,
    // as happens when a hit ends the text.
    origin.push_back(AText.size());
  } else {
    haystack = std::string(AText);
  }
  const std::string needle = AIgnoreCase ? FoldCase(AOld) : std::string(AOld);
  const auto source = [&](std::size_t folded) { return AIgnoreCase ? origin[folded] : folded; };
  std::string result;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = haystack.find(needle, pos);
    if (hit == std::string::npos) break;
    result.append(AText.substr(source(pos), source(hit) - source(pos)));
    result.append(ANew);
    // The search goes on behind the hit and in the haystack, not the result, so inserted text is
    // never searched and ANew may contain AOld.
    pos = hit + needle.size();
    if (!AReplaceAll) break;
  }
  result.append(AText.substr(source(pos)));
  return result;
}

std::vector<std::string> SplitString(std::string_view AText, std::string_view ADelimiters) {
  std::vector<std::string> result;
  std::size_t start = 0;
  // Running one step past the last character closes the final piece. "a,,b" split at "," gives
  // "a", "" and "b", and an empty text gives one empty piece.
  for (std::size_t i = 0; i <= AText.size(); ++i) {
    if (i == AText.size() || ADelimiters.find(AText[i]) != std::string_view::npos) {
      result.emplace_back(AText.substr(start, i - start));
      start = i + 1;
    }
  }
  return result;
}

std::string JoinStrings(const std::vector<std::string>& AItems, std::string_view ASeparator) {
  std::string result;
  for (std::size_t i = 0; i < AItems.size(); ++i) {
    if (i) result.append(ASeparator);
    result.append(AItems[i]);
  }
  return result;
}
