/*
 * Parses ini text into an ordered list of sections holding key and value pairs, and serves the
 * stream's reads and writes from that list. The name of the block opened last picks the section,
 * and the entry is then found by its key, with letter case ignored in both. Typed writes turn
 * their value into text first, and typed reads parse the stored text again.
 */
#include "tests/SharedGame/IniText.h"

#include "services/core/StrUtils.h"

TIniText::TIniText(std::string_view AText, std::shared_ptr<std::vector<std::string>> ASink) : TIniText(AText) {
  FMissing = std::move(ASink);
}

TIniText::TIniText(std::string_view AText) {
  for (const std::string& raw : SplitString(AText, "\n")) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      // A repeated header adds another section of the same name. FindSection stops at the first,
      // so lookups do not reach the entries of the later one.
      FSections.push_back({Trim(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    if (FSections.empty()) continue;
    // Only the first '=' splits: "a=b=c" becomes key "a" with value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      FSections.back().Entries.emplace_back(line, "");
    else
      FSections.back().Entries.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

std::vector<std::string> TIniText::Sections() const {
  std::vector<std::string> names;
  for (const TSection& section : FSections) names.push_back(section.Name);
  return names;
}

// The pointer leads into FSections, so adding a section may invalidate it.
TIniText::TSection* TIniText::FindSection(std::string_view AName) {
  for (TSection& section : FSections)
    if (SameText(section.Name, AName)) return &section;
  return nullptr;
}

// Null means the key or its section is absent; a key without a value gives a pointer to an empty
// string, which HasValue counts as present.
const std::string* TIniText::FindValue(std::string_view AName) {
  TSection* section = FindSection(FCurrentBlock);
  if (!section) return nullptr;
  for (const auto& [key, value] : section->Entries)
    if (SameText(key, AName)) return &value;
  return nullptr;
}

void TIniText::ErrorValueNotExists(std::string_view AName) {
  FMissing->push_back("[" + FCurrentBlock + "]" + std::string(AName));
}

bool TIniText::HasValue(std::string_view AName) { return FindValue(AName) != nullptr; }

std::string TIniText::ReadStrWithDefault(std::string_view AName, std::string_view ADefault) {
  const std::string* value = FindValue(AName);
  return value ? *value : std::string(ADefault);
}

// Nested names are joined with a dot: "B" begun inside "A" selects section "A.B". The section need
// not exist yet, as the first write creates it.
void TIniText::BeginBlock(std::string_view ABlockName) {
  FBlocks.push_back(FCurrentBlock);
  FCurrentBlock = FCurrentBlock.empty() ? std::string(ABlockName) : FCurrentBlock + "." + std::string(ABlockName);
}

// Needs a matching BeginBlock, since it takes the outer name off FBlocks.
void TIniText::EndBlock() {
  FCurrentBlock = FBlocks.back();
  FBlocks.pop_back();
}

// Takes the full section name; the current block is not put in front of it.
bool TIniText::HasBlock(std::string_view ABlockName) { return FindSection(ABlockName) != nullptr; }

std::vector<std::string> TIniText::BlockAsArray(std::string_view ABlockName) {
  std::vector<std::string> lines;
  if (TSection* section = FindSection(ABlockName))
    for (const auto& [key, value] : section->Entries) lines.push_back(value.empty() ? key : key + "=" + value);
  return lines;
}

void TIniText::DoWriteString(std::string_view AName, std::string_view AValue) {
  TSection* section = FindSection(FCurrentBlock);
  if (!section) section = &FSections.emplace_back(TSection{FCurrentBlock, {}});
  for (auto& [key, value] : section->Entries)
    if (SameText(key, AName)) {
      value = AValue;
      return;
    }
  section->Entries.emplace_back(AName, AValue);
}

void TIniText::DoWriteBool(std::string_view AName, bool AValue) { DoWriteString(AName, AValue ? "True" : "False"); }

void TIniText::DoWriteInt64(std::string_view AName, std::int64_t AValue) { DoWriteString(AName, IntToStr(AValue)); }

std::int32_t TIniText::DoReadInt(std::string_view AName, std::int32_t ADefault) {
  std::int32_t result = ADefault;
  if (const std::string* value = FindValue(AName); !value || !TryStrToInt(*value, result)) return ADefault;
  return result;
}

std::int64_t TIniText::DoReadInt64(std::string_view AName, std::int64_t ADefault) {
  std::int64_t result = ADefault;
  if (const std::string* value = FindValue(AName); !value || !TryStrToInt64(*value, result)) return ADefault;
  return result;
}

bool TIniText::DoReadBool(std::string_view AName, bool ADefault) {
  const std::string* value = FindValue(AName);
  if (!value) return ADefault;
  // A value that is present but is neither of these reads as false, not as ADefault.
  return *value == "1" || SameText(*value, "true");
}

float TIniText::DoReadReal(std::string_view AName, float ADefault) {
  double result = 0;
  if (const std::string* value = FindValue(AName); !value || !TryStrToFloat(*value, result)) return ADefault;
  return static_cast<float>(result);
}
