// Fuzzes the splitter of language file lines. A line splits into no more fields than it has
// separators plus one, and fields quoted again and joined split back into the same fields.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileManagerUtils/Messages.h"

namespace {

std::string Quoted(const std::string& AField) {
  std::string quoted = "\"";
  for (const char ch : AField) {
    quoted.push_back(ch);
    if (ch == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const std::string line(reinterpret_cast<const char*>(AData), ASize);
  const std::vector<std::string> fields = SplitMessagesLine(line);
  std::size_t separators = 0;
  for (const char ch : line) separators += ch == ';';
  if (fields.size() > separators + 1 || (line.empty() != fields.empty())) std::abort();

  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? ";" : "") + Quoted(fields[i]);
  if (SplitMessagesLine(joined) != fields) std::abort();
  return 0;
}
