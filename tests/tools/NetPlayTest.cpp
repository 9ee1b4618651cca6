// tessvar-sim's network forms as separate processes on loopback: a host and two clients play
// ferrocove to one digest, also when a proxy between a client and the host cuts the link for a
// while or slips it events it refuses; a client that leaves in its own turn ends it, and a
// banned client cannot come back. Every wait is on a line a process printed (or its end), with
// time-outs generous enough for a loaded machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "network/LobbyMessages.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Long enough for three sanitized processes on two loaded cores.
constexpr auto kWait = 240s;

// tessvar-sim of this build: beside the test program.
std::string SimProgram() { return (fs::read_symlink("/proc/self/exe").parent_path() / "tessvar-sim").string(); }

// One tessvar-sim process; its standard output is read line by line as it comes, its error
// output kept whole.
class TSimProcess {
public:
  explicit TSimProcess(const std::vector<std::string>& AArgs) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> args = {SimProgram()};
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
      close(out[0]);
      close(err[0]);
      throw std::runtime_error("cannot start " + args[0]);
    }
    FReader = std::thread([this, out = out[0], err = err[0]] { Read(out, err); });
  }
  ~TSimProcess() {
    if (!Ended()) kill(FPid, SIGKILL);
    FReader.join();
  }
  TSimProcess(const TSimProcess&) = delete;
  TSimProcess& operator=(const TSimProcess&) = delete;

  // The first line matching APattern, waiting for it; none when the process ended without it
  // or the time ran out.
  std::optional<std::string> WaitLine(const std::string& APattern) {
    const std::regex pattern(APattern);
    std::unique_lock lock(FLock);
    std::optional<std::string> found;
    FChanged.wait_until(lock, TClock::now() + kWait, [&] {
      for (const std::string& line : FLines)
        if (std::regex_match(line, pattern)) {
          found = line;
          return true;
        }
      return FEnded;
    });
    return found;
  }
  // The exit code, waiting for the end; the process is killed when the time runs out (-1).
  int Finish(std::chrono::seconds AWait = kWait) {
    std::unique_lock lock(FLock);
    if (!FChanged.wait_until(lock, TClock::now() + AWait, [this] { return FEnded; })) {
      kill(FPid, SIGKILL);
      FChanged.wait(lock, [this] { return FEnded; });
      return -1;
    }
    return FExitCode;
  }
  // Ends the process at once, as a crash or a power cut would: it says goodbye to nobody.
  void Kill() { kill(FPid, SIGKILL); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(FLock);
    return FLines;
  }
  // The lines matching APattern.
  std::vector<std::string> Matching(const std::string& APattern) {
    const std::regex pattern(APattern);
    std::vector<std::string> result;
    for (const std::string& line : Lines())
      if (std::regex_match(line, pattern)) result.push_back(line);
    return result;
  }
  std::string Errors() {
    std::lock_guard lock(FLock);
    return FErrors;
  }
  // What the process printed, for a failure's message.
  std::string Transcript() {
    std::string text;
    for (const std::string& line : Lines()) text += "  " + line + "\n";
    return text + "  stderr: " + Errors();
  }

private:
  bool Ended() {
    std::lock_guard lock(FLock);
    return FEnded;
  }
  void Read(int AOut, int AErr) {
    std::string partial;
    pollfd fds[2] = {{AOut, POLLIN, 0}, {AErr, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
      if (poll(fds, 2, -1) < 0) continue;
      for (pollfd& fd : fds) {
        if (fd.fd < 0 || fd.revents == 0) continue;
        const ssize_t got = read(fd.fd, buffer, sizeof buffer);
        if (got <= 0) {
          close(fd.fd);
          fd.fd = -1;
          --open;
          continue;
        }
        std::lock_guard lock(FLock);
        if (fd.fd == AErr) {
          FErrors.append(buffer, static_cast<std::size_t>(got));
          continue;
        }
        partial.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
          FLines.push_back(partial.substr(0, end));
        FChanged.notify_all();
      }
    }
    int status = 0;
    waitpid(FPid, &status, 0);
    std::lock_guard lock(FLock);
    if (!partial.empty()) FLines.push_back(partial);
    FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FEnded = true;
    FChanged.notify_all();
  }

  pid_t FPid = -1;
  std::thread FReader;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::string> FLines;
  std::string FErrors;
  bool FEnded = false;
  int FExitCode = -1;
};

