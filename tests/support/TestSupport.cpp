/*
 * Implements the tests' shared helpers: temporary folders tied to an object's life, children
 * started with a known signal state, compression, a watchdog and checks on shown text. They do not
 * depend on each other; only the watchdog has a thread, with which it shares a flag under a lock.
 */
#include "tests/support/TestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/Streams.h"
#include "core/StrUtils.h"

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TV_SOURCE_DIR");
  return dir ? dir : ".";
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessvar-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern must be writable and afterwards holds the real
  // name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  // A failed test's folders (a program's user folder with its log among them) are kept on ask,
  // for a fault seen once in many runs.
  if (std::getenv("TV_KEEP_FAILED_TEST_DIRS") && ::testing::Test::HasFailure()) {
    std::fprintf(stderr, "kept %s\n", FPath.c_str());
    return;
  }
  // With an error code a failed removal does not throw; an exception leaving a destructor would
  // end the program.
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

void TTempDir::WriteFile(const std::string& ARelative, const std::string& AContent) const {
  const auto path = FPath / ARelative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << AContent;
}

// A file that cannot be opened reads as empty text.
std::string TTempDir::ReadFile(const std::string& ARelative) const {
  std::ifstream in(FPath / ARelative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int SpawnChild(pid_t& APid, char* const* AArgv, char* const* AEnvp, const posix_spawn_file_actions_t* AActions) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The two signal sets take effect only when these flags name them.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int result = posix_spawnp(&APid, AArgv[0], AActions, &attributes, AArgv, AEnvp);
  posix_spawnattr_destroy(&attributes);
  return result;
}

std::string Deflate(const std::string& AData) {
  TMemoryStream out;
  TZCompressionStream z(out, 9);
  z.WriteBuffer(AData.data(), static_cast<std::int64_t>(AData.size()));
  // The stream is complete only after this, so out is read last.
  z.Finish();
  return out.DataString();
}

TFreezeWatchdog::TFreezeWatchdog(std::chrono::milliseconds ALimit, std::string AWhat) {
  // Null outside a running test; the name is then "?".
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("?");
  FThread = std::thread([this, ALimit, what = std::move(AWhat), name = std::move(name)] {
    std::unique_lock lock(FLock);
    // The predicate is checked before sleeping too, so an end that came before the wait is not
    // missed.
    if (FEnded.wait_for(lock, ALimit, [this] { return FDone; })) return;
    std::fprintf(stderr, "%s: frozen for %lld ms: %s\n", name.c_str(), static_cast<long long>(ALimit.count()), what.c_str());
    std::fflush(stderr);
    // Skips destructors and exit handlers, which could themselves wait for the frozen thread.
    std::_Exit(3);
  });
}

TFreezeWatchdog::~TFreezeWatchdog() {
  {
    std::lock_guard lock(FLock);
    FDone = true;
  }
  FEnded.notify_all();
  // The thread uses the members, so it must end before they are destroyed.
  FThread.join();
}

bool HasCyrillic(std::string_view AText) {
  // In UTF-16 each of these letters is one unit, and surrogates start at 0xD800, outside the
  // range.
  for (const char16_t unit : UTF8ToUTF16(AText))
    if (unit >= 0x0400 && unit <= 0x052F) return true;
  return false;
}

bool HasMissingKey(std::string_view AText) {
  // Matches "<[Menu].Start>" but not "<b>".
  static const std::regex key(R"(<\[[^\]<>]+\]\.[^<>]+>)");
  return std::regex_search(AText.begin(), AText.end(), key);
}
