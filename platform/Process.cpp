/*
 * Starts a child program, then either waits for its end or leaves that to a detached thread. The
 * process id set by a successful spawn links these steps. A wait that times out leaves the child
 * unreaped, so the caller can wait again or release it.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/SysUtils.h"
#include "core/Threads.h"

extern char** environ;

namespace {

int ExitCodeOf(int AStatus) {
  if (WIFEXITED(AStatus)) return WEXITSTATUS(AStatus);
  // Death by signal 9 gives 137.
  if (WIFSIGNALED(AStatus)) return 128 + WTERMSIG(AStatus);
  return -1;
}

}  // namespace

int PlatformSpawnProcess(const std::vector<std::string>& AArgs, int& APid) {
  TV_ASSERT(!AArgs.empty() && !AArgs[0].empty(), "PlatformSpawnProcess without a program");
  std::vector<char*> argv;
  argv.reserve(AArgs.size() + 1);
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  // The spawn call finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions)) return error;
  // Descriptors of ours (log, sockets, archives) must not leak into another program.
  int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  if (error == 0) error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) APid = pid;
  return error;
}

bool PlatformWaitProcess(int APid, std::uint32_t ATimeoutMs, int& AExitCode) {
  using TClock = std::chrono::steady_clock;
  const auto deadline = TClock::now() + std::chrono::milliseconds(ATimeoutMs);
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    int status = 0;
    // An infinite wait blocks here and never gets 0, so the deadline below does not apply to it; a
    // timed wait polls, once even for 0 ms.
    const pid_t done = waitpid(APid, &status, ATimeoutMs == INFINITE ? 0 : WNOHANG);
    if (done == APid) {
      AExitCode = ExitCodeOf(status);
      return true;
    }
    if (done < 0 && errno != EINTR) return false;
    if (done == 0) {
      const auto now = TClock::now();
      if (now >= deadline) return false;
      std::this_thread::sleep_for(std::min<TClock::duration>(pause, deadline - now));
      // Pauses run 1, 2, 4, 8, 16, then 20 ms: a short program is noticed quickly, a long one
      // costs few wakeups.
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
}

void PlatformReleaseProcess(int APid) {
  int status = 0;
  if (waitpid(APid, &status, WNOHANG) != 0) return;  // already ended (or not ours)
  // The child still runs; without a blocking wait somewhere it would stay a zombie after its end.
  std::thread([APid] {
    int ignored = 0;
    while (waitpid(APid, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}
