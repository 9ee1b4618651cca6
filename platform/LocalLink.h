#pragma once
// The hand-over of a connection link to a program that already runs: a Unix domain socket in
// a folder only the user can enter (mode 0700), the socket itself mode 0600, and every peer's
// user checked on both ends, so no other user of the machine can hand a link over or receive
// one. The text that arrives is outside input: it is bounded, must be UTF-8 without control
// characters, and is only handed on for decoding; anything else is refused.
//
// A sender writes the link, ends its half of the connection and reads one byte back: '1' taken,
// '0' refused.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The longest link taken.
constexpr std::size_t kMaxLocalLinkBytes = 4096;

// The socket for the user folder AUserFolder (one running program per user folder): in
// $XDG_RUNTIME_DIR when that is the user's own private folder, else in "/tmp/tessvar-<uid>",
// made private when missing. Empty when neither folder is safe to use.
std::string LocalLinkPath(std::string_view AUserFolder);

// A text a sender may hand over: not empty, at most kMaxLocalLinkBytes, UTF-8, no control
// character.
bool IsAcceptableLocalLink(std::string_view AText);

class TLocalLinkServer {
public:
  // Runs on the server's thread for each link taken.
  using TReceived = std::function<void(std::string ALink)>;

  // Listens at APath (a path of LocalLinkPath). Null when a program listens there already, or
  // the socket cannot be made (the reason is in AError).
  static std::unique_ptr<TLocalLinkServer> Listen(const std::string& APath, TReceived AOnLink, std::string& AError);
  // Stops the thread and removes the socket.
  ~TLocalLinkServer();
  TLocalLinkServer(const TLocalLinkServer&) = delete;
  TLocalLinkServer& operator=(const TLocalLinkServer&) = delete;

  const std::string& Path() const { return FPath; }

private:
  class TImpl;
  explicit TLocalLinkServer(std::unique_ptr<TImpl> AImpl, std::string APath);

  std::unique_ptr<TImpl> FImpl;
  std::string FPath;
};

// How a hand-over ended.
enum class TLinkHandOver : unsigned char {
  lhNoProgram,  // nobody listens at the path
  lhTaken,      // the running program took the link
  lhRefused     // it answered, but refused the text
};

// Hands ALink to the program listening at APath, waiting at most a few seconds for its answer.
TLinkHandOver SendLocalLink(const std::string& APath, std::string_view ALink);
