#pragma once
// The ini file in memory: sections of key=value entries, read and written whole.
//
// Lines are trimmed; empty lines, lines beginning with ";" and lines before the first section
// are skipped; "[name]" starts a section; a line is split at its first "=" and both sides are
// trimmed; a line without "=" is an entry with no value. Section and key names compare without
// regard to case through hashed indexes, while the file keeps its own order of sections and
// entries. A repeated section or key is kept and written again; lookups find the first.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/TextEncoding.h"

class TStream;

class TFixedIniFile {
public:
  TFixedIniFile();
  virtual ~TFixedIniFile();
  TFixedIniFile(const TFixedIniFile&) = delete;
  TFixedIniFile& operator=(const TFixedIniFile&) = delete;

  // Replaces the content with the stream's, from its position, and keeps how it was stored.
  // An empty stream counts as a new file: it will be written as UTF-8 with a byte-order mark.
  void LoadFromStream(TStream& AStream);
  void SetText(std::string_view AText);
  TTextEncoding Encoding() const { return FEncoding; }
  // The whole file: each section as "[name]", its entries and an empty line; CR LF line ends.
  // Line breaks inside names and values are written as blanks, so no value can add lines.
  std::string GetText() const;

  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Ident) const;
  // Every section name in file order, a repeated one as often as it stands.
  std::vector<std::string> ReadSections() const;
  // The entries of the section as lines ("key=value", or the bare text of an entry with no
  // value); empty when there is no such section.
  std::vector<std::string> SectionAsArray(std::string_view Section) const;

  // The value, or ADefault when the key is absent; an empty value stays empty.
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view ADefault) const;
  // Decimal, or hexadecimal after "0x"; ADefault for anything else.
  std::int32_t ReadInteger(std::string_view Section, std::string_view Ident, std::int32_t ADefault) const;
  std::int64_t ReadInt64(std::string_view Section, std::string_view Ident, std::int64_t ADefault) const;
  // True exactly for "1" or "true" in any case; ADefault when the key is absent.
  bool ReadBool(std::string_view Section, std::string_view Ident, bool ADefault) const;
  // "." or "," as the decimal separator; ADefault when it does not convert.
  double ReadFloat(std::string_view Section, std::string_view Ident, double ADefault) const;

  // Sets the first entry of the key, or appends one (and the section when missing).
  virtual void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
  void WriteBool(std::string_view Section, std::string_view Ident, bool Value);  // "True"/"False"
  // Erases the first section of that name.
  virtual void EraseSection(std::string_view Section);
  // Erases the first entry of the key.
  virtual void DeleteKey(std::string_view Section, std::string_view Ident);
  // Erases every entry of the key in every section of that name; false when there was none.
  virtual bool DeleteKeyEverywhere(std::string_view Section, std::string_view Ident);
  virtual void Clear();

  // Empties AStream, writes the whole file into it in the kept encoding, commits it (a stream
  // that keeps its writes until then, such as a save's member) and frees it. Text that
  // Windows-1251 cannot hold, or whose Windows-1251 bytes would be read back as UTF-8, is
  // written as UTF-8 with a byte-order mark instead.
  virtual void UpdateFile(std::unique_ptr<TStream> AStream);

private:
  struct TEntry {
    std::string Key;  // the whole line for an entry with no value
    std::string Value;
    bool HasValue = false;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
    std::unordered_map<std::string, std::size_t> Keys;  // folded key -> its first entry
  };

  const TSection* FindSection(std::string_view Section) const;
  TSection* FindSection(std::string_view Section);
  const TEntry* FindEntry(std::string_view Section, std::string_view Ident) const;
  TSection& AddSection(std::string_view Name);
  static void AddEntry(TSection& ASection, TEntry AEntry);
  static void IndexKeys(TSection& ASection);
  void IndexSections();

  std::vector<std::unique_ptr<TSection>> FSections;
  std::unordered_map<std::string, TSection*> FSectionIndex;  // folded name -> its first section
  // The section WriteString wrote to last and the name it was asked by; cleared whenever a
  // section goes.
  TSection* FLastWritten = nullptr;
  std::string FLastWrittenName;
  TTextEncoding FEncoding = TTextEncoding::teUTF8BOM;
};
