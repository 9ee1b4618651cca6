/*
 * Turns format strings with typed arguments, and floating-point values, into text. FormatArgs
 * walks the format once, reads each specifier's index, alignment, width and precision, checks the
 * argument's kind against the type letter and pads the result. Fixed edits the output of snprintf
 * directly, while Scientific and FormatGeneral build theirs from the rounded digits and exponent
 * that ToDigits extracts. Mismatches leave through Invalid or NoArgument as EConvertError, which
 * FormatDataTextArgs catches to build a fallback text.
 */
#include "core/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

[[noreturn]] void Invalid(std::string_view AFormat) {
  throw EConvertError("Format '" + std::string(AFormat) + "' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(std::string_view AFormat) {
  throw EConvertError("No argument for format '" + std::string(AFormat) + "'");
}

// Significant digits and decimal exponent of AValue rounded to APrecision digits:
// AValue ~ 0.d1d2d3... * 10^exponent.
struct TDigits {
  // Holds at least one digit and no trailing zeros after it: 1234.5 at 15 digits gives "12345"
  // with Exponent 4.
  std::string Digits;
  int Exponent = 0;
  bool Negative = false;
};

// AValue must be finite, since the parsing relies on the 'e' that snprintf writes for ordinary
// numbers.
TDigits ToDigits(long double AValue, int APrecision) {
  TDigits result;
  result.Negative = std::signbit(AValue) && AValue != 0;
  if (AValue == 0) {
    result.Digits = "0";
    return result;
  }
  APrecision = std::clamp(APrecision, 1, 18);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Le", APrecision - 1, std::fabs(AValue));
  const std::string text(buffer);
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') result.Digits += text[i];
  // printf puts one digit before the point and this form puts none, hence the 1 added: 1.2345e+03
  // becomes 0.12345 * 10^4.
  result.Exponent = std::stoi(text.substr(e + 1)) + 1;
  while (result.Digits.size() > 1 && result.Digits.back() == '0') result.Digits.pop_back();
  return result;
}

std::string Fixed(long double AValue, int ADecimals, bool AThousands) {
  char buffer[512];
  ADecimals = std::clamp(ADecimals, 0, 18);
  std::snprintf(buffer, sizeof buffer, "%.*Lf", ADecimals, AValue);
  std::string text(buffer);
  if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) {
    if (text[0] == '-') text.erase(0, 1);  // no "-0.00"
  }
  if (AThousands) {
    const std::size_t start = text[0] == '-' ? 1 : 0;
    std::size_t point = text.find('.');
    if (point == std::string::npos) point = text.size();
    // Working from right to left, an insertion does not shift the places still to come. Stopping
    // above start keeps "-123456" from becoming "-,123,456".
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(point) - 3;
         at > static_cast<std::ptrdiff_t>(start); at -= 3)
      text.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return text;
}

std::string Scientific(long double AValue, int APrecision) {
  if (APrecision <= 0 || APrecision > 18) APrecision = 15;
  const TDigits d = ToDigits(AValue, APrecision);
  std::string mantissa = d.Digits;
  // ToDigits dropped the trailing zeros; this puts them back, so 1.5 at precision 4 prints as
  // 1.500E+000.
  mantissa.resize(APrecision, '0');
  std::string text = d.Negative ? "-" : "";
  text += mantissa[0];
  if (APrecision > 1) text += "." + mantissa.substr(1);
  // Zero carries Exponent 0, which would otherwise print as E-001.
  const int exponent = AValue == 0 ? 0 : d.Exponent - 1;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + buffer;
}

std::string SpecialFloat(long double AValue) {
  // NaN > 0 is false, so without this test NaN would come out as "-INF".
  if (std::isnan(AValue)) return "NAN";
  return AValue > 0 ? "INF" : "-INF";
}

}  // namespace

