#pragma once
// A small HTTP and HTTPS client: one request at a time, run to its end on the calling thread,
// and the GET with a text answer that the version check uses.
//
// The transport (platform/HttpTransport.h) is initialised once by HTTPClientInitialize at
// start-up, before any window opens, and released by HTTPClientFinalize.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/SysUtils.h"

class TStream;
class TMemoryStream;
class TCharsetDecoder;
class IHttpSession;
class IHttpResponseHeaders;
struct THttpSessionOptions;
struct THttpTransportError;
class THTTPClient;
class THTTPAsyncContext;

TV_DECLARE_EXCEPTION(EHTTPException, Exception);
TV_DECLARE_EXCEPTION_TEXT(EHTTPAlreadyRunning, EHTTPException, "Request already started");
TV_DECLARE_EXCEPTION(EHTTPResultError, EHTTPException);

// A failure of the transport; ErrorCode is the transport's code.
class EHTTPCallbackError : public EHTTPException {
public:
  EHTTPCallbackError(std::uint32_t AErrorCode, std::string AMessage)
      : EHTTPException(std::move(AMessage)), ErrorCode(AErrorCode) {}
  const char* ClassName() const noexcept override { return "EHTTPCallbackError"; }
  std::uint32_t ErrorCode;
};

// Raises EHTTPCallbackError "System Error.  Code: %d.\r\n%s%s" (code, the transport's message
// without trailing blanks, control characters and points, ACustomMessage); nothing for code 0.
void RaiseHttpError(const THttpTransportError& AError, const std::string& ACustomMessage = {});

// The ports used when a URL names none.
constexpr const char* DEFAULT_PORT[2] = {"80", "443"};  // [https]

// A URL in four parts; Scheme is lower case or empty, Address begins with "/" after From.
struct TURL {
  std::string Scheme;
  std::string Server;
  std::string Port;
  std::string Address;

  // True when a server was found.
  bool From(std::string_view AURL, std::string_view DefaultPort = {});
  void Clear();
  // The port as a decimal number kept to its low 16 bits; 0 when it is not a number.
  std::uint16_t PortInt() const;
};

// A request: method, headers and whether it goes over TLS.
class THTTPRequest {
public:
  virtual ~THTTPRequest() = default;
  // Fills ABuffer with the next piece of the body; the length, 0 at the end.
  virtual int GetNextDataChunk(void* Data, int ALength);
  virtual bool HaveDataToSend() = 0;
  // The extra header lines joined with CR LF.
  std::string GetHeaders() const;

  bool KeepAlive() const { return FKeepAlive; }
  void SetKeepAlive(bool AValue) { FKeepAlive = AValue; }
  bool UseSSL() const { return FUseSSL; }
  void SetUseSSL(bool AValue) { FUseSSL = AValue; }
  const std::string& Method() const { return FMethod; }
  int TotalDataLength() const { return FTotalDataLength; }
  std::vector<std::string>& Headers() { return FHeaders; }
  const std::vector<std::string>& Headers() const { return FHeaders; }

protected:
  bool FKeepAlive = false;
  bool FUseSSL = false;
  std::vector<std::string> FHeaders;
  int FTotalDataLength = 0;
  std::string FMethod;
};

class THTTPGetRequest : public THTTPRequest {
public:
  THTTPGetRequest() { FMethod = "GET"; }
  bool HaveDataToSend() override { return false; }
};

// What the answer is written into.
class THTTPResponse {
public:
  virtual ~THTTPResponse() = default;
  // One piece of the body.
  virtual void WriteData(const void* Buffer, int ALength);
  // The body is complete (AReaded bytes).
  virtual void EndResponse(int AReaded);
  // The headers are in: reads the status; the base reads the body only for 200.
  virtual bool IsNeedRead(const IHttpResponseHeaders& ARequest);

  // The header's value; empty when absent.
  static std::string GetHeader(const IHttpResponseHeaders& ARequest, std::string_view AName);
  // The header as a number; DefaultValue when absent or not a number.
  static int GetHeader32(const IHttpResponseHeaders& ARequest, std::string_view AName, int DefaultValue);

  THTTPAsyncContext* Context() const { return FContext; }
  void SetContext(THTTPAsyncContext* AValue) { FContext = AValue; }
  int HTTPStatus() const { return FHTTPStatus; }
  std::int64_t DataSize() const { return FDataSize; }

protected:
  // The status of the answer; -1 when it cannot be read.
  static int ReadStatus(const IHttpResponseHeaders& ARequest);

