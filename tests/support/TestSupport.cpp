#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/Streams.h"

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TV_SOURCE_DIR");
  return dir ? dir : ".";
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessvar-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

void TTempDir::WriteFile(const std::string& ARelative, const std::string& AContent) const {
  const auto path = FPath / ARelative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << AContent;
}

std::string TTempDir::ReadFile(const std::string& ARelative) const {
  std::ifstream in(FPath / ARelative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Deflate(const std::string& AData) {
  TMemoryStream out;
  TZCompressionStream z(out, 9);
  z.WriteBuffer(AData.data(), static_cast<std::int64_t>(AData.size()));
  z.Finish();
  return out.DataString();
}
