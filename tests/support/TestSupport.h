#pragma once
// Small helpers shared by the tests.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The source tree (the test main sets TV_SOURCE_DIR), for tests that read the bundled data.
std::filesystem::path SourceDir();

// A fresh folder under the system's temporary folder, removed with the object (kept, and named
// on standard error, when the test has failed and TV_KEEP_FAILED_TEST_DIRS is set).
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

// Ends the test program when the scope it guards has not ended within ALimit: a thread that
// deadlocks on itself can neither fail its test nor let the run go on. It names AWhat and the
// test on standard error and exits with code 3.
class TFreezeWatchdog {
public:
  TFreezeWatchdog(std::chrono::milliseconds ALimit, std::string AWhat);
  ~TFreezeWatchdog();
  TFreezeWatchdog(const TFreezeWatchdog&) = delete;
  TFreezeWatchdog& operator=(const TFreezeWatchdog&) = delete;

private:
  std::mutex FLock;
  std::condition_variable FEnded;
  bool FDone = false;
  std::thread FThread;
};

// Whether AText holds a letter of the Cyrillic blocks (U+0400 to U+052F): Russian shown in
// the English locale.
bool HasCyrillic(std::string_view AText);
// Whether AText shows a language key in place of its text ("<[Section].Name>").
bool HasMissingKey(std::string_view AText);

// posix_spawnp of AArgv[0] with AActions (may be null) and the environment AEnvp, the child
// starting with SIGINT and SIGTERM at their defaults and no signal blocked, whatever this
// program inherited: a shell's background job ignores SIGINT, and a program keeps an ignored
// signal ignored, so a child closed by a signal would wait for ever. posix_spawnp's result.
int SpawnChild(pid_t& APid, char* const* AArgv, char* const* AEnvp, const posix_spawn_file_actions_t* AActions);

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