// A TCP proxy on loopback between clients and the host, reaching the host from ASource. Cut
// closes every link it carries and, for the time given, takes new connections without
// forwarding them; then they go through. HoldFromHost and HoldFromClient keep what that side
// sends in the proxy's socket until Release. InjectFromHost slips frames into what the host
// sends, between two of its frames. CutAtTheHostsGoodbye ends a link where the host's goodbye
// comes, which never reaches the client: as if the host died just before it.
class TCutProxy {
public:
  explicit TCutProxy(std::uint16_t AHostPort, const char* ASource = "127.0.0.1") : FHostPort(AHostPort) {
    inet_pton(AF_INET, ASource, &FSource);
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (FListen < 0 || bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(FListen, 8) != 0 || pipe2(FWake, O_CLOEXEC) != 0)
      throw std::runtime_error("proxy");
    socklen_t size = sizeof address;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Run(); });
  }
  ~TCutProxy() {
    {
      std::lock_guard lock(FLock);
      FStop = true;
    }
    Wake();
    FThread.join();
    for (const auto& [client, host] : FLinks) {
      close(client);
      close(host);
    }
    for (int held : FHeld) close(held);
    close(FListen);
    close(FWake[0]);
    close(FWake[1]);
  }
  TCutProxy(const TCutProxy&) = delete;
  TCutProxy& operator=(const TCutProxy&) = delete;

  std::uint16_t Port() const { return FPort; }
  void Cut(std::chrono::milliseconds AFor) {
    {
      std::lock_guard lock(FLock);
      FCutFor = AFor;
    }
    Wake();
  }
  void InjectFromHost(std::vector<std::vector<std::uint8_t>> AFrames) {
    {
      std::lock_guard lock(FLock);
      for (std::vector<std::uint8_t>& frame : AFrames) FInject.push_back(std::move(frame));
    }
    Wake();
  }
  void CutAtTheHostsGoodbye() { FCutAtGoodbye = true; }
  void HoldFromHost() { SetHeld(true, FHoldFromHost); }
  void HoldFromClient() { SetHeld(true, FHoldFromClient); }
  void Release() {
    SetHeld(false, FHoldFromHost);
    SetHeld(false, FHoldFromClient);
  }
  // The connections forwarded to the host so far.
  int Forwarded() {
    std::lock_guard lock(FLock);
    return FForwarded;
  }

