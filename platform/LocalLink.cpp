#include "platform/LocalLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "core/StrUtils.h"

namespace locallink {

// How long one exchange may take on either end.
constexpr int kExchangeMs = 3000;

// A descriptor closed with its owner.
class TFd {
public:
  TFd() = default;
  explicit TFd(int AFd) : FFd(AFd) {}
  ~TFd() { Reset(); }
  TFd(TFd&& AOther) noexcept : FFd(std::exchange(AOther.FFd, -1)) {}
  TFd& operator=(TFd&& AOther) noexcept {
    if (this != &AOther) {
      Reset();
      FFd = std::exchange(AOther.FFd, -1);
    }
    return *this;
  }
  int Get() const { return FFd; }
  void Reset() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }

private:
  int FFd = -1;
};

// The folder is ours alone: a real folder (no link), owned by us, nobody else may enter.
bool PrivateFolder(const std::string& APath) {
  struct stat info {};
  return ::lstat(APath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

bool FillAddress(const std::string& APath, sockaddr_un& AAddress) {
  std::memset(&AAddress, 0, sizeof(AAddress));
  AAddress.sun_family = AF_UNIX;
  if (APath.empty() || APath.size() >= sizeof(AAddress.sun_path)) return false;
  std::memcpy(AAddress.sun_path, APath.data(), APath.size());
  return true;
}

// The user on the other end of AFd is this process's user.
bool SameUser(int AFd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(AFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Waits until AFd is ready for AEvents or the time runs out.
bool WaitFor(int AFd, short AEvents, int AMs) {
  pollfd entry{AFd, AEvents, 0};
  int result;
  do {
    result = ::poll(&entry, 1, AMs);
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

// Connects to the socket at APath; an invalid descriptor when nobody listens there.
TFd ConnectTo(const std::string& APath) {
  sockaddr_un address{};
  if (!FillAddress(APath, address)) return {};
  TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) return {};
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return {};
  return fd;
}

// Reads what the sender writes up to its end; false past kMaxLocalLinkBytes or too slow.
bool ReadLink(int AFd, std::string& AText) {
  std::array<char, 512> buffer{};
  for (;;) {
    if (!WaitFor(AFd, POLLIN, kExchangeMs)) return false;
    const ssize_t got = ::recv(AFd, buffer.data(), buffer.size(), 0);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (AText.size() + static_cast<std::size_t>(got) > kMaxLocalLinkBytes) return false;
    AText.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace locallink

std::string LocalLinkPath(std::string_view AUserFolder) {
  // One program per user folder: the folder's name decides the socket's.
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : AUserFolder) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char name[40];
  std::snprintf(name, sizeof(name), "/tessvar-link-%016llx", static_cast<unsigned long long>(hash));
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    const std::string folder = runtime;
    if (locallink::PrivateFolder(folder)) return folder + name;
  }
  const std::string folder = "/tmp/tessvar-" + std::to_string(::geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // A folder someone else made for us, or opened to others, is not used.
  return locallink::PrivateFolder(folder) ? folder + name : std::string();
}

bool IsAcceptableLocalLink(std::string_view AText) {
  if (AText.empty() || AText.size() > kMaxLocalLinkBytes || !IsValidUTF8(AText)) return false;
  for (std::size_t pos = 0; pos < AText.size();) {
    const char32_t code = DecodeUTF8(AText, pos);
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
  }
  return true;
}

class TLocalLinkServer::TImpl {
public:
  TImpl(locallink::TFd AListener, locallink::TFd AWakeRead, locallink::TFd AWakeWrite, TReceived AOnLink)
      : FListener(std::move(AListener)),
        FWakeRead(std::move(AWakeRead)),
        FWakeWrite(std::move(AWakeWrite)),
        FOnLink(std::move(AOnLink)),
        FThread([this] { Run(); }) {}
  ~TImpl() {
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWakeWrite.Get(), &stop, 1);
    FThread.join();
  }

private:
  void Run() {
    for (;;) {
      std::array<pollfd, 2> entries{{{FListener.Get(), POLLIN, 0}, {FWakeRead.Get(), POLLIN, 0}}};
      if (::poll(entries.data(), entries.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents != 0) return;
      if ((entries[0].revents & POLLIN) == 0) continue;
      locallink::TFd client(::accept4(FListener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client.Get() >= 0) Serve(client.Get());
    }
  }

  // One sender: another user is closed on at once; a text that is not a link is refused.
  void Serve(int AClient) {
    if (!locallink::SameUser(AClient)) return;
    std::string text;
    const bool taken = locallink::ReadLink(AClient, text) && IsAcceptableLocalLink(text);
    const char answer = taken ? '1' : '0';
    [[maybe_unused]] const ssize_t written = ::send(AClient, &answer, 1, MSG_NOSIGNAL);
    if (taken) FOnLink(std::move(text));
  }

  locallink::TFd FListener;
  locallink::TFd FWakeRead;
  locallink::TFd FWakeWrite;
  TReceived FOnLink;
  std::thread FThread;
};

TLocalLinkServer::TLocalLinkServer(std::unique_ptr<TImpl> AImpl, std::string APath)
    : FImpl(std::move(AImpl)), FPath(std::move(APath)) {}

TLocalLinkServer::~TLocalLinkServer() {
  FImpl.reset();
  ::unlink(FPath.c_str());
}

std::unique_ptr<TLocalLinkServer> TLocalLinkServer::Listen(const std::string& APath, TReceived AOnLink,
                                                           std::string& AError) {
  sockaddr_un address{};
  if (!locallink::FillAddress(APath, address)) {
    AError = "no path for the link socket";
    return nullptr;
  }
  // A socket nobody answers on is left from a program that ended: it is replaced.
  if (locallink::ConnectTo(APath).Get() >= 0) {
    AError = "another program listens at " + APath;
    return nullptr;
  }
  ::unlink(APath.c_str());
  locallink::TFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.Get() < 0) {
    AError = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  // The folder lets nobody else in; the socket is the user's alone as well.
  if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    AError = std::string("bind ") + APath + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::chmod(APath.c_str(), 0600) != 0 || ::listen(listener.Get(), 4) != 0) {
    AError = std::string("listen ") + APath + ": " + std::strerror(errno);
    ::unlink(APath.c_str());
    return nullptr;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    AError = std::string("pipe: ") + std::strerror(errno);
    ::unlink(APath.c_str());
    return nullptr;
  }
  auto impl = std::make_unique<TImpl>(std::move(listener), locallink::TFd(wake[0]), locallink::TFd(wake[1]),
                                      std::move(AOnLink));
  return std::unique_ptr<TLocalLinkServer>(new TLocalLinkServer(std::move(impl), APath));
}

TLinkHandOver SendLocalLink(const std::string& APath, std::string_view ALink) {
  locallink::TFd fd = locallink::ConnectTo(APath);
  if (fd.Get() < 0) return TLinkHandOver::lhNoProgram;
  // A listener of another user gets nothing.
  if (!locallink::SameUser(fd.Get())) return TLinkHandOver::lhNoProgram;
  std::size_t sent = 0;
  while (sent < ALink.size()) {
    if (!locallink::WaitFor(fd.Get(), POLLOUT, locallink::kExchangeMs)) return TLinkHandOver::lhRefused;
    const ssize_t put = ::send(fd.Get(), ALink.data() + sent, ALink.size() - sent, MSG_NOSIGNAL);
    if (put < 0) {
      if (errno == EINTR) continue;
      return TLinkHandOver::lhRefused;
    }
    sent += static_cast<std::size_t>(put);
  }
  ::shutdown(fd.Get(), SHUT_WR);
  char answer = 0;
  if (!locallink::WaitFor(fd.Get(), POLLIN, locallink::kExchangeMs) || ::recv(fd.Get(), &answer, 1, 0) != 1)
    return TLinkHandOver::lhRefused;
  return answer == '1' ? TLinkHandOver::lhTaken : TLinkHandOver::lhRefused;
}
