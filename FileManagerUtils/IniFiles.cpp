/*
 * Parses ini text into sections held in file order, with hash indexes from folded names to the
 * first occurrence of each section and key. LoadFromStream decodes the bytes and passes them to
 * SetText; UpdateFile goes the other way through GetText and EncodeText. Reads go through
 * FindEntry, so they see what the indexes point to. Entries are indexed by position, so code that
 * erases one must rebuild the index. Nothing here locks; callers sharing an object must do so.
 */
#include "FileManagerUtils/IniFiles.h"

#include <algorithm>
#include <utility>

#include "FileManagerUtils/StreamCommit.h"
#include "core/Streams.h"
#include "core/StrUtils.h"

namespace {

// Appends a name or value as one line of the file.
void AppendOneLine(std::string& AText, std::string_view APart) {
  // Only the part appended from here on is cleaned, so line ends already in AText survive. A value
  // "a\r\nb" is written as "a  b", with two blanks.
  const std::size_t start = AText.size();
  AText += APart;
  std::replace_if(AText.begin() + static_cast<std::ptrdiff_t>(start), AText.end(),
                  [](char ACh) { return ACh == '\r' || ACh == '\n'; }, ' ');
}

// Whether ABytes, the Windows-1251 form of AText, hold the whole text and will be read back as
// Windows-1251: bytes that happen to form UTF-8 would be read as UTF-8 next time.
bool IsPlainWindows1251(std::string_view AText, std::string_view ABytes) {
  if (!FitsWindows1251(AText)) return false;
  // Pure ASCII passes although it is valid UTF-8, since both readings give the same text. The
  // bytes D0 90 fail: they are two letters in Windows-1251 but the single letter "А" in UTF-8.
  const bool ascii = std::all_of(ABytes.begin(), ABytes.end(), [](char ACh) { return static_cast<unsigned char>(ACh) < 0x80; });
  return ascii || !IsValidUTF8(ABytes);
}

}  // namespace

TFixedIniFile::TFixedIniFile() = default;
TFixedIniFile::~TFixedIniFile() = default;

void TFixedIniFile::LoadFromStream(TStream& AStream) {
  const std::string bytes = AStream.ReadAll();
  // Stays as set here for an empty stream, which is not decoded at all.
  TTextEncoding encoding = TTextEncoding::teUTF8BOM;
  const std::string text = bytes.empty() ? std::string() : DecodeText(bytes, encoding);
  SetText(text);
  // Stored last, so an error while decoding leaves both the old content and the old encoding.
  FEncoding = encoding;
}

void TFixedIniFile::SetText(std::string_view AText) {
  FLastWritten = nullptr;
  FSections.clear();
  FSectionIndex.clear();
  TSection* section = nullptr;
  for (const std::string_view raw : SplitTextLines(AText)) {
    const std::string line = Trim(raw);
    // Skipped lines are not kept, so they are missing when the file is written again. A ";"
    // further on belongs to the value: "a=1 ;x" gives "1 ;x".
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = &AddSection(Trim(std::string_view(line).substr(1, line.size() - 2)));
      continue;
    }
    if (!section) continue;
    // "a = b = c" gives the key "a" and the value "b = c". "a=" has an empty value, while "a"
    // alone has none and is written back without "=".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      AddEntry(*section, {line, {}, false});
    else
      AddEntry(*section, {Trim(std::string_view(line).substr(0, equals)), Trim(std::string_view(line).substr(equals + 1)), true});
  }
}

