/*
 * Carries out HTTP requests without a body over the platform transport, blocking the caller until
 * the answer is complete. Get splits the URL, opens a session and passes request and response to
 * Send, which makes a context for that one exchange. The context's handler receives the headers,
 * then the body in pieces, then the completion, and forwards each to the response, which stores
 * and finally decodes the bytes. Transport failures come back as an error value and become
 * exceptions in RaiseHttpError.
 */
#include "services/HTTPClient.h"

#include <algorithm>
#include <climits>

#include "platform/HttpTransport.h"
#include "platform/CharsetDecoder.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/TextEncoding.h"

void RaiseHttpError(const THttpTransportError& AError, const std::string& ACustomMessage) {
  if (AError.Code == 0) return;
  std::string message = AError.Message;
  // The cast matters where char is signed: bytes from 0x80 up would be negative there, and letters
  // of a non-English message would be stripped as blanks. "Timed out.\r\n" becomes "Timed out".
  while (!message.empty() && (static_cast<unsigned char>(message.back()) <= ' ' || message.back() == '.'))
    message.pop_back();
  throw EHTTPCallbackError(AError.Code, Format("System Error.  Code: %d.\r\n%s%s", AError.Code, message, ACustomMessage));
}

// --- TURL ---

bool TURL::From(std::string_view AURL, std::string_view DefaultPort) {
  // Clearing first means a failed parse leaves no parts of an earlier URL behind.
  Clear();
  const std::string text = Trim(AURL);
  if (text.empty()) return false;
  std::size_t pos = 0;
  const std::size_t colon = text.find(':');
  // A colon starts a scheme's end only when "//" follows. In "host:8080/a" it does not, so Scheme
  // stays empty, Server is "host", Port is "8080" and Address is "/a".
  if (colon != std::string::npos && text.compare(colon + 1, 2, "//") == 0) {
    Scheme = LowerCase(std::string_view(text).substr(0, colon));
    pos = colon + 3;
  }
  const bool https = Scheme == "https";
  // find_first_of gives npos when neither mark occurs; min turns that into the end of the text, so
  // the rest is the server.
  const std::size_t serverEnd = std::min(text.find_first_of(":/", pos), text.size());
  Server = text.substr(pos, serverEnd - pos);
  pos = serverEnd;
  if (pos < text.size() && text[pos] == ':') {
    const std::size_t portEnd = std::min(text.find('/', pos + 1), text.size());
    Port = text.substr(pos + 1, portEnd - pos - 1);
    pos = portEnd;
  } else {
    // A missing or unknown scheme takes the same default as http, port 80.
    Port = !DefaultPort.empty() ? std::string(DefaultPort) : DEFAULT_PORT[https ? 1 : 0];
  }
  Address = text.substr(pos);
  // Parsing stops at a slash or at the end of the text, so the slash is added when no path was
  // given: "host" asks for "/".
  if (Address.empty() || Address[0] != '/') Address.insert(0, "/");
  return !Server.empty();
}

void TURL::Clear() {
  Scheme.clear();
  Server.clear();
  Port.clear();
  Address.clear();
}

std::uint16_t TURL::PortInt() const {
  std::int32_t value = 0;
  // The cast drops the higher bits: "65616" gives 80.
  return TryStrToInt(Port, value) ? static_cast<std::uint16_t>(value) : 0;
}

// --- requests and responses ---

int THTTPRequest::GetNextDataChunk(void*, int) { return 0; }

std::string THTTPRequest::GetHeaders() const { return JoinStrings(FHeaders, "\r\n"); }

void THTTPResponse::WriteData(const void*, int ALength) { FDataSize += ALength; }

void THTTPResponse::EndResponse(int) {}

// Keeps -1 for an unreadable status apart from 0, the value HTTPStatus has before any headers
// arrive.
int THTTPResponse::ReadStatus(const IHttpResponseHeaders& ARequest) {
  const int status = ARequest.StatusCode();
  return status > 0 ? status : -1;
}

bool THTTPResponse::IsNeedRead(const IHttpResponseHeaders& ARequest) {
  FHTTPStatus = ReadStatus(ARequest);
  return FHTTPStatus == 200;
}

std::string THTTPResponse::GetHeader(const IHttpResponseHeaders& ARequest, std::string_view AName) {
  return ARequest.Header(AName);
}

int THTTPResponse::GetHeader32(const IHttpResponseHeaders& ARequest, std::string_view AName, int DefaultValue) {
  std::int32_t value = 0;
  return TryStrToInt(ARequest.Header(AName), value) ? value : DefaultValue;
}

