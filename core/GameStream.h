#pragma once
// The named-value stream every load and save goes through, the base of the forms that keep
// no names, and the plain-text dump.
//
// One routine loads and saves an object by calling ProcessValue for each field with the
// direction. Forms (ini files, the compressed binary form, the text dump) override the
// virtual slots; callers use the typed overloads below, which refuse at compile time the
// calls that would otherwise convert silently (a text or a pointer written as a Boolean, a
// double narrowed to a single, a character written as a number).

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Checked.h"
#include "core/Containers.h"

enum class TNullableBool : std::uint8_t { nbNull = 0, nbFalse = 1, nbTrue = 2 };

// Integers the streams accept: every signed width and unsigned up to 32 bits, no characters.
template <class T>
concept CStreamInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, signed char> &&
    !std::same_as<T, unsigned char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
    !std::same_as<T, char32_t> && !std::same_as<T, wchar_t> && (std::signed_integral<T> || sizeof(T) < 8);

class TGameStream {
public:
  virtual ~TGameStream() = default;

  // --- slots the forms implement ---
  // Reports that a required value is missing.
  virtual void ErrorValueNotExists(std::string_view AName) = 0;
  virtual bool HasValue(std::string_view AName) = 0;
  // Default: reads the text with ReadStrWithDefault and splits it with ConvertToStrArray.
  virtual std::vector<std::string> ReadStrArray(std::string_view AName);
  virtual std::string ReadStrWithDefault(std::string_view AName, std::string_view ADefault) = 0;
  virtual void BeginBlock(std::string_view ABlockName) = 0;
  virtual void EndBlock() = 0;
  // ABlockName is a full name, not relative to the current block.
  virtual bool HasBlock(std::string_view ABlockName) = 0;
  virtual std::string CurrentBlock() = 0;
  virtual std::vector<std::string> BlockAsArray(std::string_view ABlockName) = 0;

  // --- writing ---
  void WriteValue(std::string_view AName, std::string_view AValue) { DoWriteString(AName, AValue); }
  void WriteValue(std::string_view AName, const char* AValue) { DoWriteString(AName, AValue); }
  template <std::same_as<bool> T>
  void WriteValue(std::string_view AName, T AValue) {
    DoWriteBool(AName, AValue);
  }
  // Every integer goes through the 64-bit slot, sign-extended.
  template <CStreamInteger T>
  void WriteValue(std::string_view AName, T AValue) {
    DoWriteInt64(AName, static_cast<std::int64_t>(AValue));
  }
  template <std::same_as<float> T>
  void WriteValue(std::string_view AName, T AValue) {
    DoWriteReal(AName, AValue);
  }
  void WriteValue(std::string_view AName, std::span<const std::string> AValue) { DoWriteStrArray(AName, AValue); }
  void WriteValue(std::string_view AName, const std::vector<std::string>& AValue) {
    DoWriteStrArray(AName, std::span<const std::string>(AValue));
  }
  void WriteValue(std::string_view AName, std::initializer_list<std::string_view> AValue);
  // The value inside the block ABlockName (the block is left even when the write fails).
  template <class T>
  void WriteValue(std::string_view ABlockName, std::string_view AName, const T& AValue)
    requires requires(TGameStream& AStream) { AStream.WriteValue(AName, AValue); }
  {
    InBlock(ABlockName, [&] { WriteValue(AName, AValue); });
  }

  // --- reading with a default (the default when the value is absent) ---
  std::int32_t ReadInt(std::string_view AName, std::int32_t ADefault) { return DoReadInt(AName, ADefault); }
  std::int64_t ReadInt64(std::string_view AName, std::int64_t ADefault) { return DoReadInt64(AName, ADefault); }
  template <std::same_as<bool> T>
  bool ReadBool(std::string_view AName, T ADefault) {
    return DoReadBool(AName, ADefault);
  }
  template <std::same_as<float> T>
  float ReadReal(std::string_view AName, T ADefault) {
    return DoReadReal(AName, ADefault);
  }

  // --- required reading: a missing value is reported and read as zero, false or empty ---
  std::int32_t ReadInt(std::string_view AName);
  std::int64_t ReadInt64(std::string_view AName);
  bool ReadBool(std::string_view AName);
  float ReadReal(std::string_view AName);
  std::string ReadStr(std::string_view AName);
  // The same inside the block ABlockName (left even when the read fails).
  std::int32_t ReadInt(std::string_view ABlockName, std::string_view AName);
  bool ReadBool(std::string_view ABlockName, std::string_view AName);
  float ReadReal(std::string_view ABlockName, std::string_view AName);
  std::string ReadStr(std::string_view ABlockName, std::string_view AName);

  // Stores the value in AValue when present; otherwise reports it and leaves AValue.
  void ReadValue(std::string_view AName, std::int32_t& AValue);
  void ReadValue(std::string_view AName, std::int64_t& AValue);
  void ReadValue(std::string_view AName, std::string& AValue);
  void ReadValue(std::string_view AName, bool& AValue);
  void ReadValue(std::string_view AName, float& AValue);

