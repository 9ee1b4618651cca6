#pragma once
// Display texts by key from the language files "Messages.csv" and "MapMessages.csv".
//
// A line holds a key, ";" and a text; a field may be enclosed in double quotes, which lets it
// hold ";" (a quote inside is doubled); fields after the second are ignored; "||" in a text is
// a line break. Keys compare without regard to case. A dictionary is built whole and then
// published, so a reader sees the old texts or the new ones, never a part.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileManagerUtils/FileLinks.h"

// The form of a text that tells ACount of something in the language ALanguage (a locale's name,
// such as "ruru", of which the first two letters count): "One" or "Few" where the language has
// that form for the count, "" for its general form. East Slavic languages take "One" for 1, 21,
// 31 ... (not 11) and "Few" for 2 to 4, 22 to 24 ... (not 12 to 14); every other language "One"
// for 1 alone. A count below 0 takes the form of its magnitude.
std::string_view PluralForm(std::string_view ALanguage, std::int64_t ACount);

// The fields of one line: ";" separates, blanks do not; a field beginning with a double quote
// runs to its closing quote ("" inside stands for one quote) and what follows up to the next
// ";" is added as it stands; an unclosed quote runs to the end. An empty line has no field.
std::vector<std::string> SplitMessagesLine(std::string_view ALine);

// One language file in memory. Blank lines are skipped; a line without a text or with a key
// already present is logged with the file and line number and the first text is kept.
class TTextDictionary {
public:
  // Loads AFileName when the file manager finds it (otherwise stays empty); ASubscribe keeps
  // it subscribed to the file: reloaded when the file changes, emptied when it goes away.
  TTextDictionary(std::string AFileName, bool ASubscribe);
  ~TTextDictionary();
  TTextDictionary(const TTextDictionary&) = delete;
  TTextDictionary& operator=(const TTextDictionary&) = delete;

  // Reads the file again.
  void Update();
  // Empties the dictionary.
  void Delete();
  // The subscription that calls Update and Delete.
  TObjectContainer GetSubscribe();

  bool TryGetValue(std::string_view AKey, std::string& AText) const;
  std::size_t Count() const;
  const std::string& FileName() const { return FFileName; }

private:
  using TTexts = std::unordered_map<std::string, std::string>;  // folded key -> text

  static void FileUpdated(void* AUserValue);
  static void FileDeleted(void* AUserValue);
  std::shared_ptr<const TTexts> Texts() const;
  void Publish(std::shared_ptr<const TTexts> ATexts);

  const std::string FFileName;
  mutable std::mutex FLock;  // guards the two below
  std::shared_ptr<const TTexts> FTexts;
  TFileLinkRef FLink;  // the subscribed link
};

// The texts of a virtual folder: "\loc\Messages.csv" and "\loc\MapMessages.csv" of the chosen
// locale over "\defloc\Messages.csv" of the default one.
class TLocalizationMessages {
public:
  explicit TLocalizationMessages(std::string AFolder) : FFolder(std::move(AFolder)) {}

  // Loads the default file (kept subscribed) and then the locale files.
  void Init();
  // Loads the two locale files again (they change only through here).
  void Reload();

  // "\loc\Messages.csv", else "\defloc\Messages.csv", else "".
  std::string GetMessagesStr(std::string_view AParameter) const;
  // "\loc\Messages.csv", else "\loc\MapMessages.csv", else "\defloc\Messages.csv", else "".
  std::string GetMapMessagesStr(std::string_view AParameter) const;

private:
  using TDictionaryRef = std::shared_ptr<TTextDictionary>;
  static std::string Lookup(std::string_view AKey, std::initializer_list<const TDictionaryRef*> ADictionaries);

  const std::string FFolder;
  mutable std::mutex FLock;  // guards the three below
  TDictionaryRef FMessagesDefault;
  TDictionaryRef FMapMessages;
  TDictionaryRef FMessages;
};
