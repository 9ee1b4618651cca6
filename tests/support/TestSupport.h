#pragma once
// Small helpers shared by the tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The source tree (the test main sets TV_SOURCE_DIR), for tests that read the bundled data.
std::filesystem::path SourceDir();

// A fresh folder under the system's temporary folder, removed with the object.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  const std::filesystem::path& Path() const { return FPath; }
  std::string operator/(const std::string& AName) const { return (FPath / AName).string(); }
  void WriteFile(const std::string& ARelative, const std::string& AContent) const;
  std::string ReadFile(const std::string& ARelative) const;

private:
  std::filesystem::path FPath;
};

// AData compressed as one zlib stream at level 9.
std::string Deflate(const std::string& AData);

// Expects AStatement to raise exactly AType (or a descendant) whose message equals AMessage.
#define EXPECT_RAISES_MSG(AStatement, AType, AMessage)                                       \
  do {                                                                                       \
    try {                                                                                    \
      AStatement;                                                                            \
      ADD_FAILURE() << "expected " #AType " from " #AStatement;                              \
    } catch (const AType& e) {                                                               \
      EXPECT_EQ(std::string(e.Message()), std::string(AMessage));                            \
    }                                                                                        \
  } while (0)
