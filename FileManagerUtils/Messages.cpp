/*
 * Loads display texts from language files into dictionaries and looks keys up through them in a
 * fixed order of preference; a separate helper picks the plural form for a count. A load decodes
 * the file, splits it into lines and fields and fills a new map, which then replaces the shared
 * one in a single swap. Readers copy a shared pointer under the lock and search after releasing
 * it, so a reload never alters a map in use. Lookups give an empty text until Init or Reload has
 * loaded something.
 */
#include "FileManagerUtils/Messages.h"

#include <utility>

#include "FileManagerUtils/FileManager.h"
#include "services/DebugUtils.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/TextEncoding.h"

std::string_view PluralForm(std::string_view ALanguage, std::int64_t ACount) {
  // The negation is done in unsigned arithmetic because the lowest int64 value has no positive
  // counterpart and negating it directly would overflow.
  const std::uint64_t n = ACount < 0 ? 0 - static_cast<std::uint64_t>(ACount) : static_cast<std::uint64_t>(ACount);
  const std::string_view language = ALanguage.substr(0, 2);
  if (SameText(language, "ru") || SameText(language, "uk") || SameText(language, "be")) {
    // The last two digits rule out the teens in any hundred: 121 ends in 1 and gives "One", while
    // 111 leaves 11 and falls through to the general form.
    if (n % 10 == 1 && n % 100 != 11) return "One";
    // In the same way 122 gives "Few", but 112 leaves 12 and does not.
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return "Few";
    return "";
  }
  return n == 1 ? "One" : "";
}

std::vector<std::string> SplitMessagesLine(std::string_view ALine) {
  std::vector<std::string> fields;
  if (ALine.empty()) return fields;
  std::size_t pos = 0;
  while (true) {
    std::string field;
    // A quote is special only as the first character of a field; further in it is ordinary text.
    if (pos < ALine.size() && ALine[pos] == '"') {
      ++pos;
      while (pos < ALine.size()) {
        if (ALine[pos] != '"') {
          field.push_back(ALine[pos++]);
        } else if (pos + 1 < ALine.size() && ALine[pos + 1] == '"') {
          field.push_back('"');
          pos += 2;
        } else {
          ++pos;
          break;
        }
      }
    }
    // Any ";" inside quotes has been passed by now, so this finds the real separator or the end of
    // the line. The field "a;b"c followed by ;d gives a;bc and then d.
    const std::size_t end = std::min(ALine.find(';', pos), ALine.size());
    field.append(ALine.substr(pos, end - pos));
    fields.push_back(std::move(field));
    // A line ending in ";" does not stop here but goes round once more and yields a last empty
    // field, so "key;" has two fields.
    if (end == ALine.size()) return fields;
    pos = end + 1;
  }
}

// --- TTextDictionary ---

TTextDictionary::TTextDictionary(std::string AFileName, bool ASubscribe)
    : FFileName(std::move(AFileName)), FTexts(std::make_shared<const TTexts>()) {
  if (!FM) return;
  const TFileLinkRef link = FM->GetFileLink(FFileName);
  // FTexts already points to an empty map, so lookups work after this early return; without a
  // subscription only a call of Update can fill it.
  if (!link) return;
  // Subscribed before loading, so a change that arrives meanwhile is not missed.
  if (ASubscribe && link->Subscribe(GetSubscribe())) {
    std::lock_guard lock(FLock);
    // Set only after a successful Subscribe, as the destructor takes a held link to mean that it
    // must unsubscribe.
    FLink = link;
  }
  Update();
}

TTextDictionary::~TTextDictionary() {
  TFileLinkRef link;
  {
    std::lock_guard lock(FLock);
    link = std::move(FLink);
  }
  // Called with FLock free, because the file callbacks take that lock themselves and the two sides
  // could otherwise wait for each other.
  if (link) link->Unsubscribe(GetSubscribe());
}