// With AStreamOwner the response deletes the stream, so a pointer taken from OutStream must not be
// used after the response is gone. Otherwise the caller keeps the stream alive at least as long as
// the response.
THTTPCustomStreamResponse::THTTPCustomStreamResponse(TStream* AOutStream, bool AStreamOwner)
    : FOutStream(AOutStream), FStreamOwner(AStreamOwner) {}

THTTPCustomStreamResponse::~THTTPCustomStreamResponse() {
  if (FStreamOwner) delete FOutStream;
}

void THTTPCustomStreamResponse::WriteData(const void* Buffer, int ALength) {
  // The base version counts the bytes; without this call DataSize would stay at 0.
  THTTPResponse::WriteData(Buffer, ALength);
  FOutStream->WriteBuffer(Buffer, ALength);
}

THTTPStringResponse::THTTPStringResponse() : THTTPCustomStreamResponse(new TMemoryStream, true) {}

THTTPStringResponse::~THTTPStringResponse() = default;

bool THTTPStringResponse::IsNeedRead(const IHttpResponseHeaders& ARequest) {
  FHTTPStatus = ReadStatus(ARequest);
  const std::string contentType = GetHeader(ARequest, "Content-Type");
  // Sets no encoding, which leaves the choice to EndResponse once the bytes are there.
  if (contentType == "application/octet-stream") return true;
  constexpr std::string_view kCharset = "; charset=";
  const std::size_t at = contentType.find(kCharset);
  if (at != std::string::npos) {
    // For "text/html; charset=utf-8" the mark is found at 9 and is 10 long, so the name starts at
    // 19 and runs to the end or to the next semicolon.
    const std::size_t start = at + kCharset.size();
    const std::size_t end = std::min(contentType.find(';', start), contentType.size());
    FEncoding = TCharsetDecoder::GetEncoding(Trim(std::string_view(contentType).substr(start, end - start)));
  } else {
    FEncoding = TCharsetDecoder::GetEncoding("iso-8859-1");
  }
  return true;
}

void THTTPStringResponse::EndResponse(int) {
  FEnded = true;
  // The cast holds because the constructor always creates a TMemoryStream; a different stream
  // there would break it.
  auto& stream = static_cast<TMemoryStream&>(*FOutStream);
  const std::vector<std::uint8_t>& bytes = stream.Bytes();
  if (FEncoding) {
    FResult = FEncoding->Decode(bytes.data(), bytes.size());
  } else {
    // No charset: the byte-order mark decides, else the texts' own rule (UTF-8 when valid,
    // otherwise the Cyrillic code page the data files use).
    TTextEncoding encoding;
    FResult = DecodeText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), encoding);
  }
}

std::string THTTPStringResponse::GetResult() {
  // A body that decodes to nothing (only a byte-order mark) is an empty text once it was ended.
  if (!FEnded && FOutStream->Size() > 0) {
    // Decoding before raising also marks the body as ended, so a second call returns the text.
    EndResponse(0);
    throw EHTTPResultError("EndResponse call missed!");
  }
  return FResult;
}

// --- the context of one request ---

// Hands the transport's answer to the response in the client's read pieces.
class THTTPAsyncContext::THandler final : public IHttpResponseHandler {
public:
  explicit THandler(THTTPAsyncContext& AContext) : FContext(AContext) {}

  bool HeadersAvailable(const IHttpResponseHeaders& AHeaders) override {
    if (FContext.FResponse.IsNeedRead(AHeaders)) {
      FContext.FReadedSize = 0;
      return true;
    }
    // A refused body still ends the response, with 0 bytes, so EndResponse is reached on this path
    // too.
    FContext.FResponse.EndResponse(0);
    FContext.FIsClosed = true;
    return false;
  }

  // Cuts a block of any size into pieces of at most BUFFER_SIZE: 20000 bytes arrive as 8192, 8192
  // and 3616.
  void DataAvailable(const void* AData, std::size_t ASize) override {
    const auto* bytes = static_cast<const std::uint8_t*>(AData);
    while (ASize > 0) {
      const int piece = static_cast<int>(std::min<std::size_t>(ASize, BUFFER_SIZE));
      FContext.FResponse.WriteData(bytes, piece);
      FContext.FReadedSize += piece;
      bytes += piece;
      ASize -= static_cast<std::size_t>(piece);
    }
  }

  void Complete() override {
    // The count is 64 bits wide but EndResponse takes an int, so a larger body raises instead of
    // passing a cut-off length.
    if (FContext.FReadedSize > INT_MAX) throw ERangeError();
    FContext.FResponse.EndResponse(static_cast<int>(FContext.FReadedSize));
    FContext.FIsClosed = true;
  }

private:
  THTTPAsyncContext& FContext;
};

