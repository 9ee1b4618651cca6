/*
 * Tests the HTTP client from the parsing of an address to the decoded text, including errors,
 * time-outs, shut-down, a proxy, redirects and TLS. Tests that send something talk to a real
 * server on the loopback interface, so the real transport takes part. Send takes a request, a
 * response object that receives the body and a parsed TURL, while the static Get wraps these steps
 * and raises on a 404. The fixture pairs HTTPClientInitialize with HTTPClientFinalize around the
 * tests that need the transport; parsing and formatting are tested without it.
 */
#include "services/HTTPClient.h"

#include <chrono>

#include "platform/HttpTransport.h"
#include "core/Streams.h"
#include "core/Threads.h"
#include "tests/services/HttpTestServer.h"

namespace {

using namespace std::chrono_literals;

class HTTPClientTest : public testing::Test {
protected:
  void SetUp() override { HTTPClientInitialize(); }
  void TearDown() override { HTTPClientFinalize(); }
};

// A client whose sessions trust one extra certificate and use short time-outs where asked.
class TTestClient : public THTTPClient {
public:
  // Read when the session is created, so it has to be set before InitSession.
  std::string CAFile;

protected:
  std::unique_ptr<IHttpSession> CreateSession(const THttpSessionOptions& AOptions, THttpTransportError& AError) override {
    // Works on a copy because the options arrive as const; apart from the certificate file they
    // stay as the client chose them.
    THttpSessionOptions options = AOptions;
    options.CAFile = CAFile;
    return CreateHttpSession(options, AError);
  }
};

THttpTestServer::THandler Answer(std::string AResponse) {
  // The lambda owns the response text, so it remains valid on the server's thread after the
  // argument is gone. The request is ignored: any path gets the same answer.
  return [response = std::move(AResponse)](const std::string&) { return response; };
}

// Sends one GET through AClient and returns the body whatever the status, so error pages can be
// examined too. AStatus may be null when the caller does not need the status.
std::string GetString(THTTPClient& AClient, const std::string& AURL, int* AStatus = nullptr) {
  TURL url;
  EXPECT_TRUE(url.From(AURL));
  THTTPGetRequest request;
  request.SetUseSSL(url.Scheme == "https");
  THTTPStringResponse response;
  AClient.Send(request, response, url);
  if (AStatus) *AStatus = response.HTTPStatus();
  return response.Result();
}

TEST(URLTest, ParsesSchemeServerPortAndAddress) {
  struct TCase {
    const char* Text;
    const char* DefaultPort;
    bool Result;
    const char *Scheme, *Server, *Port, *Address;
  };
  const TCase cases[] = {
      {"HTTPS://srv:8443/v.txt?a=1", "", true, "https", "srv", "8443", "/v.txt?a=1"},
      {"srv/v.txt", "", true, "", "srv", "80", "/v.txt"},
      {"https://srv", "", true, "https", "srv", "443", "/"},
      {"http://srv:81", "", true, "http", "srv", "81", "/"},
      {"  http://srv/x \t\r\n", "", true, "http", "srv", "80", "/x"},
      {"srv", "8080", true, "", "srv", "8080", "/"},
      {"", "", false, "", "", "", ""},
      {"   ", "", false, "", "", "", ""},
      {"http:///x", "", false, "http", "", "80", "/x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TURL url;
    EXPECT_EQ(url.From(c.Text, c.DefaultPort), c.Result);
    EXPECT_EQ(url.Scheme, c.Scheme);
    EXPECT_EQ(url.Server, c.Server);
    EXPECT_EQ(url.Port, c.Port);
    EXPECT_EQ(url.Address, c.Address);
  }
}

TEST(URLTest, PortIntKeepsLowSixteenBits) {
  // Only the low sixteen bits are kept: 70000 - 65536 = 4464. Text that is not a number gives 0.
  const std::pair<const char*, int> cases[] = {{"abc", 0}, {"70000", 4464}, {"8443", 8443}, {"", 0}};
  for (const auto& [text, port] : cases) {
    TURL url;
    url.Port = text;
    EXPECT_EQ(url.PortInt(), port) << text;
  }
}

TEST(HTTPErrorTest, FormatsTheTransportMessage) {
  RaiseHttpError({0, "ignored"});  // success raises nothing
  try {
    RaiseHttpError({7, "Couldn't connect to server. \r\n"}, " (retry)");
    FAIL() << "no error raised";
  } catch (const EHTTPCallbackError& e) {
    EXPECT_EQ(e.ErrorCode, 7u);
    // The full stop, space and line end that close the transport's message are removed before the
    // extra text is added, so "server" is followed directly by " (retry)".
    EXPECT_EQ(e.Message(), "System Error.  Code: 7.\r\nCouldn't connect to server (retry)");
  }
}

TEST(HTTPStringResponseTest, ResultBeforeEndResponseRaises) {
  THTTPStringResponse response;
  // WriteData only collects bytes. No Send is involved here, so nobody calls EndResponse, and the
  // first GetResult finds the bytes undecoded.
  response.WriteData("abc", 3);
  EXPECT_RAISES_MSG(response.GetResult(), EHTTPResultError, "EndResponse call missed!");
  EXPECT_EQ(response.GetResult(), "abc");  // the failed call decoded it
}

TEST_F(HTTPClientTest, GetReadsTextAndSendsTheFixedHeaders) {
  THttpTestServer server(Answer(THttpTestServer::Response(200, "text/plain; charset=utf-8", "1.2.3.4")));
  EXPECT_EQ(THTTPClient::Get(server.Url("/version.txt?x=1")), "1.2.3.4");
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  EXPECT_TRUE(request.starts_with("GET /version.txt?x=1 HTTP/1.1\r\n")) << request;
  for (const std::string& line : {std::string("Accept: */*"), std::string("Cache-Control: no-cache"),
                                 std::string("User-Agent: ") + HTTP_USER_AGENT})
    EXPECT_NE(request.find(line), std::string::npos) << line;
}

TEST_F(HTTPClientTest, NotFoundBodyIsReadThenGetRaises) {
  THttpTestServer server(Answer(THttpTestServer::Response(404, "text/html", "<h1>gone</h1>")));
  // The same answer is seen in two ways: Send reads the body and leaves judging the status to the
  // caller, while Get turns the status into an exception.
  THTTPClient client(HTTP_USER_AGENT, "", "", false);
  int status = 0;
  EXPECT_EQ(GetString(client, server.Url("/v"), &status), "<h1>gone</h1>");
  EXPECT_EQ(status, 404);
  EXPECT_RAISES_MSG(THTTPClient::Get(server.Url("/v")), Exception, "Wrong status: 404");
}

TEST_F(HTTPClientTest, EmptyBodyGivesEmptyText) {
  THttpTestServer server(Answer(THttpTestServer::Response(200, "text/plain", "")));
  EXPECT_EQ(THTTPClient::Get(server.Url("/")), "");
}

TEST_F(HTTPClientTest, ChunkedBodyIsJoined) {
  // Chunk sizes are hexadecimal and count the data alone: 4 for "1.2.", 3 for "3.4", and 0 ends
  // the body. No Content-Length is sent, so the client cannot know the total of 7 in advance.
  THttpTestServer server(Answer("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                                "Connection: close\r\n\r\n"
                                "4\r\n1.2.\r\n3\r\n3.4\r\n0\r\n\r\n"));
  EXPECT_EQ(THTTPClient::Get(server.Url("/")), "1.2.3.4");
}

TEST_F(HTTPClientTest, BodyIsDecodedByCharsetOrByteOrderMark) {
  struct TCase {
    const char* ContentType;
    // A std::string because the UTF-16 case holds a zero byte: FF FE 31 00 is built with its
    // length of 4, and a plain pointer would stop at the zero. Some literals are split in two
    // because a hexadecimal escape would otherwise swallow the digits after it.
    std::string Body;
    std::string Text;
  };
  // A charset named in the header decides, and parameters after it are ignored. Without one,
  // text/plain turns the byte E9 into "é", while the octet-stream cases go by a byte-order mark,
  // which is dropped from the text, then by valid UTF-8, and last by the Cyrillic code page.
  const TCase cases[] = {
      {"text/plain; charset=utf-8", "\xD0\x9F\xD1\x80\xD0\xB8", "При"},
      {"text/plain; charset=utf-8; format=flowed", "\xD0\x9F\xD1\x80\xD0\xB8", "При"},
      {"text/plain; charset=windows-1251", "\xCF\xF0\xE8", "При"},
      {"text/plain", "\xE9t\xE9", "été"},
      {"application/octet-stream", "\xEF\xBB\xBF" "1.0", "1.0"},
      {"application/octet-stream", std::string("\xFF\xFE" "1\0", 4), "1"},
      {"application/octet-stream", "\xD0\x9F\xD1\x80\xD0\xB8", "При"},
      {"application/octet-stream", "\xCF\xF0\xE8", "При"},  // not UTF-8: the Cyrillic code page
      // A body of only a byte-order mark is an empty text, not a body left undecoded.
      {"application/octet-stream", "\xEF\xBB\xBF", ""},
      {"application/octet-stream", "\xFE\xFF", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ContentType);
    THttpTestServer server(Answer(THttpTestServer::Response(200, c.ContentType, c.Body)));
    EXPECT_EQ(THTTPClient::Get(server.Url("/")), c.Text);
  }
}

TEST_F(HTTPClientTest, UnknownCharsetRaises) {
  THttpTestServer server(Answer(THttpTestServer::Response(200, "text/plain; charset=x-no-such", "1")));
  EXPECT_RAISES_MSG(THTTPClient::Get(server.Url("/")), EEncodingError, "Unknown encoding: x-no-such");
}

TEST_F(HTTPClientTest, ResponseThatDeclinesTheBodyReadsNothing) {
  // The base response reads the body of a 200 only.
  for (int status : {200, 404}) {
    SCOPED_TRACE(status);
    THttpTestServer server(Answer(THttpTestServer::Response(status, "text/plain", "body")));
    THTTPClient client(HTTP_USER_AGENT, "", "", false);
    THTTPCustomStreamResponse response(new TMemoryStream, true);
    THTTPGetRequest request;
    TURL url;
    url.From(server.Url("/"));
    client.Send(request, response, url);
    EXPECT_EQ(response.HTTPStatus(), status);
    EXPECT_EQ(static_cast<TMemoryStream*>(response.OutStream())->DataString(), status == 200 ? "body" : "");
  }
}

// Records the pieces of the body and the ends of the response.
struct TRecordingResponse : THTTPCustomStreamResponse {
  TRecordingResponse() : THTTPCustomStreamResponse(new TMemoryStream, true) {}
  void WriteData(const void* ABuffer, int ALength) override {
    Largest = std::max(Largest, ALength);
    Pieces.push_back(ALength);
    THTTPCustomStreamResponse::WriteData(ABuffer, ALength);
  }
  void EndResponse(int AReaded) override {
    Ended = AReaded;
    ++Ends;
  }
  int Largest = 0;
  // Starts at -1 so that a missing EndResponse differs from one that reports 0 bytes.
  int Ended = -1;
  int Ends = 0;
  std::vector<int> Pieces;
};

// Sends one GET to a server that answers 200 with ABody (its length announced) into AResponse.
void ReceiveBody(const std::string& ABody, THTTPResponse& AResponse) {
  THttpTestServer server(Answer(THttpTestServer::Response(200, "text/plain", ABody)));
  THTTPClient client(HTTP_USER_AGENT, "", "", false);
  THTTPGetRequest request;
  TURL url;
  url.From(server.Url("/"));
  client.Send(request, AResponse, url);
}

TEST_F(HTTPClientTest, BodyArrivesInPiecesOfAtMost8192Bytes) {
  TRecordingResponse response;
  ReceiveBody(std::string(50000, 'x'), response);
  // 50000 bytes do not fit into six pieces of 8192 (49152), so at least seven writes are needed
  // and the limit is really exercised.
  EXPECT_LE(response.Largest, 8192);
  EXPECT_EQ(response.Ended, 50000);
  EXPECT_EQ(response.DataSize(), 50000);
  EXPECT_EQ(response.Ends, 1);
}

TEST_F(HTTPClientTest, ABodyOfTheAnnouncedLengthIsReadAtOnceAndEndedOnce) {
  TRecordingResponse response;
  ReceiveBody("1.2.3.4", response);
  // A single entry also rules out an extra write of length zero when the end of the body is found.
  EXPECT_EQ(response.Pieces, std::vector<int>{7});
  EXPECT_EQ(response.Ends, 1);
  EXPECT_EQ(response.Ended, 7);
  EXPECT_EQ(static_cast<TMemoryStream*>(response.OutStream())->DataString(), "1.2.3.4");
}

TEST_F(HTTPClientTest, ContextRunsOnce) {
  THttpTestServer server(Answer(THttpTestServer::Response(200, "text/plain", "1")));
  THTTPGetRequest request;
  THTTPStringResponse response;
  TURL url;
  url.From(server.Url("/"));
  THttpTransportError error;
  // The session is opened without a THTTPClient, so the test can hand it to the same context
  // twice.
  auto session = CreateHttpSession(THttpSessionOptions(), error);
  ASSERT_TRUE(session);
  THTTPAsyncContext context(request, response);
  context.Run(*session, url);
  EXPECT_EQ(response.Result(), "1");
  EXPECT_RAISES_MSG(context.Run(*session, url), EHTTPAlreadyRunning, "Request already started");
}

TEST_F(HTTPClientTest, RefusedConnectionRaisesTheTransportError) {
  try {
    // The port was given back just before, so nothing listens there and the connection is refused
    // rather than left to time out.
    THTTPClient::Get("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/v");
    FAIL() << "no error raised";
  } catch (const EHTTPCallbackError& e) {
    EXPECT_EQ(e.ErrorCode, HTTP_ERROR_CONNECT);
    EXPECT_TRUE(e.Message().starts_with("System Error.  Code: 7.\r\n")) << e.Message();
  }
}

TEST_F(HTTPClientTest, StalledServerTimesOut) {
  // An empty answer makes the test server keep the connection open in silence, so only the
  // client's own time-out can end the request early.
  THttpTestServer server([](const std::string&) { return std::string(); });
  THTTPClient client;
  // In milliseconds, and set before InitSession so that the new session is opened with it.
  client.ReceiveTimeout = 300;
  client.InitSession(HTTP_USER_AGENT, "", "", false);
  const auto start = std::chrono::steady_clock::now();
  try {
    GetString(client, server.Url("/"));
    FAIL() << "no error raised";
  } catch (const EHTTPCallbackError& e) {
    EXPECT_EQ(e.ErrorCode, HTTP_ERROR_TIMEOUT);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound sits a little under the 300 ms asked for, to allow for coarse timers. The
  // upper one leaves room for a slow machine, yet is far below the 30 seconds the server would
  // stay silent.
  EXPECT_GE(elapsed, 250ms);
  EXPECT_LT(elapsed, 3s);
}

TEST_F(HTTPClientTest, ShutdownEndsAStalledRequestAtOnceAndRefusesNewSessions) {
  THttpTestServer server([](const std::string&) { return std::string(); });
  auto task = TTask::Run([&](TTask&) { THTTPClient::Get(server.Url("/stall")); });
  // Waits up to two seconds (200 times 10 ms) for the request to reach the server. A shut-down
  // before that point would test a refused or unsent request instead of a stalled one.
  for (int i = 0; i < 200 && server.Requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.Requests().size(), 1u);
  const auto start = std::chrono::steady_clock::now();
  ShutdownHTTPRequests();
  ASSERT_TRUE(task->Wait(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  try {
    // The exception was raised on the task's thread and stored there; rethrowing it here lets the
    // test catch it by its type.
    std::rethrow_exception(task->Error());
  } catch (const EHTTPCallbackError& e) {
    EXPECT_EQ(e.ErrorCode, HTTP_ERROR_CANCELLED);
  }
  // Setting up a session after the shut-down is a failure the caller hears about.
  EXPECT_THROW(THTTPClient(HTTP_USER_AGENT, "", "", false), EHTTPCallbackError);
}

TEST_F(HTTPClientTest, GetWithoutServerSendsNothing) {
  ShutdownHTTPRequests();  // any attempt to open a session would now raise
  EXPECT_EQ(THTTPClient::Get(""), "");
  EXPECT_EQ(THTTPClient::Get("http:///x"), "");
}

TEST_F(HTTPClientTest, NamedProxyCarriesTheRequest) {
  THttpTestServer proxy(Answer(THttpTestServer::Response(200, "text/plain", "via proxy")));
  // The proxy is named as host and port. Names under .invalid do not resolve, so the answer can
  // only have come through the proxy, which is asked with the full address in the request line.
  THTTPClient client(HTTP_USER_AGENT, "127.0.0.1:" + std::to_string(proxy.Port()), "", false);
  EXPECT_EQ(GetString(client, "http://tessvar.invalid/v.txt"), "via proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_TRUE(proxy.Requests()[0].starts_with("GET http://tessvar.invalid/v.txt HTTP/1.1\r\n")) << proxy.Requests()[0];
}

TEST_F(HTTPClientTest, RedirectsAreFollowedUpToThree) {
  THttpTestServer server([](const std::string& ARequest) {
    // "/rN" sends to "/r(N-1)"; "/r0" answers.
    const int n = ARequest[6] - '0';
    if (n == 0) return THttpTestServer::Response(200, "text/plain", "arrived");
    return THttpTestServer::Response(302, "", "", "Location: /r" + std::to_string(n - 1) + "\r\n");
  });
  // "/r3" needs three redirects, by way of r2 and r1 to r0, which is just within the limit; "/r4"
  // needs a fourth.
  EXPECT_EQ(THTTPClient::Get(server.Url("/r3")), "arrived");
  try {
    THTTPClient::Get(server.Url("/r4"));
    FAIL() << "no error raised";
  } catch (const EHTTPCallbackError& e) {
    EXPECT_EQ(e.ErrorCode, 47u);  // too many redirects
  }
}

TEST_F(HTTPClientTest, BodyAboveTheLimitRaises) {
  std::string chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string piece(64 * 1024, 'x');
  // Each chunk holds 64 KiB, which is 10000 in hexadecimal. Because the condition includes
  // equality, another piece is added when the limit is exactly reached, so the total exceeds
  // HTTP_MAX_BODY. Chunked coding announces no total, so the client has to notice the excess while
  // reading.
  for (std::size_t sent = 0; sent <= HTTP_MAX_BODY; sent += piece.size()) chunked += "10000\r\n" + piece + "\r\n";
  chunked += "0\r\n\r\n";
  THttpTestServer server(Answer(chunked));
  try {
    THTTPClient::Get(server.Url("/"));
    FAIL() << "no error raised";
  } catch (const EHTTPCallbackError& e) {
    EXPECT_EQ(e.ErrorCode, HTTP_ERROR_TOO_LARGE);
  }
}

TEST_F(HTTPClientTest, SelfSignedServerIsRefused) {
  // The files hold complete responses with their status line, because openssl sends them as they
  // stand. The certificate is freshly made and signed by itself, and Get is given no extra
  // certificate to trust.
  TTlsTestServer tls({{"v", THttpTestServer::Response(200, "text/plain", "1")}});
  ASSERT_TRUE(tls.Started()) << "openssl is needed for the TLS tests";
  try {
    THTTPClient::Get(tls.Url("/v"));
    FAIL() << "no error raised";
  } catch (const EHTTPCallbackError& e) {
    EXPECT_EQ(e.ErrorCode, 60u);  // the peer's certificate was not verified
  }
}

TEST_F(HTTPClientTest, TrustedServerAnswersButMayNotRedirectToPlainHTTP) {
  THttpTestServer plain(Answer(THttpTestServer::Response(200, "text/plain", "downgraded")));
  for (bool redirect : {false, true}) {
    SCOPED_TRACE(redirect);
    // A new server for each case, since one serves a single connection. The path "/r" answers with
    // a redirect to the plain server.
    TTlsTestServer tls({{"v", THttpTestServer::Response(200, "text/plain", "1.0")},
                        {"r", THttpTestServer::Response(302, "", "", "Location: " + plain.Url("/") + "\r\n")}});
    ASSERT_TRUE(tls.Started()) << "openssl is needed for the TLS tests";
    TTestClient client;
    // With the certificate trusted, the case without a redirect succeeds, so the exception in the
    // other case comes from the redirect and not from the certificate.
    client.CAFile = tls.CertFile();
    client.InitSession(HTTP_USER_AGENT, "", "", false);
    if (!redirect) {
      EXPECT_EQ(GetString(client, tls.Url("/v")), "1.0");
    } else {
      EXPECT_THROW(GetString(client, tls.Url("/r")), EHTTPCallbackError);
    }
  }
  // The plain server would have answered with 200; its empty list shows that the client sent it no
  // request at all.
  EXPECT_TRUE(plain.Requests().empty());
}

}  // namespace
