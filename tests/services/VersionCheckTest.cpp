/*
 * Checks the test for another published version, first on plain texts and then along the whole way
 * from an HTTP answer to a notice. CheckActualVersion fetches each scripted answer in a background
 * task, and its notices are expected on the main thread, where they are collected and compared.
 * The log is read at the end for the error that no caller sees.
 */
#include "services/VersionCheck.h"

#include "services/DebugUtils.h"
#include "services/HTTPClient.h"
#include "services/OSUtils.h"
#include "core/Threads.h"
#include "tests/services/HttpTestServer.h"

namespace {

TEST(VersionCheckTest, OnlyAnotherNonEmptyTextCounts) {
  struct TCase {
    const char* Published;
    bool Other;
  };
  const TCase cases[] = {{"", false}, {" \r\n", false}, {"1.0.0.7", false}, {"1.0.0.7\r\n", false},
                         {"1.0.0.8", true}, {"1.0.0.6\n", true}};
  for (const TCase& c : cases) EXPECT_EQ(IsOtherVersionPublished(c.Published, "1.0.0.7"), c.Other) << c.Published;
}

TEST(VersionCheckTest, NoticeIsQueuedForAnotherVersionOnly) {
  HTTPClientInitialize();
  TTempDir dir;
  SetLogger(std::make_shared<TLogger>(dir / "log.txt", 1 << 20));
  struct TCase {
    std::string Answer;
    std::vector<std::string> Notices;
  };
  const std::string current = GetCurrentExeVersionString();
  const TCase cases[] = {
      {THttpTestServer::Response(200, "text/plain", "99.0.0.1\r\n"), {"99.0.0.1"}},
      {THttpTestServer::Response(200, "text/plain", current + "\n"), {}},
      {THttpTestServer::Response(404, "text/plain", "99.0.0.1"), {}},  // the error is swallowed
      {"garbage that is no HTTP", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    THttpTestServer server([&](const std::string&) { return c.Answer; });
    std::vector<std::string> notices;
    auto task = TTask::Run([&](TTask&) {
      CheckActualVersion(server.Url("/version.txt"), [&](const std::string& APublished) {
                           EXPECT_TRUE(TThread::IsMainThread());
                           notices.push_back(APublished);
                         });
    });
    // The task holds server and notices by reference, and both end with this pass of the loop, so
    // it has to finish first.
    ASSERT_TRUE(task->Wait(5000));
    EXPECT_EQ(task->Error(), nullptr);
    // Runs what is still queued for this thread; without it the comparison could come before the
    // notice.
    TThread::CheckSynchronize();  // the wait may have run it already
    EXPECT_EQ(notices, c.Notices);
  }
  SetLogger(nullptr);
  HTTPClientFinalize();
  // Swallowed, but not lost.
  EXPECT_NE(dir.ReadFile("log.txt").find("TForm_MainMenu.CheckActualVersion: Wrong status: 404"), std::string::npos);
}

}  // namespace