std::string FormatGeneral(long double AValue, int APrecision) {
  if (!std::isfinite(AValue)) return SpecialFloat(AValue);
  if (APrecision <= 0 || APrecision > 18) APrecision = 15;
  const TDigits d = ToDigits(AValue, APrecision);
  if (d.Digits == "0") return "0";
  std::string text = d.Negative ? "-" : "";
  // For values of 1 and above, Exponent is the count of integer digits after rounding, so 999.9 at
  // precision 3 has four and ends up as "1E3".
  if (d.Exponent <= APrecision && std::fabs(AValue) >= 0.00001L) {
    // Exponent places the point: 0.0015 has digits 15 and exponent -2, giving two zeros after
    // "0."; 1500 has 15 and 4, giving two zeros at the end; 12.5 has 125 and 2, splitting after
    // the second digit.
    if (d.Exponent <= 0) {
      text += "0." + std::string(-d.Exponent, '0') + d.Digits;
    } else if (static_cast<int>(d.Digits.size()) <= d.Exponent) {
      text += d.Digits + std::string(d.Exponent - d.Digits.size(), '0');
    } else {
      text += d.Digits.substr(0, d.Exponent) + "." + d.Digits.substr(d.Exponent);
    }
    return text;
  }
  text += d.Digits.substr(0, 1);
  if (d.Digits.size() > 1) text += "." + d.Digits.substr(1);
  return text + "E" + std::to_string(d.Exponent - 1);
}

std::string FloatToStr(double AValue) { return FormatGeneral(AValue, 15); }