  THTTPAsyncContext* FContext = nullptr;
  std::int64_t FDataSize = 0;
  int FHTTPStatus = 0;
};

// A response whose body goes into a stream.
class THTTPCustomStreamResponse : public THTTPResponse {
public:
  THTTPCustomStreamResponse(TStream* AOutStream, bool AStreamOwner);
  ~THTTPCustomStreamResponse() override;
  void WriteData(const void* Buffer, int ALength) override;
  TStream* OutStream() const { return FOutStream; }

protected:
  TStream* FOutStream;
  bool FStreamOwner;
};

// A response whose body is decoded as text by the answer's charset.
class THTTPStringResponse : public THTTPCustomStreamResponse {
public:
  THTTPStringResponse();
  ~THTTPStringResponse() override;
  // The encoding from the charset of the content type: "iso-8859-1" without one, none for
  // "application/octet-stream"; an unknown charset raises. Reads the body of every status.
  bool IsNeedRead(const IHttpResponseHeaders& ARequest) override;
  // Decodes every byte received; without an encoding, by the byte-order mark (which the text
  // then leaves out), else as UTF-8 when valid, else as Windows-1251.
  void EndResponse(int AReaded) override;
  // EHTTPResultError "EndResponse call missed!" when bytes arrived but the body was not ended.
  std::string GetResult();
  std::string Result() { return GetResult(); }

private:
  std::string FResult;
  bool FEnded = false;  // EndResponse has decoded the body
  std::unique_ptr<TCharsetDecoder> FEncoding;
};

// The state of one request being carried out; it can run once.
class THTTPAsyncContext {
public:
  static constexpr int BUFFER_SIZE = 8192;

  THTTPAsyncContext(THTTPRequest& ARequest, THTTPResponse& AResponse);
  ~THTTPAsyncContext();
  // Sends the request to AURL over ASession and reads the answer into the response;
  // EHTTPAlreadyRunning when the context has run before.
  void Run(IHttpSession& ASession, const struct TURL& AURL);
  bool IsClosed() const { return FIsClosed; }

private:
  class THandler;
  friend class THandler;

  THTTPRequest& FRequest;
  THTTPResponse& FResponse;
  std::int64_t FReadedSize = 0;
  bool FIsClosed = false;
  std::atomic<int> FStarted{0};
};

class THTTPClient {
public:
  // The four time-outs 60000 ms; no session.
  THTTPClient();
  // The above, then InitSession.
  THTTPClient(const std::string& AUserAgent, const std::string& AProxyName, const std::string& AProxyByPass,
              bool AAsync);
  virtual ~THTTPClient();

  // Opens the session (closing an open one first). A session that cannot be set up raises.
  void InitSession(const std::string& AUserAgent, const std::string& AProxyName, const std::string& AProxyByPass,
                   bool AAsync);
  void CloseSession();
  // Carries out one request to its end.
  void Send(THTTPRequest& ARequest, THTTPResponse& AResponse, const TURL& AURL);
  // One GET with a text answer; empty without a request when AURL has no server; raises
  // "Wrong status: %d" for any status but 200.
  static std::string Get(const std::string& AURL);

  bool HasSession() const { return FSession != nullptr; }
  std::uint32_t ConnectTimeout = 60000;
  std::uint32_t ReceiveTimeout = 60000;
  std::uint32_t ResolveTimeout = 60000;
  std::uint32_t SendTimeout = 60000;

protected:
  // The transport's session; replaced by tests.
  virtual std::unique_ptr<IHttpSession> CreateSession(const THttpSessionOptions& AOptions, THttpTransportError& AError);

private:
  bool FIsAsynchronous = false;
  std::unique_ptr<IHttpSession> FSession;
};

// The user agent of the version check.
constexpr const char* HTTP_USER_AGENT = "Mozilla/5.0 (Windows NT 6.3; Win64; x64; Trident/7.0; rv:11.0) like Gecko";

// Module initialisation: starts the transport; raises when it cannot.
void HTTPClientInitialize();
// Cancels running requests and refuses new ones (before the thread pool stops).
void ShutdownHTTPRequests();
// Module finalisation: ShutdownHTTPRequests, then releases the transport.
void HTTPClientFinalize();
