// Fuzzes the ini reader with any bytes. Whatever it reads must be valid UTF-8, and writing
// the file and reading it back must give the same sections, entries and values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FileManagerUtils/IniFiles.h"
#include "core/Streams.h"
#include "core/StrUtils.h"

namespace {

// A stream that hands its bytes out when UpdateFile frees it.
struct TCapture : TMemoryStream {
  std::string* Into;
  explicit TCapture(std::string* AInto) : Into(AInto) {}
  ~TCapture() override { *Into = DataString(); }
};

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  TMemoryStream in(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  TFixedIniFile first;
  first.LoadFromStream(in);
  const std::string text = first.GetText();
  Check(IsValidUTF8(text));

  std::string bytes;
  first.UpdateFile(std::make_unique<TCapture>(&bytes));
  TMemoryStream again(bytes);
  TFixedIniFile second;
  second.LoadFromStream(again);
  Check(second.GetText() == text);
  Check(second.ReadSections() == first.ReadSections());
  for (const std::string& section : first.ReadSections()) {
    Check(second.SectionAsArray(section) == first.SectionAsArray(section));
    for (const std::string& line : first.SectionAsArray(section)) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals);
      Check(second.ReadString(section, key, "\x01") == first.ReadString(section, key, "\x02"));
    }
  }
  return 0;
}
