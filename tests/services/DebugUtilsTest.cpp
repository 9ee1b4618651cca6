/*
 * Checks the log file writer, the global logger that the free logging functions use, and the stack
 * record kept for locks. Most tests write through a logger into a temporary folder, read the file
 * back and match it against the entry layout: time in brackets, class and function, message, then
 * one address a line where a stack belongs. Entries made off the main thread wait in a queue, so
 * those tests must call CheckSynchronize before the text appears. The logger and the file error
 * hook are global, and the fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "services/DebugUtils.h"
#include "core/SysUtils.h"
#include "core/Threads.h"
#include "tests/support/TestSupport.h"

// Probes for class names in log lines (outside any namespace, so their names read plainly).
struct TLogProbeBase {
  // The virtual destructor makes the type polymorphic, which is what allows the run-time class to
  // be found through a base pointer.
  virtual ~TLogProbeBase() = default;
};
struct TLogProbe : TLogProbeBase {};

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr std::int32_t kLogLimit = 1048576;
// Not anchored and without capture groups, so patterns built from it add their own "^" and can
// count their groups from 1. The closing blank belongs to the prefix.
const std::string kTimePrefix = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )";

// Splits a log's text into its lines (without the line breaks).
std::vector<std::string> SplitLines(const std::string& AText) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\r\nb\r\n" gives "a" and "b": the text after the last break is added only when it is not
  // empty, so a complete log yields no extra blank line.
  for (std::size_t end; (end = AText.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(AText.substr(start, end - start));
  if (start < AText.size()) lines.push_back(AText.substr(start));
  return lines;
}

// The text after "[time] " of a one-entry log, without the final line break.
std::string EntryBody(const std::string& ALog) {
  // The matched length is the width of the time prefix. The 2 taken off in the return is the final
  // "\r\n".
  std::smatch match;
  EXPECT_TRUE(std::regex_search(ALog, match, std::regex("^" + kTimePrefix))) << ALog;
  EXPECT_TRUE(ALog.ends_with("\r\n")) << ALog;
  return ALog.substr(match.length(), ALog.size() - match.length() - 2);
}

// True when every line is one address in 16 upper-case hexadecimal digits.
bool AllAddressLines(const std::vector<std::string>& ALines) {
  // An empty list also passes, so callers that need a stack must check its size themselves.
  static const std::regex address("[0-9A-F]{16}");
  for (const std::string& line : ALines)
    if (!std::regex_match(line, address)) return false;
  return true;
}

// Each test gets its own log and leaves no global logger behind.
struct LoggerTest : testing::Test {
  TTempDir Dir;
  // Must stay declared after Dir, because members are initialised in order and this one is built
  // from it.
  std::string Path = Dir / "OpenGL.log";

  void SetUp() override {
    // Runs whatever earlier tests left in the main thread's queue, so that no stray entry lands in
    // this test's log.
    while (TThread::CheckSynchronize(0)) {
    }
  }
  void TearDown() override {
    // Runs before Dir is destroyed, so the global reference to the logger is dropped while its
    // folder still exists.
    SetLogger(nullptr);
    SetFileErrorInfoHook(nullptr);
  }
  std::string Log() const { return Dir.ReadFile("OpenGL.log"); }
};

TEST_F(LoggerTest, ExistingLogIsKeptUpToTheLimitAndEmptiedAboveIt) {
  struct TCase {
    std::size_t Size;
    bool Kept;
  };
  // The limit itself is still allowed: 1048576 bytes stay and 1048577 are emptied.
  for (const TCase& c : {TCase{kLogLimit, true}, TCase{kLogLimit + 1u, false}}) {
    SCOPED_TRACE(c.Size);
    Dir.WriteFile("OpenGL.log", std::string(c.Size, 'x'));
    TLogger logger(Path, kLogLimit);
    // Measured before anything is logged, which shows that the constructor does the emptying and
    // not the first write.
    EXPECT_EQ(std::filesystem::file_size(Path), c.Kept ? c.Size : 0u);
    logger.LogMessage("started");
    const std::string log = Log();
    // A kept log grows past its old size by the new line. An emptied one holds that line alone and
    // is far smaller.
    EXPECT_EQ(log.size() > c.Size, c.Kept);
    EXPECT_TRUE(log.ends_with(": started\r\n"));
  }
}

TEST_F(LoggerTest, CreatingMakesTheFolderAndRaisesWhenTheFileCannotBeMade) {
  TLogger nested(Dir / "user/Tessvar/OpenGL.log", kLogLimit);
  EXPECT_TRUE(std::filesystem::is_regular_file(Dir / "user/Tessvar/OpenGL.log"));

  Dir.WriteFile("plain-file", "not a folder");
  // The parent of this path is a regular file, so neither the folder nor the log in it can be
  // created.
  EXPECT_THROW(TLogger(Dir / "plain-file/OpenGL.log", kLogLimit), EInOutError);
}

TEST_F(LoggerTest, LinesCarryTimeClassFunctionAndMessage) {
  TLogger logger(Path, kLogLimit);
  logger.LogMessage("TLobbyIPHost", "Reconnection", "peer lost");
  logger.LogMessage("Reconnection", "peer lost");
  logger.LogMessage("peer lost");
  logger.LogDebug("TLobbyIPHost", "Reconnection", "two\r\nlines");
  const std::regex line("^" + kTimePrefix + "(.*)$");
  std::vector<std::string> bodies;
  for (const std::string& text : SplitLines(Log())) {
    std::smatch match;
    // A line break inside a message is written as it is, so the second half has no time prefix.
    // Marking it keeps the two kinds of line apart in the comparison below.
    if (std::regex_match(text, match, line)) bodies.push_back(match[1]);
    else bodies.push_back("continued: " + text);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"TLobbyIPHost.Reconnection: peer lost", "Reconnection: peer lost",
                                              ": peer lost", "TLobbyIPHost.Reconnection: two",
                                              "continued: lines"}));
}

// An exception chain with the entry text expected before "Stack:" and the class it is filed under.
struct TErrorCase {
  const char* Name;
  std::exception_ptr Error;
  std::string Text;
  std::string ClassName;
};

std::exception_ptr Wrap(std::string AMessage, std::exception_ptr AInner) {
  // EWrapper holds the inner exception, so calls can be nested to build a chain of any depth,
  // outermost message first.
  return std::make_exception_ptr(EWrapper(std::move(AMessage), std::move(AInner)));
}

// Messages are joined from the outside in, one a line, with empty ones left out. A point is then
// added when the text ends in a letter, a digit or a point, but not after "!", a comma or a blank.
// The entry is filed under the class of the innermost exception: "A", "" and EIntOverflow give
// "A\r\nInteger overflow." under EIntOverflow.
TEST_F(LoggerTest, ErrorEntriesJoinInnerMessagesAndEndWithTheInnermostStack) {
  const std::vector<TErrorCase> cases = {
      {"inner ending in a point gets a second one", Wrap("Outer", std::make_exception_ptr(EConvertError("Inner."))),
       "Outer\r\nInner..", "EConvertError"},
      {"letter gets a point", std::make_exception_ptr(EReadError()), "Stream read error.", "EReadError"},
      {"digit gets a point", std::make_exception_ptr(EConvertError("code 42")), "code 42.", "EConvertError"},
      {"cyrillic letter gets a point", std::make_exception_ptr(EConvertError("Файл не найден")),
       "Файл не найден.", "EConvertError"},
      {"exclamation stays", std::make_exception_ptr(EConvertError("Stop!")), "Stop!", "EConvertError"},
      {"blank stays", std::make_exception_ptr(EConvertError("trailing ")), "trailing ", "EConvertError"},
      {"comma stays", std::make_exception_ptr(EConvertError("a,")), "a,", "EConvertError"},
      {"no message", std::make_exception_ptr(EConvertError("")), "", "EConvertError"},
      {"empty inner message is skipped",
       Wrap("A", Wrap("", std::make_exception_ptr(EIntOverflow()))), "A\r\nInteger overflow.", "EIntOverflow"},
      {"library error inside ours", Wrap("Load failed", std::make_exception_ptr(std::runtime_error("disk full"))),
       "Load failed\r\ndisk full.", "std::runtime_error"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A logger appends to a log it finds, and EntryBody expects a single entry, so each case
    // starts without a file.
    std::filesystem::remove(Path);
    TLogger logger(Path, kLogLimit);
    logger.Error(c.Error);
    const std::string body = EntryBody(Log());
    const std::string head = c.ClassName + ".Exception: " + c.Text + "\r\nStack:";
    ASSERT_TRUE(body.starts_with(head)) << body;
    const std::string rest = body.substr(head.size());
    EXPECT_TRUE(rest.empty() || rest.starts_with("\r\n")) << body;
    // Each address is preceded by a line break, so the first two characters are skipped to avoid
    // an empty first line.
    const std::vector<std::string> stack = rest.empty() ? std::vector<std::string>{} : SplitLines(rest.substr(2));
    // Library errors carry no stack of ours; ours carry the innermost one's.
    EXPECT_EQ(stack.empty(), c.ClassName.starts_with("std::"));
    EXPECT_LE(stack.size(), 16u);
    EXPECT_TRUE(AllAddressLines(stack)) << body;
  }
}

TEST_F(LoggerTest, ErrorEntryStackIsTheInnermostExceptions) {
  std::exception_ptr inner = std::make_exception_ptr(EReadError());
  TStackTrace innerStack;
  try {
    // An exception_ptr cannot be looked into directly. Rethrowing it and catching by base class
    // gives access to the stack it carries.
    std::rethrow_exception(inner);
  } catch (const Exception& e) {
    innerStack = e.StackTrace();
  }
  TLogger logger(Path, kLogLimit);
  logger.Error(EWrapper("Exception from: TLobbyTaskThread", inner));
  EXPECT_TRUE(EntryBody(Log()).ends_with("Stack:" + GetStackInfoString(innerStack)));
  // With an empty stack the comparison above would prove little, as any entry ending in "Stack:"
  // would pass.
  ASSERT_FALSE(innerStack.empty());
}

TEST_F(LoggerTest, FileErrorsAddTheFileManagersLayers) {
  // The hook gets the innermost exception, and the three branches cover its possible outcomes.
  // Returned text becomes a line of its own before "Stack:", an empty string adds nothing, and an
  // exception from the hook is swallowed so that the original error is still logged.
  SetFileErrorInfoHook([](const Exception& AInnermost) -> std::string {
    if (std::string(AInnermost.ClassName()) == "EFileNotFoundException") return "Layers: data\\, :userData\\";
    if (std::string(AInnermost.ClassName()) == "EFOpenError") throw EConvertError("describer broke");
    return "";
  });
  struct TCase {
    std::exception_ptr Error;
    std::string Head;
  };
  const std::vector<TCase> cases = {
      {Wrap("Load", std::make_exception_ptr(EFileNotFoundException("map.bmp"))),
       "EFileNotFoundException.Exception: Load\r\nmap.bmp.\r\nLayers: data\\, :userData\\\r\nStack:"},
      {std::make_exception_ptr(EConvertError("bad")), "EConvertError.Exception: bad.\r\nStack:"},
      {std::make_exception_ptr(EFOpenError("locked")), "EFOpenError.Exception: locked.\r\nStack:"},
  };
  for (const TCase& c : cases) {
    std::filesystem::remove(Path);
    TLogger logger(Path, kLogLimit);
    logger.Error(c.Error);
    EXPECT_TRUE(EntryBody(Log()).starts_with(c.Head)) << Log();
  }
}

TEST_F(LoggerTest, WriteIsRetriedWhileTheFileIsBlocked) {
  TLogger logger(Path, kLogLimit);
  // The logger has already created its file, which has to go before a folder can take the same
  // name.
  std::filesystem::remove(Path);
  // A folder in the file's place makes every open fail, like a file locked by another program.
  std::filesystem::create_directory(Path);
  std::thread unblock([&] {
    // Tries come about 100 ms apart, so removal after 150 ms falls between the second and the
    // third. The write must have failed at least once and still have tries left.
    std::this_thread::sleep_for(150ms);
    std::filesystem::remove(Path);
  });
  logger.LogMessage("written at a later try");
  unblock.join();
  EXPECT_TRUE(Log().ends_with(": written at a later try\r\n"));
}

TEST_F(LoggerTest, WriteIsDroppedAfterFiveTriesAHundredMillisecondsApart) {
  TLogger logger(Path, kLogLimit);
  std::filesystem::remove(Path);
  std::filesystem::create_directory(Path);
  const auto start = TClock::now();
  EXPECT_NO_THROW(logger.LogMessage("lost"));
  const auto elapsed = TClock::now() - start;
  // Five tries have four pauses between them, hence 400 ms at least. The upper bound is loose to
  // allow for a busy machine.
  EXPECT_GE(elapsed, 400ms);
  EXPECT_LT(elapsed, 2s);
  std::filesystem::remove(Path);
  logger.LogMessage("next");
  const std::vector<std::string> lines = SplitLines(Log());
  // The lost entry is not kept for later: once the path is free again, just the new line is
  // written.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(": next"));
}

TEST_F(LoggerTest, EightThreadsNeverInterleaveWithinALine) {
  // 8 threads with 25 entries of 20000 letters make about 4 MB, more than kLogLimit, so the limit
  // is raised to leave room for all of them.
  TLogger logger(Path, kLogLimit * 64);
  constexpr int kThreads = 8;
  constexpr int kLines = 25;
  // Longer than stdio's buffer, so an unguarded entry would reach the file in pieces.
  constexpr std::size_t kLength = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kLines; ++i)
        logger.LogMessage("TWriter", "Write", std::string(kLength, static_cast<char>('a' + t)));
    });
  for (std::thread& thread : threads) thread.join();
  // The head by a pattern, the letters by hand: the pattern library recurses once a repeated
  // letter, which overflows the stack of an unoptimised build.
  const std::regex head("^" + kTimePrefix + "TWriter\\.Write: ");
  int perThread[kThreads] = {};
  for (const std::string& text : SplitLines(Log())) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, head)) << text.substr(0, 80);
    const std::string letters = match.suffix();
    ASSERT_EQ(letters.size(), kLength) << text.substr(0, 80);
    ASSERT_TRUE(letters[0] >= 'a' && letters[0] < 'a' + kThreads) << text.substr(0, 80);
    // Each thread writes a single letter of its own, so a second letter in the run means that two
    // entries were mixed.
    ASSERT_EQ(letters.find_first_not_of(letters[0]), std::string::npos) << text.substr(0, 80);
    ++perThread[letters[0] - 'a'];
  }
  // Intact lines are not enough: the counts also show that no entry was lost while threads
  // competed for the file.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(perThread[t], kLines);
}

TEST_F(LoggerTest, ReplacingTheLoggerWhileOthersLogIsSafe) {
  auto first = std::make_shared<TLogger>(Dir / "first.log", kLogLimit);
  auto second = std::make_shared<TLogger>(Dir / "second.log", kLogLimit);
  SetLogger(first);
  std::atomic<bool> stop{false};
  // Counts calls, including those made while no logger is set, so it keeps rising through the
  // gaps.
  std::atomic<int> written{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&stop, &written] {
      while (!stop.load()) {
        LogOutputDebug("TWriter", "Write", "entry");
        ++written;
      }
    });
  std::weak_ptr<TLogger> watchFirst = first;
  // The test gives up its own references, so the global logger and writers in the middle of a call
  // are the only ones left to keep the first logger alive.
  first.reset();
  second.reset();
  for (int i = 0; i < 200; ++i) {
    // Odd rounds use first.log and even ones second.log, so neighbouring loggers never share a
    // file. The last round, 199, is not a multiple of 50 and so leaves a logger in place for the
    // writers.
    SetLogger(std::make_shared<TLogger>(Dir / (i % 2 ? "first.log" : "second.log"), kLogLimit * 64));
    if (i % 50 == 0) SetLogger(nullptr);  // logging with no logger does nothing
  }
  // On a busy machine the writers may not have run yet: let them reach the last logger.
  const int before = written.load();
  while (written.load() < before + 100) std::this_thread::yield();
  stop = true;
  for (std::thread& writer : writers) writer.join();
  // Holds only after the join, since a writer may still have been using the first logger when it
  // was replaced.
  EXPECT_TRUE(watchFirst.expired());  // a replaced logger goes once its last user is done
  std::size_t total = 0;
  for (const char* name : {"first.log", "second.log"})
    for (const std::string& text : SplitLines(Dir.ReadFile(name))) {
      ++total;
      ASSERT_TRUE(std::regex_match(text, std::regex("^" + kTimePrefix + "TWriter\\.Write: entry$"))) << text;
    }
  EXPECT_GT(total, 0u);
}

TEST_F(LoggerTest, WithoutALoggerNothingIsWritten) {
  // Creating the logger also creates the empty file, which is what Log() reads at the end.
  auto logger = std::make_shared<TLogger>(Path, kLogLimit);
  SetLogger(logger);
  SetLogger(nullptr);
  EXPECT_EQ(Logger(), nullptr);
  LogOutputDebug("TLobbyIPHost", "Ping", "dropped");
  LogWithStack("TLobbyIPHost", "Ping", "dropped");
  TLoggerObject("TLobbyIPHost", "Ping", "dropped").Queue();
  EXPECT_EQ(Log(), "");
}

TEST_F(LoggerTest, ObjectsLogUnderTheirRunTimeClass) {
  SetLogger(std::make_shared<TLogger>(Path, kLogLimit));
  const TLogProbe probe;
  // The casts choose the overload argument's type: the name must come from the object, as the
  // static type would give TLogProbeBase. A null pointer leaves out the class and its point.
  LogOutputDebug(static_cast<const TLogProbeBase*>(&probe), "Tick", "with class");
  LogOutputDebug(static_cast<const TLogProbeBase*>(nullptr), "Tick", "without class");
  const std::vector<std::string> lines = SplitLines(Log());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("^" + kTimePrefix + "TLogProbe\\.Tick: with class$")));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("^" + kTimePrefix + "Tick: without class$")));
}

TEST_F(LoggerTest, LogWithStackWritesOnTheMainThreadWithTheCallersStack) {
  SetLogger(std::make_shared<TLogger>(Path, kLogLimit));
  // Taken in this function, so here[1] is the return address into its caller. LogWithStack adds a
  // frame of its own, which moves the same address to index 2. Addresses inside this test differ
  // between the two captures, because the calls stand on different lines, and so cannot be
  // compared.
  const TStackTrace here = CaptureStackTrace(0);
  LogWithStack("TLobbyIPClient", "Sync", "on main");
  // Written before returning; the first address lies in the logging call, the third one is
  // where this test was called from.
  std::vector<std::string> lines = SplitLines(Log());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_TRUE(lines[0].ends_with("TLobbyIPClient.Sync: on main"));
  const std::vector<std::string> stack(lines.begin() + 1, lines.end());
  EXPECT_LE(stack.size(), 16u);
  EXPECT_TRUE(AllAddressLines(stack));
  ASSERT_GE(here.size(), 2u);
  EXPECT_EQ(stack[2], fmt::format("{:016X}", here[1]));

  std::filesystem::remove(Path);
  std::thread worker([] { LogWithStack("TLobbyIPClient", "Sync", "from worker"); });
  worker.join();
  EXPECT_FALSE(std::filesystem::exists(Path));  // queued for the main thread
  // Runs the queued entry on this thread, which is the main one, and returns true because there
  // was something to run.
  EXPECT_TRUE(TThread::CheckSynchronize(0));
  EXPECT_TRUE(SplitLines(Log()).at(0).ends_with("TLobbyIPClient.Sync: from worker"));
}

TEST_F(LoggerTest, QueuedEntryTiedToAThreadGoesWithIt) {
  SetLogger(std::make_shared<TLogger>(Path, kLogLimit));
  struct TPoster : TThread {
    ~TPoster() override { StopThread(); }
    void Execute() override {
      // The second argument ties the entry to a thread object. With nullptr it depends on none and
      // outlives the poster.
      TLoggerObject::Post(std::make_unique<TLoggerObject>("TPoster", "Execute", "tied"), this);
      TLoggerObject::Post(std::make_unique<TLoggerObject>("TPoster", "Execute", "untied"), nullptr);
    }
  };
  auto poster = std::make_unique<TPoster>();
  poster->Start();
  // Both entries must be queued before the thread object is destroyed. Destroying it discards the
  // tied one, and the loop below then writes what remains.
  poster->WaitFor();
  poster.reset();
  while (TThread::CheckSynchronize(0)) {
  }
  const std::vector<std::string> lines = SplitLines(Log());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("TPoster.Execute: untied"));
}

TEST(LockStackInfo, RecordsTheCallersStackTimeAndText) {
  TLockStackInfo info;
  // A record that was never filled gives an empty text rather than a heading without addresses.
  EXPECT_EQ(info.GetLockInfo(), "");

  const TStackTrace here = CaptureStackTrace(0);
  info.InitOnCurrentStack("TLobbyBase.BeginWrite");
  ASSERT_GE(info.StackSize, 2);
  ASSERT_LE(info.StackSize, 16);
  // Its own frame is skipped: the second address is this test's caller, as seen from here.
  EXPECT_EQ(info.LastLockStack[1], here.at(1));

  // The text starts with a blank, then come the time, "Locked by:", one address a line and the
  // given name last. The single capture group takes all the addresses with their leading breaks.
  const std::string text = info.GetLockInfo();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match,
                               std::regex(R"(^ \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Locked by:((?:\r\n[0-9A-F]{16})+)\r\nTLobbyBase\.BeginWrite$)")))
      << text;
  // Without the first line break the block splits into exactly one line for each recorded address.
  EXPECT_EQ(SplitLines(match[1].str().substr(2)).size(), static_cast<std::size_t>(info.StackSize));
}

TEST_F(LoggerTest, FatalSignalLeavesItsStackInTheLog) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(Path);
    // Set before the fork, so the child inherits a ready logger and the parent can read the same
    // file afterwards.
    SetLogger(std::make_shared<TLogger>(Path, kLogLimit));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Installed in the child alone, which leaves the signal handling of the test process as it
      // was.
      InstallFatalSignalHandlers();
      raise(signal);
      // Unlike exit, this runs no exit handlers or static destructors, so the child does not go
      // through the test program's shutdown.
      _exit(0);  // reached only when the signal did not end the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    // After logging, the process must still end by the very signal that was raised, so that
    // whoever waits for it sees the true cause and not a normal exit.
    EXPECT_EQ(WTERMSIG(status), signal);
    const std::vector<std::string> lines = SplitLines(Log());
    // Heading, "Stack:" and at least one address. This also rules out an empty list, which
    // AllAddressLines would accept.
    ASSERT_GE(lines.size(), 3u) << Log();
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("^" + kTimePrefix + "FatalSignal: SIG[A-Z]+ \\(" +
                                                      std::to_string(signal) + "\\)$")))
        << lines[0];
    EXPECT_EQ(lines[1], "Stack:");
    const std::vector<std::string> stack(lines.begin() + 2, lines.end());
    EXPECT_LE(stack.size(), 16u);
    EXPECT_TRUE(AllAddressLines(stack));
  }
}

}  // namespace
