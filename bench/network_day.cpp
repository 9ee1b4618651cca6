// Network games on loopback as tessvar-sim plays them, each process the tool of this build
// (found beside the benchmark): one day of "vurnbasin" (seed 7) with a host and one client, as
// the host times its days, and the time from a client's action (its end of turn, as its event
// thread takes it) to its being applied on every machine of a game of eight players.
// Run the program under taskset to hold every process of a game to the same cores.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSource.h"
#include "platform/RealFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// One tessvar-sim process writing its standard output and error to files.
class TSimRun {
public:
  TSimRun(const fs::path& AOut, std::vector<std::string> AArgs) : FOut(AOut) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, AOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (AOut.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    AArgs.insert(AArgs.begin(), (fs::read_symlink("/proc/self/exe").parent_path() / "tessvar-sim").string());
    std::vector<char*> argv;
    for (std::string& arg : AArgs) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + AArgs[0]);
  }
  ~TSimRun() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      Wait();
    }
  }
  TSimRun(const TSimRun&) = delete;
  TSimRun& operator=(const TSimRun&) = delete;

  std::string Output() const {
    std::ifstream in(FOut);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The first match of APattern's group 1 in the output, waiting up to a minute for it.
  std::string AwaitMatch(const std::string& APattern) const {
    const std::regex pattern(APattern);
    for (int i = 0; i < 6000; ++i) {
      std::smatch found;
      const std::string text = Output();
      if (std::regex_search(text, found, pattern)) return found[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("tessvar-sim never printed " + APattern + ":\n" + Output());
  }
  // The exit code once the process has ended.
  int Wait() {
    int status = 0;
    waitpid(FPid, &status, 0);
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

private:
  fs::path FOut;
  pid_t FPid = -1;
};

// A game of vurnbasin (seed 7) for ADays days: a host of fraction 0 and a client for each of
// the fractions 1 to APlayers - 1, joined in order; each process writes its event times. The
// host's output once every process has ended.
std::string PlayNetworkGame(const fs::path& AFolder, std::int32_t APlayers, std::int32_t ADays) {
  const std::string data = (BenchSourceDir() / "data").string();
  const auto user = [&](const std::string& AName) {
    fs::create_directories(AFolder / AName);
    return (AFolder / AName).string();
  };
  TSimRun host(AFolder / "host.out",
               {"--data", data, "--campaign", "jorv", "--scenario", "vurnbasin", "--seed", "7", "--days",
                std::to_string(ADays), "--host", "0", "--players", std::to_string(APlayers), "--user-dir", user("host"),
                "--event-times", (AFolder / "host.times").string()});
  const std::string port = host.AwaitMatch("listening on port ([0-9]+)");
  std::vector<std::unique_ptr<TSimRun>> clients;
  for (std::int32_t i = 1; i < APlayers; ++i) {
    const std::string name = "client" + std::to_string(i);
    clients.push_back(std::make_unique<TSimRun>(
        AFolder / (name + ".out"),
        std::vector<std::string>{"--data", data, "--join", "127.0.0.1:" + port, "--fraction", std::to_string(i),
                                 "--user-dir", user(name), "--event-times", (AFolder / (name + ".times")).string()}));
    clients.back()->AwaitMatch("(joined) as player");
  }
  bool failed = host.Wait() != 0;
  for (const auto& client : clients) failed = client->Wait() != 0 || failed;
  if (failed) throw std::runtime_error("a process of the game failed:\n" + host.Output());
  return host.Output();
}

// The days the host timed, in ms, by day.
std::map<std::int32_t, double> HostDays(const std::string& AOutput) {
  std::map<std::int32_t, double> days;
  const std::regex line("day ([0-9]+)  ([0-9.]+) ms");
  for (auto it = std::sregex_iterator(AOutput.begin(), AOutput.end(), line); it != std::sregex_iterator(); ++it)
    days[std::stoi((*it)[1])] = std::stod((*it)[2]);
  return days;
}

// For each action a client made, the ms from its being taken by its event thread to its being
// applied on the last of the game's machines.
std::vector<double> ActionLatencies(const fs::path& AFolder) {
  struct TSent {
    std::int64_t At;
    std::string By;
  };
  std::map<std::int64_t, TSent> sent;
  std::map<std::int64_t, std::map<std::string, std::int64_t>> applied;
  std::size_t machines = 0;
  for (const auto& entry : fs::directory_iterator(AFolder)) {
    if (entry.path().extension() != ".times") continue;
    ++machines;
    const std::string who = entry.path().stem().string();
    std::ifstream in(entry.path());
    std::string kind, className;
    std::int64_t id = 0, at = 0;
    std::int32_t fraction = 0;
    while (in >> kind >> id >> className >> fraction >> at) {
      if (kind == "sent")
        sent.emplace(id, TSent{at, who});
      else
        applied[id].emplace(who, at);
    }
  }
  std::vector<double> latencies;
  for (const auto& [id, made] : sent) {
    const auto& where = applied[id];
    if (made.By == "host" || where.size() != machines) continue;
    std::int64_t last = 0;
    for (const auto& [who, at] : where) last = std::max(last, at);
    latencies.push_back(static_cast<double>(last - made.At) / 1e6);
  }
  std::sort(latencies.begin(), latencies.end());
  return latencies;
}

// A new temporary folder for one game, removed with this object.
class TGameFolder {
public:
  TGameFolder() : FPath(CreateTemporaryFolder("tessvar-bench-net-")) {}
  ~TGameFolder() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }

private:
  fs::path FPath;
};

// Days 2 to 17 of a game of two players; each repetition is a new game.
void BM_NetworkDay(benchmark::State& AState) {
  constexpr std::int32_t kLastDay = 17;
  TGameFolder folder;
  std::map<std::int32_t, double> days;
  try {
    days = HostDays(PlayNetworkGame(folder.Path(), 2, kLastDay));
  } catch (const std::exception& e) {
    AState.SkipWithError(e.what());
    return;
  }
  std::int32_t day = 1;
  for (auto _ : AState) {
    const auto found = days.find(++day);
    if (found == days.end()) {
      AState.SkipWithError("the host did not time every day");
      break;
    }
    AState.SetIterationTime(found->second / 1000);
  }
}
BENCHMARK(BM_NetworkDay)->Iterations(16)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every client's action of ten days of a game of eight players (seven clients, 70 actions);
// the iteration time is an action's latency. The counters give the median and the 90th
// percentile in ms.
void BM_ActionLatency(benchmark::State& AState) {
  TGameFolder folder;
  std::vector<double> latencies;
  try {
    PlayNetworkGame(folder.Path(), 8, 10);
    latencies = ActionLatencies(folder.Path());
  } catch (const std::exception& e) {
    AState.SkipWithError(e.what());
    return;
  }
  if (latencies.size() < 70) {
    AState.SkipWithError("not every client's action was applied everywhere");
    return;
  }
  std::size_t next = 0;
  for (auto _ : AState) AState.SetIterationTime(latencies[next++ % latencies.size()] / 1000);
  const std::size_t half = latencies.size() / 2;
  AState.counters["median_ms"] = latencies.size() % 2 ? latencies[half] : (latencies[half - 1] + latencies[half]) / 2;
  AState.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
}
BENCHMARK(BM_ActionLatency)->Iterations(70)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
