/*
 * Checks the version text, the starting of programs and the opening of links and files against
 * real child processes instead of mocks. Results come back as exit codes, or through files in a
 * temporary folder that small shell scripts write and ReadLines reads. The opener test puts a
 * recording script first on PATH, so an accepted target leaves one line there. Openers run side by
 * side with the test, so their lines are waited for and sorted before they are compared.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "services/OSUtils.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// A file that does not exist yet gives an empty list, which Opened relies on while no opener has
// written.
std::vector<std::string> ReadLines(const std::filesystem::path& APath) {
  std::ifstream in(APath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FileVersion, ComesFromTheBuildAndReadsAsFourParts) {
  EXPECT_EQ(GetCurrentExeVersionString(), TV_EXPECTED_FILE_VERSION);
  struct TCase {
    TFixedFileInfo Info;
    const char* Text;
  };
  // Each 32-bit half carries two parts, the high 16 bits first: 0x00020003 gives 2.3 and
  // 0x00040005 gives 4.5. The 0xFFFF case shows that parts are read as unsigned.
  for (const TCase& c : {TCase{{0x00020003, 0x00040005}, "2.3.4.5"}, TCase{{0xFFFF0000, 0x0000FFFF}, "65535.0.0.65535"},
                         TCase{{0, 0}, "0.0.0.0"}})
    EXPECT_EQ(GetFileVersionString(c.Info), c.Text);
}

TEST(StartProgram, ReportsTheExitCode) {
  struct TCase {
    std::vector<std::string> Params;
    int ExitCode;
  };
  // In the last case the shell signals itself ($$ is its own process id), and a death by signal is
  // expected as 128 plus the signal number: 128 + 15 = 143.
  for (const TCase& c : {TCase{{"-c", "exit 0"}, 0}, TCase{{"-c", "exit 7"}, 7},
                         TCase{{"-c", "kill -TERM $$"}, 128 + SIGTERM}}) {
    SCOPED_TRACE(c.Params[1]);
    EXPECT_EQ(StartProgram("/bin/sh", c.Params, 10000), std::optional<int>(c.ExitCode));
  }
}

TEST(StartProgram, ReportsATimeOutAndLeavesTheProgramRunning) {
  const auto start = TClock::now();
  EXPECT_EQ(StartProgram("sleep", {"2"}, 50), std::nullopt);
  // The sleep lasts 2 s and the limit is 50 ms, so coming back within 1500 ms shows that the call
  // gave up and did not wait for the end.
  EXPECT_LT(TClock::now() - start, 1500ms);

  TRunningProcessInfo process;
  ControlledProgramLaunch("sleep", {"30"}, process);
  // This must stop the test on failure: kill with 0 or a negative number would signal whole groups
  // of processes, not one child.
  ASSERT_GT(process.Info(), 0);
  int exitCode = -1;
  EXPECT_FALSE(process.WaitCloseAndGetResult(100, exitCode));
  // Signal 0 delivers nothing and only checks that the process exists.
  EXPECT_EQ(kill(process.Info(), 0), 0);  // still running
  ASSERT_EQ(kill(process.Info(), SIGKILL), 0);
  EXPECT_TRUE(process.WaitCloseAndGetResult(10000, exitCode));
  EXPECT_EQ(exitCode, 128 + SIGKILL);
  // The result stays readable once the program has ended.
  EXPECT_TRUE(process.WaitCloseAndGetResult(0, exitCode));
  EXPECT_EQ(exitCode, 128 + SIGKILL);
}

TEST(StartProgram, PassesEveryArgumentLiterally) {
  TTempDir dir;
  const std::string out = dir / "args.txt";
  const std::string injected = dir / "injected";
  // Each text would show a visible effect if a shell parsed it: the first three would create the
  // injected file, the blank would split, the star would expand, the quotes would not balance and
  // the empty one would vanish.
  const std::vector<std::string> tricky = {"a; touch " + injected, "$(touch " + injected + ")",
                                           "`touch " + injected + "`", "two words", "*", "'quoted\"", ""};
  // The shell here is the program itself; it only prints what it was given.
  std::vector<std::string> params = {"-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"", out};
  // After -c and its script the next argument becomes $0, here the output path, and only those
  // after it are in "$@". The tricky ones must therefore follow it.
  params.insert(params.end(), tricky.begin(), tricky.end());
  ASSERT_EQ(StartProgram("/bin/sh", params, 10000), std::optional<int>(0));
  std::vector<std::string> expected;
  // The brackets make the empty argument visible, as the line "[]".
  for (const std::string& arg : tricky) expected.push_back("[" + arg + "]");
  EXPECT_EQ(ReadLines(out), expected);
  EXPECT_FALSE(std::filesystem::exists(injected));
}

TEST(StartProgram, InheritsNoOpenFilesAndRaisesForAMissingProgram) {
  TTempDir dir;
  const int file = open((dir / "open.txt").c_str(), O_WRONLY | O_CREAT, 0600);  // no close-on-exec
  // Below 3 are the standard streams, which a child has anyway, so such a number would prove
  // nothing.
  ASSERT_GE(file, 3);
  const std::string probe = "test -e /proc/self/fd/" + std::to_string(file);
  // /proc/self is the child's own entry, and test exits with 1 when the path is absent, so 1 means
  // that the descriptor was not passed on.
  EXPECT_EQ(StartProgram("/bin/sh", {"-c", probe}, 10000), std::optional<int>(1));
  close(file);

  // The program is named by its file name with the reason, not by its folder.
  try {
    StartProgram(dir / "no-such-program", {}, 1000);
    ADD_FAILURE() << "a missing program started";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "no-such-program: " + SysErrorMessage(ENOENT));
  }
  // A bare name, so a failed search along PATH is covered as well as a failed full path.
  EXPECT_THROW(StartProgram("tessvar-no-such-program", {}, 1000), EOSError);
}

// A stand-in for the desktop's opener on PATH that records the arguments it gets.
struct ShellOpenTest : testing::Test {
  TTempDir Dir;
  // A std::string must not be built from a null pointer, hence the check for an unset PATH.
  std::string OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

  void SetUp() override {
    // The script records the number of arguments and then each one closed by a bar: one argument x
    // gives "1|x|", while a target split in two would give "2|a|b|".
    const auto opener = Dir.Path() / "xdg-open";
    // One write per call, so calls running side by side never mix their lines.
    std::ofstream(opener) << "#!/bin/sh\nline=\"$#|\"\nfor a in \"$@\"; do line=\"$line$a|\"; done\n"
                          << "printf '%s\\n' \"$line\" >> '" << (Dir / "opened.txt") << "'\n";
    // The stream above is a temporary, closed at the end of its statement, so the script is
    // complete before it can be run.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The folder goes in front so that the search meets this script before a real opener.
    setenv("PATH", (Dir.Path().string() + ":" + OldPath).c_str(), 1);
  }
  // PATH belongs to the whole process, so later tests would otherwise keep searching a removed
  // folder.
  void TearDown() override { setenv("PATH", OldPath.c_str(), 1); }

  // Waits until the opener has recorded ACount calls.
  std::vector<std::string> Opened(std::size_t ACount) {
    const auto deadline = TClock::now() + 10s;
    std::vector<std::string> lines;
    // At the deadline whatever was recorded is returned, so a missing call fails the comparison
    // instead of hanging the test.
    while ((lines = ReadLines(Dir / "opened.txt")).size() < ACount && TClock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    return lines;
  }
};

TEST_F(ShellOpenTest, OnlyWebLinksFoldersAndDocumentsReachTheOpenerAsOneArgument) {
  namespace fs = std::filesystem;
  // A command could take a name with a leading dash for an option; the line expected at the end
  // holds the full path instead.
  Dir.WriteFile("-notes.txt", "x");
  const std::string relative = fs::relative(Dir.Path() / "-notes.txt").string();
  // What opening could run: programs, scripts, desktop entries, and links dressed as documents.
  Dir.WriteFile("tool.sh", "#!/bin/sh\ntouch injected\n");
  Dir.WriteFile("game.desktop", "[Desktop Entry]\nExec=touch injected\n");
  Dir.WriteFile("run.txt", "#!/bin/sh\n");
  // With add the read and write bits stay; the default would replace them and leave the file
  // executable only.
  fs::permissions(Dir.Path() / "run.txt", fs::perms::owner_exec, fs::perm_options::add);
  fs::create_symlink(Dir.Path() / "game.desktop", Dir.Path() / "entry.txt");
  fs::create_symlink(Dir.Path() / "tool.sh", Dir.Path() / "script.pdf");
  // What the game opens: folders and documents, by links too.
  Dir.WriteFile("saves/Manual.PDF", "%PDF");
  // The opener is expected to get the target, saves/Manual.PDF, and not this link. The upper-case
  // extension has to be accepted too.
  fs::create_symlink(Dir.Path() / "saves/Manual.PDF", Dir.Path() / "manual-link.pdf");
  struct TCase {
    std::string Operation;
    std::string Target;
    int Result;
  };
  // The results are errno values. The runas case names a file that is accepted further down with
  // an empty operation, so there the operation alone causes ENOTSUP.
  const std::vector<TCase> refused = {
      {"", "javascript:alert(1)", EINVAL},
      {"", "file:///etc/passwd", EINVAL},
      {"", "https://example.org/a b", EINVAL},
      {"", "https://example.org/\nrm", EINVAL},
      {"", "; touch " + (Dir / "injected"), EINVAL},
      {"", "--help", EINVAL},
      {"", Dir / "missing.txt", EINVAL},
      {"runas", Dir / "-notes.txt", ENOTSUP},
      {"", Dir / "tool.sh", EINVAL},
      {"", Dir / "game.desktop", EINVAL},
      {"", Dir / "run.txt", EINVAL},
      {"", Dir / "entry.txt", EINVAL},
      {"", Dir / "script.pdf", EINVAL},
      {"", "/dev/null", EINVAL},
  };
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.Target);
    EXPECT_EQ(ShellExecuteSilence(c.Operation, c.Target), c.Result);
  }
  // What the error box shows of an address that cannot be opened: the address and the reason,
  // on one line.
  try {
    // ShellExecute raises for a refused target, where ShellExecuteSilence returns the code.
    ShellExecute("", "ftp://example.org/");
    ADD_FAILURE() << "an ftp link was opened";
  } catch (const EOSError& AError) {
    EXPECT_EQ(std::string(AError.what()), "ftp://example.org/: " + SysErrorMessage(EINVAL));
    EXPECT_EQ(std::string(AError.what()).find('\n'), std::string::npos);
  }

  // The characters &, $( and ; would mean something to a shell; the recorded line must hold them
  // unchanged.
  EXPECT_EQ(ShellExecuteSilence("", "https://example.org/page?a=1&b=$(id);x"), 0);
  EXPECT_EQ(ShellExecuteSilence("open", "HTTP://example.org/"), 0);
  EXPECT_NO_THROW(ShellExecute("", relative));
  EXPECT_EQ(ShellExecuteSilence("", Dir / "saves"), 0);
  EXPECT_EQ(ShellExecuteSilence("", Dir / "manual-link.pdf"), 0);
  std::vector<std::string> opened = Opened(5);
  // The order in which the openers finish is not fixed. The expected list is in byte order: "/"
  // sorts before "H" and "h", and "saves/" before "saves|".
  std::sort(opened.begin(), opened.end());
  // The temporary folder may itself be reached through a link, while the opener gets resolved
  // paths.
  const fs::path real = fs::canonical(Dir.Path());
  EXPECT_EQ(opened, (std::vector<std::string>{"1|" + (real / "-notes.txt").string() + "|",
                                              "1|" + (real / "saves/Manual.PDF").string() + "|",
                                              "1|" + (real / "saves").string() + "|",
                                              "1|HTTP://example.org/|", "1|https://example.org/page?a=1&b=$(id);x|"}));
  EXPECT_FALSE(fs::exists(Dir / "injected"));
}

}  // namespace