void TTextDictionary::Update() {
  auto texts = std::make_shared<TTexts>();
  // When no stream can be had, the empty map is still published, so old texts do not outlive their
  // file.
  const std::unique_ptr<TStream> stream = FM ? FM->GetFileStream(FFileName, {}) : nullptr;
  if (stream) {
    TTextEncoding encoding;
    const std::string text = DecodeText(stream->ReadAll(), encoding);
    std::size_t lineNumber = 0;
    for (const std::string_view line : SplitTextLines(text)) {
      // Counted before blank lines are skipped, so the log gives the true position in the file.
      ++lineNumber;
      if (Trim(line).empty()) continue;
      const std::vector<std::string> fields = SplitMessagesLine(line);
      const std::string where = FFileName + ", line " + IntToStr(static_cast<std::int64_t>(lineNumber)) + ": ";
      if (fields.size() < 2) {
        LogOutputDebug("TTextDictionary", "Update", where + "no \";\" between the key and the text");
        continue;
      }
      // try_emplace leaves an existing entry alone, which keeps the first text. The key is folded
      // here exactly as in TryGetValue; folding on one side only would make lookups fail.
      if (!texts->try_emplace(FoldCase(fields[0]), StringReplace(fields[1], "||", "\r\n")).second)
        LogOutputDebug("TTextDictionary", "Update", where + "the key " + fields[0] + " is repeated; the first text is kept");
    }
  }
  Publish(std::move(texts));
}

void TTextDictionary::Delete() { Publish(std::make_shared<const TTexts>()); }

// Built from the same three pointers each time, so the destructor passes Unsubscribe the same
// values that Subscribe received.
TObjectContainer TTextDictionary::GetSubscribe() { return {this, &FileUpdated, &FileDeleted}; }

void TTextDictionary::FileUpdated(void* AUserValue) { static_cast<TTextDictionary*>(AUserValue)->Update(); }

void TTextDictionary::FileDeleted(void* AUserValue) {
  auto& dictionary = *static_cast<TTextDictionary*>(AUserValue);
  {
    // The inner scope frees the lock before Delete, whose Publish takes it again; std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard lock(dictionary.FLock);
    dictionary.FLink.reset();
  }
  dictionary.Delete();
}

std::shared_ptr<const TTextDictionary::TTexts> TTextDictionary::Texts() const {
  std::lock_guard lock(FLock);
  return FTexts;
}

void TTextDictionary::Publish(std::shared_ptr<const TTexts> ATexts) {
  std::lock_guard lock(FLock);
  FTexts.swap(ATexts);
  // The old texts are freed after the lock by the last reader holding them.
}

bool TTextDictionary::TryGetValue(std::string_view AKey, std::string& AText) const {
  // This local pointer keeps the map alive during the search even if another one is published
  // meanwhile.
  const auto texts = Texts();
  const auto found = texts->find(FoldCase(AKey));
  if (found == texts->end()) return false;
  AText = found->second;
  return true;
}

std::size_t TTextDictionary::Count() const { return Texts()->size(); }

// --- TLocalizationMessages ---

void TLocalizationMessages::Init() {
  TDictionaryRef fresh = std::make_shared<TTextDictionary>(FFolder + "\\defloc\\Messages.csv", true);
  {
    std::lock_guard lock(FLock);
    FMessagesDefault.swap(fresh);
  }
  fresh.reset();  // the old dictionary unsubscribes outside the lock
  Reload();
}

void TLocalizationMessages::Reload() {
  // Both files are loaded before the lock is taken, so lookups go on with the old texts during the
  // reading, and both are swapped under one lock so that no reader gets a mixed pair.
  TDictionaryRef messages = std::make_shared<TTextDictionary>(FFolder + "\\loc\\Messages.csv", false);
  TDictionaryRef map = std::make_shared<TTextDictionary>(FFolder + "\\loc\\MapMessages.csv", false);
  std::lock_guard lock(FLock);
  FMessages.swap(messages);
  FMapMessages.swap(map);
}

std::string TLocalizationMessages::Lookup(std::string_view AKey, std::initializer_list<const TDictionaryRef*> ADictionaries) {
  std::string text;
  // Dictionaries not yet loaded are null and skipped. The first one that has the key ends the
  // search, even if its text is empty.
  for (const TDictionaryRef* dictionary : ADictionaries)
    if (*dictionary && (*dictionary)->TryGetValue(AKey, text)) return text;
  return {};
}

std::string TLocalizationMessages::GetMessagesStr(std::string_view AParameter) const {
  TDictionaryRef messages, fallback;
  {
    std::lock_guard lock(FLock);
    messages = FMessages;
    fallback = FMessagesDefault;
  }
  return Lookup(AParameter, {&messages, &fallback});
}

std::string TLocalizationMessages::GetMapMessagesStr(std::string_view AParameter) const {
  TDictionaryRef messages, map, fallback;
  {
    std::lock_guard lock(FLock);
    // The pointers are copied together, and the search then runs without the lock on one
    // consistent set.
    messages = FMessages;
    map = FMapMessages;
    fallback = FMessagesDefault;
  }
  return Lookup(AParameter, {&messages, &map, &fallback});
}
