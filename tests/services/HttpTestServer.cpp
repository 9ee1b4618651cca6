/*
 * Provides real servers on the loopback interface for the HTTP tests: a plain one on a thread of
 * its own and a TLS one run as an openssl child process. The plain server handles one connection
 * at a time: it reads to the end of the headers, records the request and sends what the handler
 * returns. Its stop pipe is polled beside the sockets, so the destructor can end the thread while
 * it waits for input. The TLS server works from files, a key and a certificate written to a
 * temporary directory.
 */
#include "tests/services/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

// Returns a listening socket and stores its port in APort, or returns -1 and leaves APort alone.
// Port 0 lets the system choose a free port, which getsockname then reads back.
int ListenLoopback(int& APort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  APort = ntohs(addr.sin_port);
  return fd;
}

// Returns the child's process id, or -1 if it could not be started. The child's output is
// discarded, and ADirectory changes the working directory of the child alone.
int Spawn(const std::vector<std::string>& AArgs, const std::string& ADirectory = {}) {
  std::vector<char*> argv;
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!ADirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, ADirectory.c_str());
  pid_t pid = -1;
  const int rc = SpawnChild(pid, argv.data(), environ, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

THttpTestServer::THttpTestServer(THandler AHandler) : FHandler(std::move(AHandler)) {
  FListen = ListenLoopback(FPort);
  if (FListen < 0 || pipe2(FStopPipe, O_CLOEXEC) != 0) throw std::runtime_error("test server cannot listen");
  // Started last, because Loop polls both the socket and the pipe from its first step.
  FThread = std::thread([this] { Loop(); });
}

THttpTestServer::~THttpTestServer() {
  // One byte is enough: nobody reads it, so the pipe stays readable and later polls in Loop and
  // Serve see the stop too. The descriptors are closed only after the join, as the thread still
  // uses them until then.
  const char stop = 1;
  (void)!write(FStopPipe[1], &stop, 1);
  FThread.join();
  close(FListen);
  close(FStopPipe[0]);
  close(FStopPipe[1]);
}

std::string THttpTestServer::Url(const std::string& APath) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + APath;
}

std::vector<std::string> THttpTestServer::Requests() const {
  std::lock_guard lock(FLock);
  return FRequests;
}

std::string THttpTestServer::Response(int AStatus, const std::string& AContentType, const std::string& ABody,
                                      const std::string& AExtraHeaders) {
  std::string text = "HTTP/1.1 " + std::to_string(AStatus) + " Status\r\n";
  if (!AContentType.empty()) text += "Content-Type: " + AContentType + "\r\n";
  // The length counts the bytes of the body. AExtraHeaders goes between two header lines, so it
  // must bring its own line ends.
  text += "Content-Length: " + std::to_string(ABody.size()) + "\r\n" + AExtraHeaders + "Connection: close\r\n\r\n";
  return text + ABody;
}

void THttpTestServer::Loop() {
  // Bounded: a test that forgets its server still ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{FListen, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
    // The limit of 200 ms lets the deadline be checked even when nobody connects.
    if (poll(fds, 2, 200) <= 0) continue;
    if (fds[1].revents) return;
    const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Serve(client);
    close(client);
  }
}

void THttpTestServer::Serve(int ASocket) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{ASocket, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
    // Silence for five seconds or a stop drops the connection, and the request is not recorded.
    if (poll(fds, 2, 5000) <= 0 || fds[1].revents) return;
    const ssize_t n = recv(ASocket, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard lock(FLock);
    // Recorded before the handler runs, so a test already finds the request while its answer is
    // being held back.
    FRequests.push_back(request);
  }
  const std::string answer = FHandler(request);
  if (answer.empty()) {
    // An empty answer means stalling: the connection stays open until the destructor writes to the
    // pipe, or for 30 seconds at most.
    pollfd stop = {FStopPipe[0], POLLIN, 0};
    poll(&stop, 1, 30000);
    return;
  }
  std::size_t sent = 0;
  while (sent < answer.size()) {
    // One call may send only a part. MSG_NOSIGNAL turns a client that hung up early into an error
    // return, where SIGPIPE would by default end the test process.
    const ssize_t n = send(ASocket, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  shutdown(ASocket, SHUT_WR);
}

TTlsTestServer::TTlsTestServer(const std::vector<std::pair<std::string, std::string>>& AFiles) {
  const std::string key = FDir / "key.pem";
  const std::string cert = FDir / "cert.pem";
  for (const auto& [name, content] : AFiles) FDir.WriteFile("www/" + name, content);
  // Makes sure the directory exists even when AFiles is empty, since the server is started in it.
  FDir.WriteFile("www/.keep", "");
  const int gen = Spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=localhost", "-days", "1"});
  int status = 0;
  if (gen <= 0 || waitpid(gen, &status, 0) != gen || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
  FPort = UnusedLoopbackPort();
  FPid = Spawn({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(FPort), "-cert", cert, "-key", key,
                "-HTTP", "-naccept", "1", "-quiet"},
               FDir / "www");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The probe itself would use up the one connection: wait for the port to listen instead.
  while (std::chrono::steady_clock::now() < deadline) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(FPort));
    // Binding fails once openssl holds the port, so failure is the sign that the server is there.
    // If it succeeds, the probe is closed at once to leave the port to the child.
    const bool inUse = bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0;
    close(probe);
    if (inUse) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TTlsTestServer::~TTlsTestServer() {
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    // Collects the ended child so that it does not remain as a zombie.
    waitpid(FPid, nullptr, 0);
  }
}

// Lets the system pick a port and releases it again, so the caller can expect a refused connection
// there or pass the number to another process.
int UnusedLoopbackPort() {
  int port = 0;
  const int fd = ListenLoopback(port);
  close(fd);
  return port;
}