private:
  static sockaddr_in Loopback(std::uint16_t APort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  void SetHeld(bool AValue, bool& AFlag) {
    {
      std::lock_guard lock(FLock);
      AFlag = AValue;
    }
    Wake();
  }
  void Wake() {
    const char byte = 0;
    (void)!write(FWake[1], &byte, 1);
  }
  void Forward(int AClient) {
    const int host = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source = Loopback(0);
    source.sin_addr = FSource;
    sockaddr_in address = Loopback(FHostPort);
    if (host < 0 || bind(host, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 || connect(host, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (host >= 0) close(host);
      close(AClient);
      return;
    }
    FLinks.emplace_back(AClient, host);
    std::lock_guard lock(FLock);
    ++FForwarded;
  }
  static bool SendAll(int ATo, const char* AData, std::size_t ASize) {
    for (std::size_t sent = 0; sent < ASize;) {
      const ssize_t wrote = send(ATo, AData + sent, ASize - sent, MSG_NOSIGNAL);
      if (wrote <= 0) return false;
      sent += static_cast<std::size_t>(wrote);
    }
    return true;
  }
  // Copies what one side sent to the other; false when the link ends.
  static bool Pass(int AFrom, int ATo) {
    char buffer[16384];
    const ssize_t got = read(AFrom, buffer, sizeof buffer);
    if (got <= 0) return false;
    return SendAll(ATo, buffer, static_cast<std::size_t>(got));
  }
  // What the host sends goes on frame by frame (a frame's u16 length, header included, at
  // bytes 2 and 3), so injected frames fit between two of them.
  bool PassFromHost(int AHost, int AClient) {
    char buffer[16384];
    const ssize_t got = read(AHost, buffer, sizeof buffer);
    if (got <= 0) return false;
    std::string& partial = FFromHost[AHost];
    partial.append(buffer, static_cast<std::size_t>(got));
    while (partial.size() >= 4) {
      const std::size_t size = static_cast<std::uint8_t>(partial[2]) | static_cast<std::uint8_t>(partial[3]) << 8;
      if (size < 4 || partial.size() < size) break;
      const std::uint16_t type = static_cast<std::uint8_t>(partial[0]) | static_cast<std::uint8_t>(partial[1]) << 8;
      if (type == LOBBY_Leave && FCutAtGoodbye) return false;
      if (!SendAll(AClient, partial.data(), size)) return false;
      partial.erase(0, size);
    }
    return !partial.empty() || Inject(AClient);
  }
  // Sends the frames waiting for injection (between two of the host's); false when the link ends.
  bool Inject(int AClient) {
    for (const std::vector<std::uint8_t>& frame : std::exchange(FInjecting, {}))
      if (!SendAll(AClient, reinterpret_cast<const char*>(frame.data()), frame.size())) return false;
    return true;
  }
  void Run() {
    // After a cut, links accepted before heldUntil wait for it.
    TClock::time_point heldUntil{};
    bool holding = false;
    while (true) {
      std::optional<std::chrono::milliseconds> cut;
      bool fromHost = false, fromClient = false;
      {
        std::lock_guard lock(FLock);
        if (FStop) return;
        fromHost = FHoldFromHost;
        fromClient = FHoldFromClient;
        if (FCutFor) cut = std::exchange(FCutFor, std::nullopt);
        for (std::vector<std::uint8_t>& frame : std::exchange(FInject, {})) FInjecting.push_back(std::move(frame));
      }
      // Between two of the host's frames the injected ones go at once.
      for (const auto& [client, host] : FLinks)
        if (FFromHost[host].empty()) Inject(client);
      if (cut) {
        for (const auto& [client, host] : FLinks) {
          close(client);
          close(host);
        }
        FLinks.clear();
        heldUntil = TClock::now() + *cut;
        holding = true;
      }
      if (holding && TClock::now() >= heldUntil) {
        holding = false;
        for (int held : std::exchange(FHeld, {})) Forward(held);
      }
      std::vector<pollfd> fds = {{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
      for (const auto& [client, host] : FLinks) {
        // What a held side sends stays in its socket.
        fds.push_back({client, static_cast<short>(fromClient ? 0 : POLLIN), 0});
        fds.push_back({host, static_cast<short>(fromHost ? 0 : POLLIN), 0});
      }
      const int timeout =
          holding ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(heldUntil - TClock::now()).count()) + 1
                    : -1;
      if (poll(fds.data(), fds.size(), timeout) < 0) continue;
      if (fds[0].revents) {
        char drain[64];
        (void)!read(FWake[0], drain, sizeof drain);
      }
      if (fds[1].revents) {
        const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          if (holding)
            FHeld.push_back(client);
          else
            Forward(client);
        }
      }
      std::vector<std::pair<int, int>> kept;
      for (std::size_t i = 0; i < FLinks.size() && 2 + 2 * i < fds.size(); ++i) {
        const auto [client, host] = FLinks[i];
        const bool ok = (!fds[2 + 2 * i].revents || Pass(client, host)) && (!fds[3 + 2 * i].revents || PassFromHost(host, client));
        if (ok) {
          kept.emplace_back(client, host);
        } else {
          // What a held client sent is dropped first: closing over unread data would reset
          // the link, and the client would lose the host's last frames.
          char drain[4096];
          while (recv(client, drain, sizeof drain, MSG_DONTWAIT) > 0) {
          }
          close(client);
          close(host);
          FFromHost.erase(host);
        }
      }
      // Links accepted in this round were not polled yet.
      for (std::size_t i = (fds.size() - 2) / 2; i < FLinks.size(); ++i) kept.push_back(FLinks[i]);
      FLinks = std::move(kept);
    }
  }

  std::uint16_t FHostPort;
  in_addr FSource{};
  std::uint16_t FPort = 0;
  int FListen = -1;
  int FWake[2] = {-1, -1};
  std::vector<std::pair<int, int>> FLinks;  // proxy thread
  std::vector<int> FHeld;                   // proxy thread
  std::map<int, std::string> FFromHost;     // proxy thread: a host link's unfinished frame
  std::vector<std::vector<std::uint8_t>> FInjecting;  // proxy thread
  std::atomic<bool> FCutAtGoodbye{false};
  std::thread FThread;
  std::mutex FLock;  // the fields below
  bool FStop = false;
  bool FHoldFromHost = false;
  bool FHoldFromClient = false;
  std::optional<std::chrono::milliseconds> FCutFor;
  std::vector<std::vector<std::uint8_t>> FInject;
  int FForwarded = 0;
};

// A lobby frame: u16 type, u16 length with the header, the payload.
std::vector<std::uint8_t> LobbyFrame(std::uint16_t AType, const std::string& APayload) {
  const std::size_t size = 4 + APayload.size();
  std::vector<std::uint8_t> frame(size);
  frame[0] = static_cast<std::uint8_t>(AType);
  frame[1] = static_cast<std::uint8_t>(AType >> 8);
  frame[2] = static_cast<std::uint8_t>(size);
  frame[3] = static_cast<std::uint8_t>(size >> 8);
  std::copy(APayload.begin(), APayload.end(), frame.begin() + 4);
  return frame;
}

// A game event's frame (message 10) as a host that lies would send it: the purchase of an
// upgrade nobody has, by no fraction, as event 1 of day 1.
std::vector<std::uint8_t> RefusedEventFrame() {
  TMemoryResourceWriter writer;
  writer.WriteValue("Type", "TTechnologyUpgrade");
  writer.WriteValue("GameDay", std::int64_t{1});
  writer.WriteValue("ProcessedEvent", false);
  writer.WriteValue("RandSeed", std::int64_t{0});
  writer.WriteValue("EventID", std::int64_t{1});
  writer.WriteValue("EventCreator", "");
  writer.WriteValue("Tech", "no such upgrade");
  return LobbyFrame(10, writer.GetMemory().DataString());
}

class NetPlayTest : public testing::Test {
protected:
  // The host of ferrocove for ADays days and FPlayers players; its port once it listens.
  TSimProcess& StartHost(std::int32_t ADays, std::int32_t ASeed = 7, const std::vector<std::string>& AMore = {}) {
    std::vector<std::string> args = {"--data",  Data(),       "--campaign", "jorv", "--scenario", "ferrocove",
                                     "--seed",  std::to_string(ASeed), "--days", std::to_string(ADays),
                                     "--host",  "0",          "--players",  std::to_string(FPlayers),
                                     "--user-dir", UserDir("host")};
    args.insert(args.end(), AMore.begin(), AMore.end());
    FHost = std::make_unique<TSimProcess>(args);
    const std::optional<std::string> listening = FHost->WaitLine("listening on port [0-9]+");
    if (!listening) throw std::runtime_error("the host did not listen:\n" + FHost->Transcript());
    FHostPort = static_cast<std::uint16_t>(std::stoi(listening->substr(listening->rfind(' ') + 1)));
    return *FHost;
  }
  // A client of fraction AFraction joining at APort (the host's by default); returns once the
  // host has admitted it, so the players' order is the order of these calls.
  TSimProcess& Join(std::int32_t AFraction, std::uint16_t APort = 0, const std::vector<std::string>& AMore = {}) {
    FLastUserDir = UserDir("client" + std::to_string(AFraction));
    std::vector<std::string> args = {"--data", Data(), "--join", "127.0.0.1:" + std::to_string(APort ? APort : FHostPort),
                                     "--fraction", std::to_string(AFraction), "--user-dir", FLastUserDir};
    args.insert(args.end(), AMore.begin(), AMore.end());
    TSimProcess& client = *FClients.emplace_back(std::make_unique<TSimProcess>(args));
    const std::optional<std::string> joined = client.WaitLine("joined as player [0-9]+");
    if (!joined) throw std::runtime_error("the client was not admitted:\n" + client.Transcript());
    return client;
  }
  // A client of fraction AFraction joining through a new proxy (FProxy) to the host.
  TSimProcess& JoinThroughProxy(std::int32_t AFraction) {
    FProxy = std::make_unique<TCutProxy>(FHostPort);
    return Join(AFraction, FProxy->Port());
  }
  // The day lines without their wall time: "day N  E events".
  static std::vector<std::string> DayLines(TSimProcess& AProcess) {
    std::vector<std::string> days;
    for (const std::string& line : AProcess.Matching("day [0-9]+  .* ms  [0-9]+ events"))
      days.push_back(std::regex_replace(line, std::regex("  [0-9.]+ ms"), ""));
    return days;
  }
  static std::string DigestOf(TSimProcess& AProcess) {
    const std::vector<std::string> lines = AProcess.Matching("digest: [0-9a-f]{40}");
    return lines.size() == 1 ? lines.front().substr(8) : std::string();
  }
  // The host played days 1 to ADays and printed a digest that every one of AOthers printed too;
  // with ASameDays each of them also printed the host's day lines (a process that rejoined
  // missed some). The host's digest, empty when it printed none.
  static std::string ExpectTheHostsGame(TSimProcess& AHost, std::initializer_list<TSimProcess*> AOthers,
                                        bool ASameDays = true, std::int32_t ADays = 10);
  // Every process ends with exit code 0.
  void ExpectAllFinish() {
    EXPECT_EQ(FHost->Finish(), 0) << "host:\n" << FHost->Transcript();
    for (const std::unique_ptr<TSimProcess>& client : FClients)
      EXPECT_EQ(client->Finish(), 0) << "client:\n" << client->Transcript();
  }
  std::string Data() const { return FData.empty() ? (SourceDir() / "data").string() : FData; }
  // From now on every process plays the bundled data with ferrocove's settings line AFrom
  // replaced by ATo: a folder of links to the data, ferrocove's own folder copied.
  void ChangeFerrocoveSetting(const std::string& AFrom, const std::string& ATo) {
    const fs::path source = SourceDir() / "data";
    const fs::path data = FTemp.Path() / "data";
    const fs::path jorv = data / "campanings" / "jorv";
    fs::create_directories(jorv);
    for (const fs::path& folder : {source, source / "campanings", source / "campanings" / "jorv"})
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path there = data / fs::relative(entry.path(), source);
        if (!fs::exists(there)) fs::create_directory_symlink(entry.path(), there);
      }
    fs::remove(jorv / "ferrocove");
    fs::copy(source / "campanings" / "jorv" / "ferrocove", jorv / "ferrocove", fs::copy_options::recursive);
    const fs::path settings = jorv / "ferrocove" / "settings.ini";
    std::string text;
    {
      std::ifstream file(settings, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const std::size_t at = text.find(AFrom);
    ASSERT_NE(at, std::string::npos) << AFrom;
    text.replace(at, AFrom.size(), ATo);
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    FData = data.string();
  }
  std::string UserDir(const std::string& AName) {
    const fs::path folder = FTemp.Path() / (AName + "-" + std::to_string(++FFolders));
    fs::create_directories(folder);
    return folder.string();
  }

  TTempDir FTemp;
  std::string FData;  // the data played, when not the bundled one
  std::unique_ptr<TSimProcess> FHost;
  std::unique_ptr<TCutProxy> FProxy;
  std::vector<std::unique_ptr<TSimProcess>> FClients;
  std::uint16_t FHostPort = 0;
  std::string FLastUserDir;  // the user folder of the client that joined last
  int FFolders = 0;
  std::int32_t FPlayers = 3;
};

std::vector<std::string> FirstDays(std::int32_t ACount) {
  std::vector<std::string> days;
  for (std::int32_t day = 1; day <= ACount; ++day) days.push_back("day " + std::to_string(day));
  return days;
}

// The day numbers of day lines.
std::vector<std::string> DayNumbers(const std::vector<std::string>& ALines) {
  std::vector<std::string> numbers;
  for (const std::string& line : ALines) numbers.push_back(line.substr(0, line.find("  ")));
  return numbers;
}

std::string NetPlayTest::ExpectTheHostsGame(TSimProcess& AHost, std::initializer_list<TSimProcess*> AOthers,
                                            bool ASameDays, std::int32_t ADays) {
  EXPECT_EQ(DayNumbers(DayLines(AHost)), FirstDays(ADays)) << AHost.Transcript();
  // Every machine applied the same events each day.
  if (ASameDays) {
    for (TSimProcess* other : AOthers) EXPECT_EQ(DayLines(*other), DayLines(AHost)) << other->Transcript();
  }
  const std::string digest = DigestOf(AHost);
  EXPECT_FALSE(digest.empty()) << AHost.Transcript();
  if (digest.empty()) return digest;
  for (TSimProcess* other : AOthers) EXPECT_EQ(DigestOf(*other), digest) << other->Transcript();
  return digest;
}

// The trades of the fraction AFraction (its identifier) in the history of the save AFile (stored
// plain, as the sim's saves are): "day D buy GOOD" or "day D sell GOOD", in order.
std::vector<std::string> SavedTrades(const fs::path& AFile, const std::string& AFraction) {
  TFileStream archive(AFile.string(), TFileMode::fmOpenRead);
  std::string text;
  for (const TZipEntry& entry : ReadZipDirectory(archive))
    if (entry.Name == "main.ini") text = OpenZipMember(archive, entry)->ReadAll();
  std::vector<std::string> trades;
  std::map<std::string, std::string> block;
  const auto take = [&] {
    if (block["Type"] == "TTradeEvent" && block["EventCreator"] == AFraction)
      trades.push_back("day " + block["GameDay"] + (block["IsBuy"] == "True" ? " buy " : " sell ") + block["NameResOrGood"]);
    block.clear();
  };
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // the file's UTF-8 mark
    if (line.starts_with("[")) {
      take();
    } else if (const std::size_t equals = line.find('='); equals != std::string::npos) {
      block[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  take();
  return trades;
}

// The game events of an --event-times file: "kind id" of each line, in order.
std::vector<std::string> EventTimes(const fs::path& AFile) {
  std::ifstream in(AFile);
  std::vector<std::string> lines;
  for (std::string kind, id, rest; in >> kind >> id && std::getline(in, rest);) lines.push_back(kind + " " + id);
  return lines;
}

TEST_F(NetPlayTest, AHostAndTwoClientsPlayTenDaysToOneDigestAndARerunPrintsItAgain) {
  std::vector<std::string> digests;
  const fs::path times = FTemp.Path() / "times";
  fs::create_directories(times);
  const auto timed = [&](const std::string& AName) {
    return std::vector<std::string>{"--event-times", (times / AName).string()};
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    FClients.clear();
    // The first run also writes when each event was made and applied.
    TSimProcess& host = StartHost(10, 7, run == 0 ? timed("host") : std::vector<std::string>{});
    TSimProcess& first = Join(1, 0, run == 0 ? timed("first") : std::vector<std::string>{});
    TSimProcess& second = Join(2, 0, run == 0 ? timed("second") : std::vector<std::string>{});
    ExpectAllFinish();
    digests.push_back(ExpectTheHostsGame(host, {&first, &second}));
  }
  EXPECT_EQ(digests[0], digests[1]);
  // Every machine applied the same events (each line is written just after its event, so
  // two threads' lines may swap), and what each made is among them.
  std::map<std::string, std::vector<std::string>> applied, sent;
  for (const char* name : {"host", "first", "second"}) {
    for (const std::string& line : EventTimes(times / name))
      (line.starts_with("sent ") ? sent : applied)[name].push_back(line.substr(line.find(' ') + 1));
    std::sort(applied[name].begin(), applied[name].end());
  }
  ASSERT_FALSE(applied["host"].empty());
  EXPECT_EQ(applied["first"], applied["host"]);
  EXPECT_EQ(applied["second"], applied["host"]);
  for (const char* name : {"first", "second"}) {
    EXPECT_EQ(sent[name].size(), 10u) << name << ": an end of turn a day";
    for (const std::string& id : sent[name])
      EXPECT_TRUE(std::binary_search(applied["host"].begin(), applied["host"].end(), id)) << name << " " << id;
  }
}

TEST_F(NetPlayTest, AClientSlippedEventsItRefusesReportsThemAndPlaysOnToTheVerdictAndTheDigest) {
  TSimProcess& host = StartHost(10);
  TSimProcess& fed = JoinThroughProxy(1);
  TSimProcess& other = Join(2);
  ASSERT_TRUE(fed.WaitLine("day 3  .*")) << fed.Transcript();
  // An event that does not even unpack, and one every check refuses.
  FProxy->InjectFromHost({LobbyFrame(10, "not an event"), RefusedEventFrame()});
  // The client reported the refused one, the host asked the other client, and every machine
  // shows the verdict, which names the client (an error box makes the exit code 1; the
  // client's next own event is out of step everywhere, and that dispute names nobody); nobody
  // ends otherwise, and the game is the same everywhere.
  // Each machine names the client as it knows it.
  const std::string verdict = " is out of step with the other players.";
  EXPECT_EQ(host.Finish(), 1) << host.Transcript();
  for (TSimProcess* client : {&fed, &other}) EXPECT_EQ(client->Finish(), 1) << client->Transcript();
  for (TSimProcess* process : {&host, &fed, &other})
    EXPECT_NE(process->Errors().find(verdict), std::string::npos) << process->Transcript();
  ExpectTheHostsGame(host, {&fed, &other});
}

TEST_F(NetPlayTest, AClientCutForFiveSecondsRejoinsAsItsPlayerAndTheDigestsStillAgree) {
  TSimProcess& host = StartHost(10);
  TSimProcess& cut = JoinThroughProxy(1);
  TSimProcess& other = Join(2);
  ASSERT_TRUE(cut.WaitLine("day 3  .*")) << cut.Transcript();
  FProxy->Cut(5s);
  ASSERT_TRUE(cut.WaitLine("rejoined as player 1 on day [0-9]+")) << cut.Transcript();
  ExpectAllFinish();
  EXPECT_EQ(FProxy->Forwarded(), 2) << "one link before the cut and one after";
  ExpectTheHostsGame(host, {&cut, &other}, /*ASameDays=*/false);
  // The other player reads what the host reads: the cut one is waited for, not gone.
  for (TSimProcess* process : {&host, &other}) {
    EXPECT_EQ(process->Matching("notice: .+ \\(.+\\) has lost the connection to the game\\.").size(), 1u) << process->Transcript();
    EXPECT_EQ(process->Matching("notice: .+ \\(.+\\) has left the game\\.").size(), 0u) << process->Transcript();
  }
}

// The lines of the text file AFile that hold AText.
std::size_t LinesHolding(const fs::path& AFile, const std::string& AText) {
  std::ifstream in(AFile);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(AText) != std::string::npos;
  return count;
}

TEST_F(NetPlayTest, AClientWhoseHostVanishedTriesAgainOnceASecondAndGivesUpLongBeforeTheWatchdog) {
  FPlayers = 2;
  TSimProcess& host = StartHost(10);
  TSimProcess& client = JoinThroughProxy(1);
  const fs::path log = fs::path(FLastUserDir) / "OpenGL.log";
  ASSERT_TRUE(client.WaitLine("day 1  .*")) << client.Transcript();
  // The host waits in the client's turn; then it vanishes without a goodbye, and every try to
  // reach it again is refused at once.
  FProxy->HoldFromClient();
  const TClock::time_point lost = TClock::now();
  FProxy.reset();
  host.Kill();
  const int code = client.Finish(120s);
  const auto took = TClock::now() - lost;
  EXPECT_EQ(code, 1) << client.Transcript();
  EXPECT_EQ(LinesHolding(log, "Reconnect: Reconnect"), 30u) << "tries in the client's log";
  // The first try at once, then one a second.
  EXPECT_GE(took, 29s);
  EXPECT_EQ(client.Matching("lost the host: connecting again").size(), 1u) << client.Transcript();
  EXPECT_NE(client.Errors().find("the host was lost and 30 tries in "), std::string::npos) << client.Transcript();
}

// Ferrocove of two players ends as day 13 begins, both players beaten; the host's goodbye never
// comes, its link ends in its place. Past the game's end the client tries no reconnection, and
// ends by itself as on the goodbye: with the host's game and a line that says the host was lost.
TEST_F(NetPlayTest, AClientThatLosesItsHostAfterTheGamesEndEndsByItselfWithTheHostsGame) {
  FPlayers = 2;
  TSimProcess& host = StartHost(20);
  TSimProcess& client = JoinThroughProxy(1);
  FProxy->CutAtTheHostsGoodbye();
  EXPECT_EQ(host.Finish(), 0) << host.Transcript();
  // The host has gone: a client that waits for its goodbye waits for good.
  EXPECT_EQ(client.Finish(60s), 0) << client.Transcript();
  EXPECT_EQ(client.Matching("end: .*"), std::vector<std::string>{"end: lost the host after the game's end on day 13"})
      << client.Transcript();
  EXPECT_TRUE(client.Matching("lost the host: connecting again").empty()) << client.Transcript();
  EXPECT_EQ(client.Errors(), "");
  EXPECT_EQ(host.Matching("end: the game ended on day 13: .*").size(), 1u) << host.Transcript();
  ExpectTheHostsGame(host, {&client}, true, 12);
}

TEST_F(NetPlayTest, AClientThatLeavesInItsOwnTurnEndsItAndTheOthersPlayOn) {
  TSimProcess& host = StartHost(10);
  TSimProcess& staying = Join(1);
  TSimProcess& leaving = Join(2, 0, {"--leave-on", "3"});
  ExpectAllFinish();
  EXPECT_TRUE(leaving.WaitLine("end: left the game in the own turn of day 3")) << leaving.Transcript();
  EXPECT_TRUE(DigestOf(leaving).empty());
  // The one who stays reads that he left, as the host does.
  for (TSimProcess* process : {FHost.get(), &staying})
    EXPECT_EQ(process->Matching("notice: .+ \\(.+\\) has left the game\\.").size(), 1u) << process->Transcript();
  // The turn left open ended and the others went on to the last day: the computer plays the
  // fraction left behind on the host, and the other client follows it.
  ExpectTheHostsGame(host, {&staying});
}

TEST_F(NetPlayTest, AClientThatEndsItsTurnAndLeavesAtOnceHasThatEndAppliedEverywhereAndTheOthersPlayOn) {
  const fs::path times = FTemp.Path() / "times";
  fs::create_directories(times);
  const auto timed = [&](const std::string& AName) {
    return std::vector<std::string>{"--event-times", (times / AName).string()};
  };
  TSimProcess& host = StartHost(10, 7, timed("host"));
  TSimProcess& staying = Join(1, 0, timed("staying"));
  std::vector<std::string> leaves = timed("leaving");
  leaves.insert(leaves.end(), {"--end-and-leave-on", "3"});
  TSimProcess& leaving = Join(2, 0, leaves);
  ExpectAllFinish();
  EXPECT_TRUE(leaving.WaitLine("end: ended the own turn of day 3 and left the game")) << leaving.Transcript();
  EXPECT_TRUE(DigestOf(leaving).empty());
  for (TSimProcess* process : {FHost.get(), &staying})
    EXPECT_EQ(process->Matching("notice: .+ \\(.+\\) has left the game\\.").size(), 1u) << process->Transcript();
  // An end of turn a day, the third one's too, sent before the goodbye and applied by those
  // who stayed.
  std::vector<std::string> sent;
  std::map<std::string, std::vector<std::string>> applied;
  for (const std::string& line : EventTimes(times / "leaving"))
    if (line.starts_with("sent ")) sent.push_back(line.substr(5));
  for (const char* name : {"host", "staying"}) {
    for (const std::string& line : EventTimes(times / name))
      if (line.starts_with("applied ")) applied[name].push_back(line.substr(8));
    std::sort(applied[name].begin(), applied[name].end());
  }
  EXPECT_EQ(sent.size(), 3u);
  for (const std::string& id : sent)
    for (const char* name : {"host", "staying"})
      EXPECT_TRUE(std::binary_search(applied[name].begin(), applied[name].end(), id)) << name << " " << id;
  ExpectTheHostsGame(host, {&staying});
}

// The third fraction's player leaves on day 5 and the computer, playing his fraction, beats
// both who stayed by day 10. The game ends once those who stayed are beaten, by their defeat, on
// every machine alike, as it does when that fraction is the computer's from the start (then on
// day 13), not at the last day (20).
TEST_F(NetPlayTest, OnceThoseWhoStayedAreBeatenByALeaversFractionTheGameEndsAlikeEverywhere) {
  const std::string defeat = "end: the game ended on day [0-9]+: defeat for wardens by the zones held";
  {
    SCOPED_TRACE("the fraction is the computer's from the start");
    FPlayers = 2;
    TSimProcess& host = StartHost(20);
    TSimProcess& staying = Join(1);
    ExpectAllFinish();
    EXPECT_TRUE(host.WaitLine(defeat)) << host.Transcript();
    ExpectTheHostsGame(host, {&staying}, true, 12);
  }
  SCOPED_TRACE("its player leaves on day 5");
  FClients.clear();
  FPlayers = 3;
  TSimProcess& host = StartHost(20);
  TSimProcess& staying = Join(1);
  TSimProcess& leaving = Join(2, 0, {"--leave-on", "5"});
  ExpectAllFinish();
  EXPECT_TRUE(leaving.WaitLine("end: left the game in the own turn of day 5")) << leaving.Transcript();
  EXPECT_TRUE(host.WaitLine(defeat)) << host.Transcript();
  ExpectTheHostsGame(host, {&staying}, true, 10);
}

// The same game on a ferrocove whose players are not defeated by losing their zones: once both
// who stayed are beaten (day 10), no slot may play, and the host opens each later day with an
// end of turn of nobody's. The client that stayed takes each, so every machine plays the days
// to the last alike.
TEST_F(NetPlayTest, DaysNobodyMayPlayOpenAlikeEverywhereWithTheHostsEndOfTurnWithoutCreator) {
  ChangeFerrocoveSetting("End-Standart-Lose=True", "End-Standart-Lose=False");
  TSimProcess& host = StartHost(20);
  TSimProcess& staying = Join(1);
  TSimProcess& leaving = Join(2, 0, {"--leave-on", "5"});
  ExpectAllFinish();
  EXPECT_TRUE(leaving.WaitLine("end: left the game in the own turn of day 5")) << leaving.Transcript();
  EXPECT_TRUE(host.Matching("end: the game ended.*").empty()) << host.Transcript();
  ExpectTheHostsGame(host, {&staying}, true, 20);
}

TEST_F(NetPlayTest, ABannedClientCannotComeBackWhileTheOthersPlayOn) {
  TSimProcess& host = StartHost(10, 7, {"--ban-on", "1:2"});
  // Until released, the staying client gets nothing from the host, so the game waits in its
  // first turn while the banned peer tries again.
  TCutProxy gate(FHostPort);
  // The banned client reaches the host from an address of its own: a ban holds an address.
  TCutProxy own(FHostPort, "127.0.0.2");
  TSimProcess& staying = Join(1, gate.Port());
  gate.HoldFromHost();
  TSimProcess& banned = Join(2, own.Port());
  EXPECT_EQ(banned.Finish(), 1) << banned.Transcript();
  EXPECT_NE(banned.Errors().find("The host has banned you."), std::string::npos) << banned.Transcript();
  {
    TSimProcess again({"--data", Data(), "--join", "127.0.0.1:" + std::to_string(own.Port()), "--fraction", "2",
                       "--user-dir", UserDir("again")});
    EXPECT_EQ(again.Finish(), 1) << again.Transcript();
    // The host's refusal reads as the ban did, in the client's language.
    EXPECT_NE(again.Errors().find("The host has banned you."), std::string::npos) << again.Transcript();
    EXPECT_EQ(again.Errors().find("Вас"), std::string::npos) << again.Transcript();
  }
  gate.Release();
  EXPECT_EQ(host.Finish(), 0) << host.Transcript();
  EXPECT_EQ(staying.Finish(), 0) << staying.Transcript();
  EXPECT_TRUE(host.WaitLine("banned player 2 as day 1 begins")) << host.Transcript();
  // The computer played the banned player's fraction to the last day.
  ExpectTheHostsGame(host, {&staying});
}

TEST_F(NetPlayTest, AClientVotedOutCannotComeBackAndTheComputerPlaysHisFractionAlikeEverywhere) {
  // The host also saves at the end of day 8: the save holds the history of days 7 and 8.
  TSimProcess& host = StartHost(10, 7, {"--kick-on", "2:1", "--save-at", "8"});
  TCutProxy kickedLink(FHostPort);
  TCutProxy voterLink(FHostPort);
  TSimProcess& kicked = Join(1, kickedLink.Port());
  TSimProcess& voter = Join(2, voterLink.Port(), {"--vote-kick"});
  // From day 2 on the game waits in a turn of the player to remove: its end of turn stays in
  // the proxy, while the vote reaches it.
  ASSERT_TRUE(kicked.WaitLine("day 1  .*")) << kicked.Transcript();
  kickedLink.HoldFromClient();
  ASSERT_TRUE(host.WaitLine("asked to remove player 1")) << host.Transcript();
  ASSERT_TRUE(voter.WaitLine("voted to remove player 1")) << voter.Transcript();
  // Once it has voted, the voter gets nothing more, so the game waits in its turn after the
  // removal while the removed player tries again.
  voterLink.HoldFromHost();
  ASSERT_TRUE(host.WaitLine("removed player 1")) << host.Transcript();
  EXPECT_EQ(kicked.Finish(), 1) << kicked.Transcript();
  // The removal's own text ("[Other].Exception_23") says why the game was closed.
  EXPECT_NE(kicked.Errors().find("refused: You were voted out of the game."), std::string::npos) << kicked.Transcript();
  {
    TSimProcess again({"--data", Data(), "--join", "127.0.0.1:" + std::to_string(FHostPort), "--fraction", "1",
                       "--user-dir", UserDir("again")});
    EXPECT_EQ(again.Finish(), 1) << again.Transcript();
    EXPECT_NE(again.Errors().find("The game has already begun: nobody new can join it."), std::string::npos)
        << again.Transcript();
    EXPECT_EQ(again.Errors().find("Игра"), std::string::npos) << again.Transcript();
  }
  voterLink.Release();
  EXPECT_EQ(host.Finish(), 0) << host.Transcript();
  EXPECT_EQ(voter.Finish(), 0) << voter.Transcript();
  // The removed player's turn ended and the computer played its fraction to the last day, on
  // every machine alike.
  ExpectTheHostsGame(host, {&voter});
  // The computer sold and bought for the Drifters as for any fraction of its own (for a player's
  // fraction, without a contact of a trader, both would be refused).
  const std::vector<std::string> saved = host.Matching("saved: .*");
  ASSERT_EQ(saved.size(), 1u) << host.Transcript();
  const std::vector<std::string> trades = SavedTrades(saved.front().substr(7), "drifters");
  const auto made = [&trades](const char* AKind) {
    return std::any_of(trades.begin(), trades.end(),
                       [AKind](const std::string& ATrade) { return ATrade.find(AKind) != std::string::npos; });
  };
  EXPECT_TRUE(made(" buy ") && made(" sell ")) << testing::PrintToString(trades);
}

}  // namespace