  // Reads into AValue when ADoRead, otherwise writes it: one routine for both directions.
  template <class T>
  void ProcessValue(std::string_view AName, T& AValue, bool ADoRead)
    requires requires(TGameStream& AStream) { AStream.ReadValue(AName, AValue); }
  {
    if (ADoRead)
      ReadValue(AName, AValue);
    else
      WriteValue(AName, std::as_const(AValue));
  }

  // Decimal integers separated by ","; EConvertError for an item that is not one.
  std::vector<std::int32_t> ReadIntArray(std::string_view AName);
  // Blank: nbNull; "1" or "true" in any case: nbTrue; anything else: nbFalse.
  TNullableBool ReadNullableBool(std::string_view AName);

protected:
  virtual void DoWriteString(std::string_view AName, std::string_view AValue) = 0;
  virtual void DoWriteBool(std::string_view AName, bool AValue) = 0;
  virtual void DoWriteInt64(std::string_view AName, std::int64_t AValue) = 0;
  // Only the binary form writes reals; elsewhere this is EAbstractError.
  virtual void DoWriteReal(std::string_view AName, float AValue);
  // Default: the items joined with "," written as one text.
  virtual void DoWriteStrArray(std::string_view AName, std::span<const std::string> AValue);
  virtual std::int32_t DoReadInt(std::string_view AName, std::int32_t ADefault) = 0;
  virtual std::int64_t DoReadInt64(std::string_view AName, std::int64_t ADefault) = 0;
  virtual bool DoReadBool(std::string_view AName, bool ADefault) = 0;
  virtual float DoReadReal(std::string_view AName, float ADefault) = 0;

private:
  template <class TAction>
  auto InBlock(std::string_view ABlockName, TAction AAction) {
    BeginBlock(ABlockName);
    try {
      if constexpr (std::is_void_v<decltype(AAction())>) {
        AAction();
        EndBlock();
      } else {
        auto result = AAction();
        EndBlock();
        return result;
      }
    } catch (...) {
      EndBlock();
      throw;
    }
  }
};

// The base of the forms that store values by position and keep no names: every value and
// block counts as present, missing values are not reported, there is no block structure.
class THasAllValues : public TGameStream {
public:
  void ErrorValueNotExists(std::string_view AName) override {}
  bool HasValue(std::string_view AName) override { return true; }
  bool HasBlock(std::string_view ABlockName) override { return true; }
  std::string CurrentBlock() override { return {}; }
  std::vector<std::string> BlockAsArray(std::string_view ABlockName) override { return {}; }
};

// A form that only writes: every read raises "Read".
class TWriteOnlyValues : public THasAllValues {
public:
  std::string ReadStrWithDefault(std::string_view AName, std::string_view ADefault) override;
  void BeginBlock(std::string_view ABlockName) override {}
  void EndBlock() override {}

protected:
  std::int32_t DoReadInt(std::string_view AName, std::int32_t ADefault) override;
  std::int64_t DoReadInt64(std::string_view AName, std::int64_t ADefault) override;
  bool DoReadBool(std::string_view AName, bool ADefault) override;
  float DoReadReal(std::string_view AName, float ADefault) override;
};

// A text dump for diagnostics: one line "name = value" ending in a carriage return per value;
// blocks are not written.
class TDebugResourceWriter : public TWriteOnlyValues {
public:
  const std::string& ResultString() const { return FMemory; }
  const std::string& GetString() const { return FMemory; }

protected:
  void DoWriteString(std::string_view AName, std::string_view AValue) override;
  void DoWriteBool(std::string_view AName, bool AValue) override;
  void DoWriteInt64(std::string_view AName, std::int64_t AValue) override;

private:
  void AddLine(std::string_view AName, std::string_view AValue);
  std::string FMemory;
};

// Orders key-value pairs by value, the largest first.
template <class TKey, class TValue>
class TPairValueComparer {
public:
  using TPair = std::pair<TKey, TValue>;

  // EIntOverflow when the value comparison cannot be negated.
  std::int32_t Compare(const TPair& ALeft, const TPair& ARight) const {
    return CheckedNeg(FValueComparer(ALeft.second, ARight.second));
  }
  std::int32_t operator()(const TPair& ALeft, const TPair& ARight) const { return Compare(ALeft, ARight); }

private:
  TComparison<TValue> FValueComparer = &DefaultCompare<TValue>;
};

// Splits AValue at every ",", drops empty pieces and trims the blanks of the others (a piece
// of blanks stays, as an empty text).
std::vector<std::string> ConvertToStrArray(std::string_view AValue);
// ADefault and AMessage joined by ADelimiter; either alone when the other is empty.
std::string AddMessage(std::string_view ADefault, std::string_view AMessage, std::string_view ADelimiter);
