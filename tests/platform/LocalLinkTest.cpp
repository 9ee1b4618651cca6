// The hand-over of a link to a running program: what a sender may hand over, the round trip,
// one listener per path, a socket left by a program that ended, and the private folders only.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/LocalLink.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The links a server took, as its thread hands them over.
class TTakenLinks {
public:
  // The returned function keeps a pointer to this object, so the object must outlive the server
  // that calls it. The server calls it from its own thread, hence the lock.
  TLocalLinkServer::TReceived Receiver() {
    return [this](std::string ALink) {
      std::lock_guard lock(FLock);
      FLinks.push_back(std::move(ALink));
      FChanged.notify_all();
    };
  }
  // Returns a copy made under the lock, so the caller can compare it while more links arrive.
  std::vector<std::string> Links() {
    std::lock_guard lock(FLock);
    return FLinks;
  }
  // Waits until ACount links came; bounded against a hang.
  bool WaitFor(std::size_t ACount) {
    std::unique_lock lock(FLock);
    // The condition is tested before the first wait, so links that came earlier count. More than
    // ACount also passes; false means the 30 seconds ran out.
    return FChanged.wait_for(lock, std::chrono::seconds(30), [&] { return FLinks.size() >= ACount; });
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::string> FLinks;
};

TEST(LocalLinkText, OnlyShortUtf8WithoutControlCharactersIsTaken) {
  const struct {
    std::string Text;
    bool Taken;
  } rows[] = {
      {"qor://connect/AQIA", true},
      {"qor://connect/Привет", true},
      {"", false},
      {"qor://connect/\nAQIA", false},
      {"qor://connect/\x7f", false},
      {"qor://connect/\xc2\x85", false},  // a C1 control character
      {"qor://connect/\xff\xfe", false},  // not UTF-8
      {std::string(kMaxLocalLinkBytes, 'a'), true},
      {std::string(kMaxLocalLinkBytes + 1, 'a'), false},
  };
  // The limit counts bytes, not characters, and is itself still allowed. The message is cut to 40
  // bytes because the last two rows are very long.
  for (const auto& row : rows) EXPECT_EQ(IsAcceptableLocalLink(row.Text), row.Taken) << row.Text.substr(0, 40);
}

// The fixture outlives the servers, which are locals of the tests, so FTaken is still there
// whenever a server's thread calls its receiver.
class LocalLinkTest : public testing::Test {
protected:
  std::string SocketPath() const { return (FFolder.Path() / "link").string(); }
  TTempDir FFolder;
  TTakenLinks FTaken;
};

TEST_F(LocalLinkTest, ALinkHandedOverReachesTheListenerAndARefusedOneDoesNot) {
  std::string error;
  auto server = TLocalLinkServer::Listen(SocketPath(), FTaken.Receiver(), error);
  ASSERT_NE(server, nullptr) << error;
  // The word struct is needed because a function has the name stat as well.
  struct stat info {};
  ASSERT_EQ(::stat(SocketPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the socket is the user's alone";

  EXPECT_EQ(SendLocalLink(SocketPath(), "qor://connect/AQIA"), TLinkHandOver::lhTaken);
  EXPECT_EQ(SendLocalLink(SocketPath(), "qor://connect/\r\nX"), TLinkHandOver::lhRefused);
  EXPECT_EQ(SendLocalLink(SocketPath(), std::string(kMaxLocalLinkBytes + 10, 'b')), TLinkHandOver::lhRefused);
  EXPECT_EQ(SendLocalLink(SocketPath(), "second"), TLinkHandOver::lhTaken);
  // Links arrive on the server's thread, so the test waits before it compares. The exact list then
  // shows that the refused links never reached the receiver and did not stop the later one.
  ASSERT_TRUE(FTaken.WaitFor(2));
  EXPECT_EQ(FTaken.Links(), (std::vector<std::string>{"qor://connect/AQIA", "second"}));

  server.reset();
  EXPECT_FALSE(fs::exists(SocketPath())) << "the socket goes with its listener";
  EXPECT_EQ(SendLocalLink(SocketPath(), "late"), TLinkHandOver::lhNoProgram);
}

TEST_F(LocalLinkTest, OneListenerPerPathAndALeftoverSocketIsReplaced) {
  std::string error;
  auto first = TLocalLinkServer::Listen(SocketPath(), FTaken.Receiver(), error);
  ASSERT_NE(first, nullptr) << error;
  TTakenLinks other;
  // The second attempt gives null and puts the reason in the error text. It must leave the first
  // listener's socket in place, which the next hand-over proves.
  EXPECT_EQ(TLocalLinkServer::Listen(SocketPath(), other.Receiver(), error), nullptr);
  EXPECT_NE(error.find("another program"), std::string::npos) << error;
  EXPECT_EQ(SendLocalLink(SocketPath(), "still the first"), TLinkHandOver::lhTaken);
  ASSERT_TRUE(FTaken.WaitFor(1));
  // The socket file has to be gone before the bind below, which fails on a path that exists.
  first.reset();

  // A program that ended without removing its socket leaves one nobody answers on.
  const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", SocketPath().c_str());
  // Binding creates the file, but listen is not called, and closing the descriptor does not remove
  // the file. That leaves a path which exists and refuses connections.
  ASSERT_EQ(::bind(leftover, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(leftover);
  ASSERT_TRUE(fs::exists(SocketPath()));
  EXPECT_EQ(SendLocalLink(SocketPath(), "nobody"), TLinkHandOver::lhNoProgram);
  // The existing file does not count as a running program, since nobody answers on it; Listen
  // takes the path over.
  auto next = TLocalLinkServer::Listen(SocketPath(), other.Receiver(), error);
  ASSERT_NE(next, nullptr) << error;
  EXPECT_EQ(SendLocalLink(SocketPath(), "to the next"), TLinkHandOver::lhTaken);
  ASSERT_TRUE(other.WaitFor(1));
  EXPECT_EQ(other.Links(), std::vector<std::string>{"to the next"});
}

TEST_F(LocalLinkTest, ThePathLiesInAPrivateFolderAndDependsOnTheUserFolder) {
  {
    TScopedEnv runtime("XDG_RUNTIME_DIR", FFolder.Path().string());
    // Mode 0700 shuts out group and others, which is the condition for using the runtime folder.
    ASSERT_EQ(::chmod(FFolder.Path().c_str(), 0700), 0);
    const std::string path = LocalLinkPath("/home/a/Documents/Tessvar/");
    EXPECT_EQ(fs::path(path).parent_path(), FFolder.Path());
    EXPECT_NE(path, LocalLinkPath("/home/a/Documents/Other/")) << "one program per user folder";
    // Sender and listener work out the path separately, so the same user folder must always give
    // the same result.
    EXPECT_EQ(path, LocalLinkPath("/home/a/Documents/Tessvar/"));
  }
  {
    // A runtime folder others may enter is not used: the private one under /tmp is.
    TScopedEnv runtime("XDG_RUNTIME_DIR", FFolder.Path().string());
    ASSERT_EQ(::chmod(FFolder.Path().c_str(), 0755), 0);
    const std::string path = LocalLinkPath("/home/a/Documents/Tessvar/");
    ASSERT_FALSE(path.empty());
    const fs::path folder = fs::path(path).parent_path();
    // The effective user id in the name gives every user a folder of their own under the shared
    // /tmp.
    EXPECT_EQ(folder, fs::path("/tmp/tessvar-" + std::to_string(::geteuid())));
    struct stat info {};
    // Unlike stat, lstat does not follow a symbolic link, so a link under this name would fail the
    // directory check.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 077 picks the bits of group and others, and none of them may be set.
    EXPECT_EQ(info.st_mode & 077, 0u);
    ASSERT_EQ(::chmod(FFolder.Path().c_str(), 0700), 0);
  }
}

}  // namespace