THTTPAsyncContext::THTTPAsyncContext(THTTPRequest& ARequest, THTTPResponse& AResponse)
    : FRequest(ARequest), FResponse(AResponse) {
  FResponse.SetContext(this);
}

THTTPAsyncContext::~THTTPAsyncContext() {
  // Another context may have taken over the response meanwhile; its link must stay. The response
  // has to outlive the context for this check.
  if (FResponse.Context() == this) FResponse.SetContext(nullptr);
}

void THTTPAsyncContext::Run(IHttpSession& ASession, const TURL& AURL) {
  // The exchange sets the flag and reads its old value in one step, so of two simultaneous calls
  // just one proceeds. It is not reset, even after a failure.
  if (FStarted.exchange(1) == 1) throw EHTTPAlreadyRunning();
  THttpTransportRequest request;
  request.Method = FRequest.Method();
  request.UseSSL = FRequest.UseSSL();
  request.Host = AURL.Server;
  request.Port = AURL.PortInt();
  request.Path = AURL.Address;
  request.Headers = FRequest.Headers();
  request.KeepAlive = FRequest.KeepAlive();
  THandler handler(*this);
  RaiseHttpError(ASession.Perform(request, handler));
}

// --- the client ---

THTTPClient::THTTPClient() = default;

// While this constructor runs, a virtual call reaches this class's CreateSession and not an
// override. A subclass with its own session must use the default constructor and then call
// InitSession.
THTTPClient::THTTPClient(const std::string& AUserAgent, const std::string& AProxyName,
                         const std::string& AProxyByPass, bool AAsync) {
  InitSession(AUserAgent, AProxyName, AProxyByPass, AAsync);
}

THTTPClient::~THTTPClient() { CloseSession(); }

std::unique_ptr<IHttpSession> THTTPClient::CreateSession(const THttpSessionOptions& AOptions,
                                                         THttpTransportError& AError) {
  return CreateHttpSession(AOptions, AError);
}

void THTTPClient::InitSession(const std::string& AUserAgent, const std::string& AProxyName,
                              const std::string& AProxyByPass, bool AAsync) {
  // Comes before anything that can raise, so after a failure the client has no session rather than
  // the old one.
  CloseSession();
  // Every request runs to its end on the calling thread; nothing asks for another mode.
  if (AAsync) throw ENotSupportedException("Asynchronous HTTP sessions are not supported");
  FIsAsynchronous = AAsync;
  THttpSessionOptions options;
  options.UserAgent = AUserAgent;
  options.ProxyName = AProxyName;
  options.ProxyBypass = AProxyByPass;
  // The time-outs are copied here; changing the fields later takes effect at the next InitSession.
  options.ResolveTimeout = ResolveTimeout;
  options.ConnectTimeout = ConnectTimeout;
  options.SendTimeout = SendTimeout;
  options.ReceiveTimeout = ReceiveTimeout;
  THttpTransportError error;
  FSession = CreateSession(options, error);
  if (!FSession) {
    // RaiseHttpError ignores code 0, so without a substitute code a missing session would pass
    // unnoticed until Send.
    if (error.Code == 0) error.Code = HTTP_ERROR_SETUP;
    RaiseHttpError(error);
  }
}

void THTTPClient::CloseSession() { FSession.reset(); }

void THTTPClient::Send(THTTPRequest& ARequest, THTTPResponse& AResponse, const TURL& AURL) {
  if (!FSession) throw EHTTPException("The HTTP session is not open");
  if (ARequest.HaveDataToSend()) throw ENotSupportedException("HTTP requests with a body are not supported");
  // A new context for each call lets one client send many requests although a context runs once.
  // The response is not emptied here: bytes are added to those it already holds, so pass a fresh
  // one.
  THTTPAsyncContext context(ARequest, AResponse);
  context.Run(*FSession, AURL);
}

std::string THTTPClient::Get(const std::string& AURL) {
  TURL url;
  if (!url.From(AURL)) return {};
  THTTPClient client(HTTP_USER_AGENT, "", "", false);
  THTTPGetRequest request;
  // From has put the scheme in lower case, so a plain comparison is enough; any other scheme goes
  // without TLS.
  request.SetUseSSL(url.Scheme == "https");
  THTTPStringResponse response;
  client.Send(request, response, url);
  // The text response reads the body of every status, so an error page arrives like a normal
  // answer and has to be rejected here.
  if (response.HTTPStatus() != 200) throw Exception(Format("Wrong status: %d", response.HTTPStatus()));
  return response.Result();
}

// --- module ---

void HTTPClientInitialize() { HttpTransportInitialize(); }

void ShutdownHTTPRequests() { HttpTransportShutdown(); }

void HTTPClientFinalize() { HttpTransportFinalize(); }
