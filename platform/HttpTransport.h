#pragma once
// HTTP and HTTPS requests over libcurl, run to their end on the calling thread.
//
// Security settings are fixed here: HTTPS needs TLS 1.2 or later with the peer's certificate and
// host name verified; at most HTTP_MAX_REDIRECTS redirects are followed, never from HTTPS to
// HTTP; a response body larger than the session's limit ends the request with an error.
// HttpTransportShutdown cancels every running request and refuses new ones, so that shut-down
// never waits for a stalled server.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t HTTP_MAX_BODY = 1 << 20;
constexpr long HTTP_MAX_REDIRECTS = 3;

// Error codes of the transport (libcurl's numbers); 0 is success.
constexpr std::uint32_t HTTP_ERROR_SETUP = 2;
constexpr std::uint32_t HTTP_ERROR_BAD_URL = 3;
constexpr std::uint32_t HTTP_ERROR_CONNECT = 7;
constexpr std::uint32_t HTTP_ERROR_TIMEOUT = 28;
constexpr std::uint32_t HTTP_ERROR_CANCELLED = 42;
constexpr std::uint32_t HTTP_ERROR_TOO_LARGE = 63;

struct THttpTransportError {
  std::uint32_t Code = 0;
  std::string Message;  // the library's text, with detail when it has some
};

struct THttpSessionOptions {
  std::string UserAgent;
  std::string ProxyName;    // empty: the environment's proxy settings
  std::string ProxyBypass;  // hosts reached without the named proxy, separated by ";" or ","
  // Milliseconds: resolving and connecting (TLS handshake included) together may take
  // ResolveTimeout + ConnectTimeout; once connected, a request fails when no byte moves for
  // ReceiveTimeout. Requests carry no body, so SendTimeout bounds nothing of its own.
  std::uint32_t ResolveTimeout = 60000;
  std::uint32_t ConnectTimeout = 60000;
  std::uint32_t SendTimeout = 60000;
  std::uint32_t ReceiveTimeout = 60000;
  std::size_t MaxBodySize = HTTP_MAX_BODY;
  std::string CAFile;  // certificates to trust instead of the system's (tests); empty: the system's
};

struct THttpTransportRequest {
  std::string Method = "GET";
  bool UseSSL = false;
  std::string Host;
  std::uint16_t Port = 0;  // 0: the scheme's default
  std::string Path = "/";  // with its query
  std::vector<std::string> Headers;  // extra "Name: value" lines
  bool KeepAlive = false;
};

// The final answer's status and headers.
class IHttpResponseHeaders {
public:
  virtual ~IHttpResponseHeaders() = default;
  virtual int StatusCode() const = 0;
  // The value of the header (case-insensitive name), trimmed; empty when absent.
  virtual std::string Header(std::string_view AName) const = 0;
};

// Receives the answer on the thread that runs the request. An exception it raises ends the
// request and leaves Perform.
class IHttpResponseHandler {
public:
  virtual ~IHttpResponseHandler() = default;
  // The final answer's headers are in; false ends the request without reading the body.
  virtual bool HeadersAvailable(const IHttpResponseHeaders& AHeaders) = 0;
  virtual void DataAvailable(const void* AData, std::size_t ASize) = 0;
  // The whole body has arrived (not called when HeadersAvailable declined it).
  virtual void Complete() = 0;
};

// One session: its settings and a connection to reuse.
class IHttpSession {
public:
  virtual ~IHttpSession() = default;
  // Runs the request to its end. A failure of the transfer comes back as the result.
  virtual THttpTransportError Perform(const THttpTransportRequest& ARequest, IHttpResponseHandler& AHandler) = 0;
};

// nullptr with AError filled when the session cannot be set up (the transport not initialised,
// libcurl missing or without TLS, shut down, or an option refused).
std::unique_ptr<IHttpSession> CreateHttpSession(const THttpSessionOptions& AOptions, THttpTransportError& AError);

// Once per process before any request; allows requests again after a shut-down. libcurl is
// loaded and started by the first session (a failure there is that session's error).
void HttpTransportInitialize();
// Cancels running requests (they end at once with HTTP_ERROR_CANCELLED) and refuses new ones.
void HttpTransportShutdown();
// HttpTransportShutdown, then releases libcurl.
void HttpTransportFinalize();
