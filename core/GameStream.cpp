/*
 * Builds the reads and writes of a named-value stream on top of its Do... primitives. A required
 * read goes from ReadInt and its siblings through RequiredRead to the matching ReadValue, which
 * checks HasValue before fetching; the two-name forms do the same through InBlock. Arrays travel
 * as one comma-separated text. TWriteOnlyValues answers reads with an exception, and
 * TDebugResourceWriter collects written values as text in FMemory.
 */
#include "core/GameStream.h"

#include "core/StrUtils.h"

// Passes an empty default instead of checking HasValue; an empty text gives an empty array.
std::vector<std::string> TGameStream::ReadStrArray(std::string_view AName) {
  return ConvertToStrArray(ReadStrWithDefault(AName, {}));
}

void TGameStream::DoWriteReal(std::string_view AName, float AValue) { throw EAbstractError(); }

// Items are joined without quoting, so one that holds a comma reads back through ReadStrArray as
// several.
void TGameStream::DoWriteStrArray(std::string_view AName, std::span<const std::string> AValue) {
  DoWriteString(AName, JoinStrings(std::vector<std::string>(AValue.begin(), AValue.end()), ","));
}

void TGameStream::WriteValue(std::string_view AName, std::initializer_list<std::string_view> AValue) {
  // The views are copied because DoWriteStrArray takes std::string items; this vector keeps them
  // alive during the call.
  const std::vector<std::string> items(AValue.begin(), AValue.end());
  DoWriteStrArray(AName, items);
}

// The 0 is just what the primitive's signature asks for: a missing name goes to
// ErrorValueNotExists, and AValue is not assigned. The other overloads keep the same rule.
void TGameStream::ReadValue(std::string_view AName, std::int32_t& AValue) {
  if (HasValue(AName))
    AValue = DoReadInt(AName, 0);
  else
    ErrorValueNotExists(AName);
}

void TGameStream::ReadValue(std::string_view AName, std::int64_t& AValue) {
  if (HasValue(AName))
    AValue = DoReadInt64(AName, 0);
  else
    ErrorValueNotExists(AName);
}

void TGameStream::ReadValue(std::string_view AName, std::string& AValue) {
  if (HasValue(AName))
    AValue = ReadStrWithDefault(AName, {});
  else
    ErrorValueNotExists(AName);
}

void TGameStream::ReadValue(std::string_view AName, bool& AValue) {
  if (HasValue(AName))
    AValue = DoReadBool(AName, false);
  else
    ErrorValueNotExists(AName);
}

void TGameStream::ReadValue(std::string_view AName, float& AValue) {
  if (HasValue(AName))
    AValue = DoReadReal(AName, 0.0f);
  else
    ErrorValueNotExists(AName);
}

namespace {
// T picks the ReadValue overload by exact type, and result starts as zero, false or empty, so it
// is never returned uninitialised.
template <class T>
T RequiredRead(TGameStream& AStream, std::string_view AName) {
  T result{};
  AStream.ReadValue(AName, result);
  return result;
}
}  // namespace

std::int32_t TGameStream::ReadInt(std::string_view AName) { return RequiredRead<std::int32_t>(*this, AName); }
std::int64_t TGameStream::ReadInt64(std::string_view AName) { return RequiredRead<std::int64_t>(*this, AName); }
bool TGameStream::ReadBool(std::string_view AName) { return RequiredRead<bool>(*this, AName); }
float TGameStream::ReadReal(std::string_view AName) { return RequiredRead<float>(*this, AName); }
std::string TGameStream::ReadStr(std::string_view AName) { return RequiredRead<std::string>(*this, AName); }

// The one-name ReadInt runs as InBlock's callback, so its missing-value check applies here too.
std::int32_t TGameStream::ReadInt(std::string_view ABlockName, std::string_view AName) {
  return InBlock(ABlockName, [&] { return ReadInt(AName); });
}

bool TGameStream::ReadBool(std::string_view ABlockName, std::string_view AName) {
  return InBlock(ABlockName, [&] { return ReadBool(AName); });
}

float TGameStream::ReadReal(std::string_view ABlockName, std::string_view AName) {
  return InBlock(ABlockName, [&] { return ReadReal(AName); });
}

std::string TGameStream::ReadStr(std::string_view ABlockName, std::string_view AName) {
  return InBlock(ABlockName, [&] { return ReadStr(AName); });
}

std::vector<std::int32_t> TGameStream::ReadIntArray(std::string_view AName) {
  std::vector<std::int32_t> result;
  for (const std::string& item : ReadStrArray(AName)) result.push_back(StrToInt(item));
  return result;
}

// Blank text, the default here, is null; "1", or "true" in any letter case, is true; other text,
// such as "0" or "yes", is false.
TNullableBool TGameStream::ReadNullableBool(std::string_view AName) {
  const std::string text = ReadStrWithDefault(AName, {});
  if (Trim(text).empty()) return TNullableBool::nbNull;
  if (text == "1" || LowerCase(text) == "true") return TNullableBool::nbTrue;
  return TNullableBool::nbFalse;
}

// ---------------------------------------------------------------------------------------
std::string TWriteOnlyValues::ReadStrWithDefault(std::string_view, std::string_view) {
  // Raises even though the caller passes a default, so a read cannot pass for a missing value.
  throw ENotSupportedException("Read");
}
std::int32_t TWriteOnlyValues::DoReadInt(std::string_view, std::int32_t) { throw ENotSupportedException("Read"); }
std::int64_t TWriteOnlyValues::DoReadInt64(std::string_view, std::int64_t) { throw ENotSupportedException("Read"); }
bool TWriteOnlyValues::DoReadBool(std::string_view, bool) { throw ENotSupportedException("Read"); }
float TWriteOnlyValues::DoReadReal(std::string_view, float) { throw ENotSupportedException("Read"); }

// ---------------------------------------------------------------------------------------
void TDebugResourceWriter::AddLine(std::string_view AName, std::string_view AValue) {
  FMemory.append(AName);
  FMemory.append(" = ");
  FMemory.append(AValue);
  // Lines end in a carriage return alone, without a line feed.
  FMemory.push_back('\r');
}

void TDebugResourceWriter::DoWriteString(std::string_view AName, std::string_view AValue) { AddLine(AName, AValue); }
void TDebugResourceWriter::DoWriteBool(std::string_view AName, bool AValue) { AddLine(AName, AValue ? "True" : "False"); }
void TDebugResourceWriter::DoWriteInt64(std::string_view AName, std::int64_t AValue) { AddLine(AName, IntToStr(AValue)); }

// ---------------------------------------------------------------------------------------
std::vector<std::string> ConvertToStrArray(std::string_view AValue) {
  std::vector<std::string> result;
  // Empty pieces are dropped and the rest trimmed: "a, b,,c" gives a, b and c.
  for (const std::string& piece : SplitString(AValue, ","))
    if (!piece.empty()) result.push_back(Trim(piece));
  return result;
}

// The delimiter appears just between two non-empty parts: "a" and "b" with "; " give "a; b", while
// an empty side returns the other unchanged.
std::string AddMessage(std::string_view ADefault, std::string_view AMessage, std::string_view ADelimiter) {
  if (AMessage.empty()) return std::string(ADefault);
  if (ADefault.empty()) return std::string(AMessage);
  std::string result(ADefault);
  result.append(ADelimiter);
  result.append(AMessage);
  return result;
}
