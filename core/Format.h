#pragma once
// The checked Format: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d u x e f g n m p s and "*" for index, width or precision. A format that does not fit its
// arguments raises EConvertError; texts from language and data files are formatted only
// through here, never through printf-style calls.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// One argument of Format, holding its value and kind.
class TFormatArg {
public:
  enum class TKind { Int, Int64, UInt64, Float, String, Pointer };

  TFormatArg(int AValue) : FKind(TKind::Int), FInt(AValue) {}
  TFormatArg(unsigned AValue) : FKind(TKind::Int64), FInt(AValue) {}
  TFormatArg(long AValue) : FKind(TKind::Int64), FInt(AValue) {}
  TFormatArg(long long AValue) : FKind(TKind::Int64), FInt(AValue) {}
  TFormatArg(unsigned long AValue) : FKind(TKind::UInt64), FInt(static_cast<std::int64_t>(AValue)) {}
  TFormatArg(unsigned long long AValue)
      : FKind(TKind::UInt64), FInt(static_cast<std::int64_t>(AValue)) {}
  TFormatArg(double AValue) : FKind(TKind::Float), FFloat(AValue) {}
  TFormatArg(long double AValue) : FKind(TKind::Float), FFloat(AValue) {}
  TFormatArg(float AValue) : FKind(TKind::Float), FFloat(AValue) {}
  TFormatArg(std::string_view AValue) : FKind(TKind::String), FText(AValue) {}
  TFormatArg(const std::string& AValue) : FKind(TKind::String), FText(AValue) {}
  TFormatArg(const char* AValue) : FKind(TKind::String), FText(AValue ? AValue : "") {}
  TFormatArg(const void* AValue) : FKind(TKind::Pointer), FPointer(AValue) {}
  TFormatArg(bool) = delete;  // a Boolean has no format type

  TKind Kind() const { return FKind; }
  std::int64_t Int() const { return FInt; }
  long double Float() const { return FFloat; }
  std::string_view Text() const { return FText; }
  const void* Pointer() const { return FPointer; }

private:
  TKind FKind;
  std::int64_t FInt = 0;
  long double FFloat = 0;
  std::string_view FText;
  const void* FPointer = nullptr;
};

std::string FormatArgs(std::string_view AFormat, std::span<const TFormatArg> AArgs);

template <typename... TArgs>
std::string Format(std::string_view AFormat, const TArgs&... AArgs) {
  const TFormatArg args[] = {TFormatArg(AArgs)..., TFormatArg(0)};  // one spare: never empty
  return FormatArgs(AFormat, std::span<const TFormatArg>(args, sizeof...(TArgs)));
}

// A text from a language or data file used as a format. Such a text may not fit its
// arguments (a translator's slip): then the text with the arguments after it, each after a
// blank, so one bad line never raises on the thread that shows it.
std::string FormatDataTextArgs(std::string_view AFormat, std::span<const TFormatArg> AArgs);

template <typename... TArgs>
std::string FormatDataText(std::string_view AFormat, const TArgs&... AArgs) {
  const TFormatArg args[] = {TFormatArg(AArgs)..., TFormatArg(0)};
  return FormatDataTextArgs(AFormat, std::span<const TFormatArg>(args, sizeof...(TArgs)));
}

// The general form: fixed while the value is at least 0.00001 and its integer digits fit
// APrecision, otherwise "1.5E20"; trailing zeros dropped.
std::string FormatGeneral(long double AValue, int APrecision);