std::string TFixedIniFile::GetText() const {
  std::size_t size = 0;
  for (const auto& section : FSections) {
    // Six is the brackets, the CR LF after them and the CR LF of the empty line; three below is
    // "=" and CR LF. Section "A" with "k=1" needs 7 + 5 = 12 bytes. An entry with no value is
    // counted one byte too long, which only reserves more.
    size += section->Name.size() + 6;
    for (const TEntry& entry : section->Entries) size += entry.Key.size() + entry.Value.size() + 3;
  }
  std::string text;
  text.reserve(size);
  for (const auto& section : FSections) {
    text += '[';
    AppendOneLine(text, section->Name);
    text += "]\r\n";
    for (const TEntry& entry : section->Entries) {
      AppendOneLine(text, entry.Key);
      if (entry.HasValue) {
        text += '=';
        AppendOneLine(text, entry.Value);
      }
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

const TFixedIniFile::TSection* TFixedIniFile::FindSection(std::string_view Section) const {
  const auto found = FSectionIndex.find(FoldCase(Section));
  return found == FSectionIndex.end() ? nullptr : found->second;
}

TFixedIniFile::TSection* TFixedIniFile::FindSection(std::string_view Section) {
  return const_cast<TSection*>(std::as_const(*this).FindSection(Section));
}

const TFixedIniFile::TEntry* TFixedIniFile::FindEntry(std::string_view Section, std::string_view Ident) const {
  const TSection* section = FindSection(Section);
  if (!section) return nullptr;
  const auto found = section->Keys.find(FoldCase(Ident));
  // Points into the Entries vector, so it holds only until an entry is added or erased. Entries
  // with no value are not in Keys and are never found here.
  return found == section->Keys.end() ? nullptr : &section->Entries[found->second];
}

TFixedIniFile::TSection& TFixedIniFile::AddSection(std::string_view Name) {
  // Each section is allocated on its own, so the pointers in FSectionIndex and FLastWritten stay
  // valid when the vector grows.
  FSections.push_back(std::make_unique<TSection>());
  TSection& section = *FSections.back();
  section.Name = std::string(Name);
  // try_emplace leaves an existing name alone, so the index keeps pointing to the first section of
  // that name.
  FSectionIndex.try_emplace(FoldCase(Name), &section);
  return section;
}

void TFixedIniFile::AddEntry(TSection& ASection, TEntry AEntry) {
  // The size before the push is the position the new entry gets, so this must come before
  // push_back.
  if (AEntry.HasValue) ASection.Keys.try_emplace(FoldCase(AEntry.Key), ASection.Entries.size());
  ASection.Entries.push_back(std::move(AEntry));
}

// Needed after an erase because later entries move down. Where the first of a repeated key was
// erased, the next one takes its place in the index.
void TFixedIniFile::IndexKeys(TSection& ASection) {
  ASection.Keys.clear();
  for (std::size_t i = 0; i < ASection.Entries.size(); ++i)
    if (ASection.Entries[i].HasValue) ASection.Keys.try_emplace(FoldCase(ASection.Entries[i].Key), i);
}

void TFixedIniFile::IndexSections() {
  FSectionIndex.clear();
  for (const auto& section : FSections) FSectionIndex.try_emplace(FoldCase(section->Name), section.get());
}

bool TFixedIniFile::SectionExists(std::string_view Section) const { return FindSection(Section) != nullptr; }

bool TFixedIniFile::ValueExists(std::string_view Section, std::string_view Ident) const {
  return FindEntry(Section, Ident) != nullptr;
}

std::vector<std::string> TFixedIniFile::ReadSections() const {
  std::vector<std::string> names;
  names.reserve(FSections.size());
  for (const auto& section : FSections) names.push_back(section->Name);
  return names;
}

std::vector<std::string> TFixedIniFile::SectionAsArray(std::string_view Section) const {
  std::vector<std::string> lines;
  if (const TSection* section = FindSection(Section))
    for (const TEntry& entry : section->Entries) lines.push_back(entry.HasValue ? entry.Key + "=" + entry.Value : entry.Key);
  return lines;
}

std::string TFixedIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view ADefault) const {
  const TEntry* entry = FindEntry(Section, Ident);
  return entry ? entry->Value : std::string(ADefault);
}

std::int32_t TFixedIniFile::ReadInteger(std::string_view Section, std::string_view Ident, std::int32_t ADefault) const {
  std::int32_t value;
  // An absent key is read as an empty string, which does not convert, so it gives ADefault just as
  // an empty value does.
  return TryStrToInt(ReadString(Section, Ident, {}), value) ? value : ADefault;
}

std::int64_t TFixedIniFile::ReadInt64(std::string_view Section, std::string_view Ident, std::int64_t ADefault) const {
  std::int64_t value;
  return TryStrToInt64(ReadString(Section, Ident, {}), value) ? value : ADefault;
}

bool TFixedIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool ADefault) const {
  const TEntry* entry = FindEntry(Section, Ident);
  if (!entry) return ADefault;
  // A present value that is neither of these, such as "yes" or an empty one, gives false and not
  // ADefault.
  return entry->Value == "1" || LowerCase(entry->Value) == "true";
}

double TFixedIniFile::ReadFloat(std::string_view Section, std::string_view Ident, double ADefault) const {
  double value;
  return TryStrToFloat(ReadString(Section, Ident, {}), value) ? value : ADefault;
}

void TFixedIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  // A save writes thousands of values a block at a time: the block found last is found again
  // without folding and hashing its name.
  if (!FLastWritten || FLastWrittenName != Section) {
    // The name is compared exactly, so "main" after "Main" comes through here and finds the same
    // section by its folded name.
    FLastWritten = FindSection(Section);
    if (!FLastWritten) FLastWritten = &AddSection(Section);
    FLastWrittenName = Section;
  }
  TSection& section = *FLastWritten;
  // One lookup both finds and reserves: with two entries present, a new key gets position 2, where
  // push_back then puts it. An existing entry keeps its place and the spelling of its key.
  const auto [slot, added] = section.Keys.try_emplace(FoldCase(Ident), section.Entries.size());
  if (added)
    section.Entries.push_back({std::string(Ident), std::string(Value), true});
  else
    section.Entries[slot->second].Value = Value;
}

void TFixedIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? "True" : "False");
}

void TFixedIniFile::EraseSection(std::string_view Section) {
  const TSection* section = FindSection(Section);
  if (!section) return;
  FLastWritten = nullptr;
  std::erase_if(FSections, [&](const auto& AItem) { return AItem.get() == section; });
  // A later section of the same name becomes visible: with "x=1" in the first [A] and "x=2" in the
  // second, reading x gives 2 after the erase.
  IndexSections();
}

void TFixedIniFile::DeleteKey(std::string_view Section, std::string_view Ident) {
  TSection* section = FindSection(Section);
  if (!section) return;
  const auto found = section->Keys.find(FoldCase(Ident));
  if (found == section->Keys.end()) return;
  section->Entries.erase(section->Entries.begin() + static_cast<std::ptrdiff_t>(found->second));
  // FLastWritten needs no clearing, since the section stays even when its last entry goes.
  IndexKeys(*section);
}

bool TFixedIniFile::DeleteKeyEverywhere(std::string_view Section, std::string_view Ident) {
  const std::string section = FoldCase(Section);
  const std::string key = FoldCase(Ident);
  bool erased = false;
  for (const auto& each : FSections) {
    if (FoldCase(each->Name) != section) continue;
    // Entries with no value are kept, even when their text equals the key. Only sections that lost
    // something are indexed again.
    if (std::erase_if(each->Entries, [&](const TEntry& AEntry) { return AEntry.HasValue && FoldCase(AEntry.Key) == key; }) == 0)
      continue;
    IndexKeys(*each);
    erased = true;
  }
  return erased;
}

void TFixedIniFile::Clear() {
  FLastWritten = nullptr;
  FSections.clear();
  FSectionIndex.clear();
}

void TFixedIniFile::UpdateFile(std::unique_ptr<TStream> AStream) {
  const std::string text = GetText();
  TTextEncoding encoding = FEncoding;
  // The text is encoded before the stream is touched, so an error here leaves the stream's content
  // alone.
  std::string bytes = EncodeText(text, encoding);
  if (encoding == TTextEncoding::teWindows1251 && !IsPlainWindows1251(text, bytes)) {
    encoding = TTextEncoding::teUTF8BOM;
    bytes = EncodeText(text, encoding);
  }
  // Without this, a shorter text would leave the tail of the old one behind it.
  AStream->SetSize(0);
  AStream->SetPosition(0);
  AStream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Must come before the stream is freed: a TGameSaveStream drops uncommitted writes. Its Commit
  // also cuts at the current position, which is the end of what was just written.
  CommitStream(*AStream);
  // Kept only after a successful commit. Once a text has forced UTF-8, later saves stay with it,
  // even if Windows-1251 would do again.
  FEncoding = encoding;
  AStream.reset();
}