std::string FormatArgs(std::string_view AFormat, std::span<const TFormatArg> AArgs) {
  std::string out;
  out.reserve(AFormat.size() + 16);
  std::size_t next = 0;  // the argument taken by the next specifier without an index
  std::size_t i = 0;
  const auto takeArg = [&](std::size_t AIndex) -> const TFormatArg& {
    if (AIndex >= AArgs.size()) NoArgument(AFormat);
    return AArgs[AIndex];
  };
  // A number or "*" (taken from the arguments); -1 when absent.
  const auto readNumber = [&]() -> long long {
    if (i < AFormat.size() && AFormat[i] == '*') {
      ++i;
      // The "*" uses up an argument before the value does: "%*d" with 6 and 42 prints 42 in a
      // field of six.
      const TFormatArg& arg = takeArg(next++);
      if (arg.Kind() != TFormatArg::TKind::Int) Invalid(AFormat);
      // A negative value passes through here; as width or precision it then counts as 0, as an
      // index it is refused.
      return arg.Int();
    }
    if (i >= AFormat.size() || AFormat[i] < '0' || AFormat[i] > '9') return -1;
    long long value = 0;
    while (i < AFormat.size() && AFormat[i] >= '0' && AFormat[i] <= '9') {
      value = value * 10 + (AFormat[i++] - '0');
      // Checked after each digit, so value cannot overflow however long the run is.
      if (value > 100000) Invalid(AFormat);
    }
    return value;
  };

  while (i < AFormat.size()) {
    const char ch = AFormat[i++];
    if (ch != '%') {
      out += ch;
      continue;
    }
    if (i >= AFormat.size()) Invalid(AFormat);
    if (AFormat[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // This number may be an index or a width; only a following ':' tells which.
    long long number = readNumber();
    if (i < AFormat.size() && AFormat[i] == ':') {
      ++i;
      if (number < 0) Invalid(AFormat);
      // Later specifiers continue from the index: "%1:s %s" takes arguments 1 and 2, counted from
      // 0.
      next = static_cast<std::size_t>(number);
      number = -1;
    }
    bool left = false;
    if (i < AFormat.size() && AFormat[i] == '-') {
      left = true;
      ++i;
      // A number still held here was a width, and "-" has to come before the width: "%-5d", not
      // "%5-d".
      if (number >= 0) Invalid(AFormat);
    }
    long long width = number >= 0 ? number : readNumber();
    if (width < 0) width = 0;
    // -1 stands for no precision, letting each type choose its default; a bare "." means 0.
    long long precision = -1;
    if (i < AFormat.size() && AFormat[i] == '.') {
      ++i;
      precision = readNumber();
      if (precision < 0) precision = 0;
    }
    if (i >= AFormat.size()) Invalid(AFormat);
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(AFormat[i++])));
    const TFormatArg& arg = takeArg(next++);
    using K = TFormatArg::TKind;
    const bool isInt = arg.Kind() == K::Int || arg.Kind() == K::Int64 || arg.Kind() == K::UInt64;
    std::string text;
    switch (type) {
      case 'd': {
        if (!isInt) Invalid(AFormat);
        // UInt64 values are stored in a signed field, so their top bit must not be read as a sign.
        const bool negative = arg.Kind() != K::UInt64 && arg.Int() < 0;
        // Negating in unsigned arithmetic also covers the lowest 64-bit value, whose magnitude has
        // no signed counterpart.
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(arg.Int())
                                                 : static_cast<std::uint64_t>(arg.Int());
        std::string digits = std::to_string(magnitude);
        // Precision is a minimum digit count without the sign: -7 at precision 3 gives "-007".
        if (precision > static_cast<long long>(digits.size()))
          digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        text = (negative ? "-" : "") + digits;
        break;
      }
      case 'u':
      case 'x': {
        if (!isInt) Invalid(AFormat);
        std::uint64_t value = static_cast<std::uint64_t>(arg.Int());
        if (arg.Kind() == K::Int) value &= 0xFFFFFFFFu;  // a 32-bit value shows its 32 bits
        text = type == 'u' ? std::to_string(value) : IntToHex(value, 0);
        if (precision > static_cast<long long>(text.size()))
          text.insert(0, static_cast<std::size_t>(precision) - text.size(), '0');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        if (arg.Kind() != K::Float) Invalid(AFormat);
        const long double value = arg.Float();
        if (!std::isfinite(value)) {
          text = SpecialFloat(value);
        } else if (type == 'e') {
          text = Scientific(value, precision < 0 ? 15 : static_cast<int>(precision));
        } else if (type == 'g') {
          text = FormatGeneral(value, precision < 0 ? 15 : static_cast<int>(precision));
        } else {
          text = Fixed(value, precision < 0 ? 2 : static_cast<int>(precision), type != 'f');
        }
        break;
      }
      case 'p': {
        if (arg.Kind() != K::Pointer) Invalid(AFormat);
        text = IntToHex(reinterpret_cast<std::uintptr_t>(arg.Pointer()), 16);
        break;
      }
      case 's': {
        if (arg.Kind() != K::String) Invalid(AFormat);
        text = std::string(arg.Text());
        if (precision >= 0) {  // at most that many characters
          std::size_t pos = 0;
          for (long long n = 0; n < precision && pos < text.size(); ++n) DecodeUTF8(text, pos);
          text.resize(pos);
        }
        break;
      }
      default:
        Invalid(AFormat);
    }
    // Strings are measured in UTF-16 units for padding; the other types produce plain ASCII, where
    // bytes and characters agree.
    const std::size_t length = type == 's' ? UTF16Length(text) : text.size();
    if (static_cast<long long>(length) < width) {
      const std::string pad(static_cast<std::size_t>(width) - length, ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  // Arguments left over are not an error.
  return out;
}

std::string FormatDataTextArgs(std::string_view AFormat, std::span<const TFormatArg> AArgs) {
  try {
    // Text built before the error is discarded; the fallback starts again from the raw format.
    return FormatArgs(AFormat, AArgs);
  } catch (const EConvertError&) {
    std::string result(AFormat);
    for (const TFormatArg& arg : AArgs) {
      result += ' ';
      switch (arg.Kind()) {
        case TFormatArg::TKind::String: result += arg.Text(); break;
        case TFormatArg::TKind::Int:
        case TFormatArg::TKind::Int64: result += std::to_string(arg.Int()); break;
        case TFormatArg::TKind::UInt64: result += std::to_string(static_cast<std::uint64_t>(arg.Int())); break;
        case TFormatArg::TKind::Float: result += FormatGeneral(arg.Float(), 15); break;
        case TFormatArg::TKind::Pointer: break;
      }
    }
    return result;
  }
}
