// HTTP sessions over libcurl's multi interface, so that a request can be woken and cancelled
// from another thread and a stalled server is noticed within milliseconds.
// Called through the table below, never linked: no type-checking macros over the names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>

#include "platform/HttpTransport.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

using TClock = std::chrono::steady_clock;

class TCurlSession;

// Requests running now, so that shut-down can wake them.
struct TTransportState {
  // Held for every access to the fields of this struct. Shutdown also calls Wake under it, so a
  // session found in Running cannot finish Perform and be destroyed in the middle of that call.
  std::mutex Lock;
  std::set<TCurlSession*> Running;
  std::condition_variable Idle;  // signalled whenever a request stops running
  // Counts HttpTransportInitialize calls not yet matched by HttpTransportFinalize. At 0, sessions
  // cannot be made and Perform is refused.
  int InitCount = 0;
  bool ShutDown = false;
  bool CurlStarted = false;  // libcurl is loaded and globally initialised
};

TTransportState& State() {
  static TTransportState state;
  return state;
}

// libcurl's entry points, looked up when the first session is made: the library and the TLS,
// name and compression libraries under it cost every start of the game time and memory, and
// most runs never go to the web.
#define TV_CURL_ENTRIES(X) \
  X(curl_global_init) \
  X(curl_global_cleanup) \
  X(curl_version_info) \
  X(curl_easy_init) \
  X(curl_easy_cleanup) \
  X(curl_easy_reset) \
  X(curl_easy_setopt) \
  X(curl_easy_getinfo) \
  X(curl_easy_strerror) \
  X(curl_multi_init) \
  X(curl_multi_cleanup) \
  X(curl_multi_add_handle) \
  X(curl_multi_remove_handle) \
  X(curl_multi_perform) \
  X(curl_multi_poll) \
  X(curl_multi_info_read) \
  X(curl_multi_wakeup) \
  X(curl_multi_strerror) \
  X(curl_slist_append) \
  X(curl_slist_free_all) \
  X(curl_url) \
  X(curl_url_cleanup) \
  X(curl_url_set) \
  X(curl_url_strerror)

struct TCurlApi {
// decltype reads each type from the curl header without referring to the symbol, so nothing here
// needs linking. The leading :: is needed because the member has the same name as the function.
#define TV_CURL_FIELD(AName) decltype(&::AName) AName = nullptr;
  TV_CURL_ENTRIES(TV_CURL_FIELD)
#undef TV_CURL_FIELD
};

std::atomic<const TCurlApi*> gCurl{nullptr};  // set once, under the state's lock

// Dereferences without a check, so call it only after LoadCurl has succeeded. The acquire pairs
// with the release store there and makes the filled table visible to other threads.
const TCurlApi& Curl() { return *gCurl.load(std::memory_order_acquire); }

// Loads libcurl once per process, under the state's lock; it stays loaded, as the TLS
// library under it keeps per-thread state. An empty result when it cannot be used.
std::string LoadCurl() {
  if (gCurl.load(std::memory_order_relaxed)) return {};
  static TCurlApi api;
  // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not in the
  // middle of a request.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    return std::string("libcurl cannot be loaded: ") + (reason ? reason : "unknown error");
  }
#define TV_CURL_LOOKUP(AName)                                                  \
  api.AName = reinterpret_cast<decltype(api.AName)>(dlsym(library, #AName)); \
  if (!api.AName) {                                                            \
    dlclose(library);                                                          \
    return "libcurl lacks " #AName;                                            \
  }
  // Expands to one lookup per entry, each of which can return from LoadCurl. The table is
  // published only after the last one succeeds, so Curl() never hands out a half-filled one.
  TV_CURL_ENTRIES(TV_CURL_LOOKUP)
#undef TV_CURL_LOOKUP
  gCurl.store(&api, std::memory_order_release);
  return {};
}

// Loads and initialises libcurl for the first session, under the state's lock. An empty
// result when sessions can be made.
std::string StartCurl() {
  // HttpTransportFinalize clears this flag but leaves the library loaded, so a later start repeats
  // only the global initialisation.
  if (State().CurlStarted) return {};
  if (std::string failure = LoadCurl(); !failure.empty()) return failure;
  if (CURLcode c = Curl().curl_global_init(CURL_GLOBAL_DEFAULT); c != CURLE_OK)
    return std::string("Unable to initialise libcurl: ") + Curl().curl_easy_strerror(c);
  const curl_version_info_data* info = Curl().curl_version_info(CURLVERSION_NOW);
  if (!(info->features & CURL_VERSION_SSL)) {
    // CurlStarted is still false here, so HttpTransportFinalize would not undo the initialisation
    // above.
    Curl().curl_global_cleanup();
    return "libcurl has no TLS support";
  }
  State().CurlStarted = true;
  return {};
}

// Code 0 means success to the callers, so ACode must not be CURLE_OK. The text is ADetail when it
// has any, otherwise libcurl's own, and the bare number when the library was never loaded.
THttpTransportError CurlError(CURLcode ACode, const char* ADetail) {
  THttpTransportError error;
  error.Code = static_cast<std::uint32_t>(ACode);
  if (ADetail && *ADetail)
    error.Message = ADetail;
  else if (gCurl.load(std::memory_order_acquire))
    error.Message = Curl().curl_easy_strerror(ACode);
  else
    error.Message = "libcurl error " + std::to_string(static_cast<int>(ACode));
  return error;
}

// Path bytes a request line cannot carry are escaped; existing escapes stay as they are.
std::string EscapePath(std::string_view APath) {
  static const char* kHex = "0123456789ABCDEF";
  std::string result;
  for (unsigned char c : APath) {
    // '%' is not in the set, so "/a b%20c" becomes "/a%20b%20c". The unsigned type matters for
    // bytes from 0x80 up: 0xC3 gives the indexes 12 and 3, hence "%C3".
    if (c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 15];
    } else {
      result += static_cast<char>(c);
    }
  }
  return result;
}

class TCurlHeaders final : public IHttpResponseHeaders {
public:
  int Status = 0;
  std::vector<std::string> Lines;  // of the last answer received

  int StatusCode() const override { return Status; }
  // The first matching line wins when a header is repeated. A missing header and one with an empty
  // value both give an empty string.
  std::string Header(std::string_view AName) const override {
    for (const std::string& line : Lines) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && SameText(std::string_view(line).substr(0, colon), AName))
        return Trim(std::string_view(line).substr(colon + 1));
    }
    return {};
  }
};

// Runs one request at a time, since the state of the request lives in the members. The handles
// outlive a single Perform, which lets a later request reuse an open connection. libcurl calls
// OnHeader and OnWrite from inside curl_multi_perform, on the thread that called Perform.
class TCurlSession final : public IHttpSession {
public:
  explicit TCurlSession(const THttpSessionOptions& AOptions) : FOptions(AOptions) {}

  ~TCurlSession() override {
    // Either handle can be null, as a session whose Open failed is destroyed the same way.
    if (FMulti) Curl().curl_multi_cleanup(FMulti);
    if (FEasy) Curl().curl_easy_cleanup(FEasy);
  }

  THttpTransportError Open() {
    FEasy = Curl().curl_easy_init();
    FMulti = Curl().curl_multi_init();
    if (!FEasy || !FMulti) return CurlError(CURLE_FAILED_INIT, "Cannot create an HTTP session");
    return {};
  }

  THttpTransportError Perform(const THttpTransportRequest& ARequest, IHttpResponseHandler& AHandler) override {
    // Declared first so that it is destroyed last, on a rethrow too: HttpTransportFinalize may
    // release libcurl as soon as this request has left Running.
    TRunning running(*this);
    if (running.Refused) return CurlError(CURLE_ABORTED_BY_CALLBACK, "HTTP requests are shut down");
    FHandler = &AHandler;
    FHeaders = TCurlHeaders();
    FHeadersSent = false;
    FDeclined = false;
    FTooLarge = false;
    FReceived = 0;
    FError = nullptr;
    FErrorText[0] = 0;

    CURLU* url = Curl().curl_url();
    struct curl_slist* headers = nullptr;
    THttpTransportError result = Setup(ARequest, url, headers);
    if (result.Code == 0) result = Run();
    // libcurl keeps pointers to the header list and the URL instead of copies, so both are freed
    // only after Run has detached the easy handle.
    Curl().curl_slist_free_all(headers);
    Curl().curl_url_cleanup(url);
    FHandler = nullptr;
    // An exception of the handler must not unwind through libcurl's C frames. The callbacks park
    // it in FError, and it continues from here once everything is released.
    if (FError) std::rethrow_exception(FError);
    return result;
  }

  // May be called from another thread. A wake-up that arrives just before curl_multi_poll is not
  // lost: that poll returns at once.
  void Wake() { Curl().curl_multi_wakeup(FMulti); }

private:
  // Registers the request as running for its lifetime; refused after a shut-down.
  struct TRunning {
    explicit TRunning(TCurlSession& ASession) : FSession(ASession) {
      std::lock_guard lock(State().Lock);
      // The test and the insertion share one lock, so a shut-down either finds this session in
      // Running and wakes it, or makes it refuse here.
      Refused = State().ShutDown || State().InitCount == 0;
      if (!Refused) State().Running.insert(&FSession);
    }
    ~TRunning() {
      std::lock_guard lock(State().Lock);
      State().Running.erase(&FSession);
      State().Idle.notify_all();
    }
    TCurlSession& FSession;
    bool Refused = false;
  };

  THttpTransportError Setup(const THttpTransportRequest& ARequest, CURLU* AURL, struct curl_slist*& AHeaders) {
    CURLUcode uc = Curl().curl_url_set(AURL, CURLUPART_SCHEME, ARequest.UseSSL ? "https" : "http", 0);
    if (uc == CURLUE_OK) uc = Curl().curl_url_set(AURL, CURLUPART_HOST, ARequest.Host.c_str(), 0);
    if (uc == CURLUE_OK && ARequest.Port != 0)
      uc = Curl().curl_url_set(AURL, CURLUPART_PORT, std::to_string(ARequest.Port).c_str(), 0);
    // "/a?b=1" splits into path "/a" and query "b=1"; further question marks stay in the query.
    // Without one, question is npos and the whole text is the path. "?x=1" leaves an empty path,
    // which is sent as "/".
    const std::size_t question = ARequest.Path.find('?');
    const std::string path = EscapePath(std::string_view(ARequest.Path).substr(0, question));
    if (uc == CURLUE_OK) uc = Curl().curl_url_set(AURL, CURLUPART_PATH, path.empty() ? "/" : path.c_str(), 0);
    if (uc == CURLUE_OK && question != std::string::npos)
      uc = Curl().curl_url_set(AURL, CURLUPART_QUERY, EscapePath(std::string_view(ARequest.Path).substr(question + 1)).c_str(), 0);
    if (uc != CURLUE_OK) return CurlError(CURLE_URL_MALFORMAT, Curl().curl_url_strerror(uc));

    for (const char* line : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"})
      AHeaders = Curl().curl_slist_append(AHeaders, line);
    for (const std::string& line : ARequest.Headers) AHeaders = Curl().curl_slist_append(AHeaders, line.c_str());

    // libcurl has a single limit for name lookup and connecting, so the two timeouts are added:
    // 5000 and 60000 give 65000 ms. The sum is made in 64 bits and capped to fit a long.
    const long connectMs = static_cast<long>(
        std::min<std::uint64_t>(std::uint64_t(FOptions.ResolveTimeout) + FOptions.ConnectTimeout, LONG_MAX));
    std::string proxyBypass = FOptions.ProxyBypass;
    std::replace(proxyBypass.begin(), proxyBypass.end(), ';', ',');

    // Drops the options of the previous request but keeps live connections, so everything must be
    // set again below.
    Curl().curl_easy_reset(FEasy);
    CURLcode c = CURLE_OK;
    // After the first failure the remaining options are skipped and c keeps that error. Values
    // pass through a variadic call without conversion, so numeric options must be given as long.
    // libcurl copies the strings, which is why the local proxyBypass may go out of scope. An https
    // request follows redirects to https only.
    auto set = [&](CURLoption AOption, auto AValue) {
      if (c == CURLE_OK) c = Curl().curl_easy_setopt(FEasy, AOption, AValue);
    };
    set(CURLOPT_CURLU, AURL);
    set(CURLOPT_CUSTOMREQUEST, ARequest.Method == "GET" ? nullptr : ARequest.Method.c_str());
    set(CURLOPT_HTTPHEADER, AHeaders);
    set(CURLOPT_USERAGENT, FOptions.UserAgent.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, FErrorText);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, HTTP_MAX_REDIRECTS);
    set(CURLOPT_REDIR_PROTOCOLS_STR, ARequest.UseSSL ? "https" : "http,https");
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    set(CURLOPT_FORBID_REUSE, ARequest.KeepAlive ? 0L : 1L);
    set(CURLOPT_HEADERFUNCTION, &TCurlSession::OnHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &TCurlSession::OnWrite);
    set(CURLOPT_WRITEDATA, this);
    if (!FOptions.CAFile.empty()) set(CURLOPT_CAINFO, FOptions.CAFile.c_str());
    // Left unset, libcurl takes a proxy from environment variables such as https_proxy.
    if (!FOptions.ProxyName.empty()) {
      set(CURLOPT_PROXY, FOptions.ProxyName.c_str());
      set(CURLOPT_NOPROXY, proxyBypass.c_str());
    }
    if (c != CURLE_OK) return CurlError(c, nullptr);
    return {};
  }

  THttpTransportError Run() {
    if (CURLMcode mc = Curl().curl_multi_add_handle(FMulti, FEasy); mc != CURLM_OK)
      return CurlError(CURLE_FAILED_INIT, Curl().curl_multi_strerror(mc));
    FLastActivity = TClock::now();
    bool connected = false;
    THttpTransportError result;
    bool done = false;
    while (!done) {
      int running = 0;
      if (CURLMcode mc = Curl().curl_multi_perform(FMulti, &running); mc != CURLM_OK) {
        result = CurlError(CURLE_FAILED_INIT, Curl().curl_multi_strerror(mc));
        break;
      }
      int left = 0;
      // The outcome arrives only through this queue. It is read before the cancel test, so a
      // request that has just finished keeps its result even if a shut-down came meanwhile.
      while (CURLMsg* msg = Curl().curl_multi_info_read(FMulti, &left)) {
        if (msg->msg == CURLMSG_DONE) {
          result = Finish(msg->data.result);
          done = true;
        }
      }
      if (done) break;
      if (Cancelled()) {
        result = CurlError(CURLE_ABORTED_BY_CALLBACK, "HTTP request cancelled");
        break;
      }
      const TClock::time_point now = TClock::now();
      // The receive timeout starts only now; until then CURLOPT_CONNECTTIMEOUT_MS is the limit.
      // Resetting the clock keeps a slow connect from using up the server's time to answer.
      if (!connected && Connected()) {
        connected = true;
        FLastActivity = std::max(FLastActivity, now);
      }
      int waitMs = 100;
      if (connected) {
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - FLastActivity).count();
        if (idle >= FOptions.ReceiveTimeout) {
          result = CurlError(CURLE_OPERATION_TIMEDOUT, "The server sent nothing in time");
          break;
        }
        // Shortens the wait so the timeout is noticed on time: with a limit of 5000 ms and 4970
        // idle, the poll lasts at most 30 ms instead of 100.
        waitMs = static_cast<int>(std::min<long long>(waitMs, FOptions.ReceiveTimeout - idle));
      }
      Curl().curl_multi_poll(FMulti, nullptr, 0, std::max(waitMs, 1), nullptr);
    }
    // Every way out of the loop passes here. Removal aborts an unfinished transfer and lets the
    // next Perform add the handle again.
    Curl().curl_multi_remove_handle(FMulti, FEasy);
    return result;
  }

  THttpTransportError Finish(CURLcode ACode) {
    // OnWrite stops a transfer by returning 0, which libcurl reports as a write error. The flags
    // are therefore tested before ACode, to give the real cause. A declined body counts as
    // success, but Complete is not called.
    if (FError) return {};
    if (FTooLarge)
      return CurlError(CURLE_FILESIZE_EXCEEDED,
                       ("Response body larger than " + std::to_string(FOptions.MaxBodySize) + " bytes").c_str());
    if (FDeclined) return {};
    if (ACode != CURLE_OK) return CurlError(ACode, FErrorText);
    try {
      // An answer without a body never reaches OnWrite, so its headers are handed up here.
      if (!SendHeaders()) return {};
      FHandler->Complete();
    } catch (...) {
      FError = std::current_exception();
    }
    return {};
  }

  bool Connected() {
    curl_off_t connect = 0;
    Curl().curl_easy_getinfo(FEasy, CURLINFO_CONNECT_TIME_T, &connect);
    if (connect <= 0) return false;
    curl_off_t tls = 0;
    Curl().curl_easy_getinfo(FEasy, CURLINFO_APPCONNECT_TIME_T, &tls);
    char* scheme = nullptr;
    Curl().curl_easy_getinfo(FEasy, CURLINFO_SCHEME, &scheme);
    // An https connection counts only once the TLS handshake is done. Plain http has no handshake
    // and leaves tls at 0, so the scheme decides.
    return tls > 0 || (scheme && SameText(scheme, "http"));
  }

  bool Cancelled() {
    std::lock_guard lock(State().Lock);
    return State().ShutDown;
  }

  // Hands the final answer's headers up once; false when the body is not wanted.
  bool SendHeaders() {
    if (FHeadersSent) return !FDeclined;
    // Set before the handler is called, so a HeadersAvailable that throws is not called a second
    // time.
    FHeadersSent = true;
    long status = 0;
    Curl().curl_easy_getinfo(FEasy, CURLINFO_RESPONSE_CODE, &status);
    FHeaders.Status = static_cast<int>(status);
    FDeclined = !FHandler->HeadersAvailable(FHeaders);
    return !FDeclined;
  }

  static size_t OnHeader(char* AData, size_t ASize, size_t ACount, void* ASelf) {
    auto* self = static_cast<TCurlSession*>(ASelf);
    const std::string_view line(AData, ASize * ACount);
    self->FLastActivity = TClock::now();
    // Each answer begins with a status line, so after a redirect from 301 to 200 only the headers
    // of the 200 remain.
    if (line.starts_with("HTTP/")) self->FHeaders.Lines.clear();
    else if (!Trim(line).empty()) self->FHeaders.Lines.emplace_back(TrimRight(line));
    return ASize * ACount;
  }

  static size_t OnWrite(char* AData, size_t ASize, size_t ACount, void* ASelf) {
    auto* self = static_cast<TCurlSession*>(ASelf);
    const size_t size = ASize * ACount;
    self->FLastActivity = TClock::now();
    try {
      if (!self->SendHeaders()) return 0;
      // Tested before delivery: with a limit of 100 and 90 received, a chunk of 10 still passes,
      // while one of 20 is refused whole.
      if (self->FReceived + size > self->FOptions.MaxBodySize) {
        self->FTooLarge = true;
        return 0;
      }
      self->FReceived += size;
      self->FHandler->DataAvailable(AData, size);
      return size;
    } catch (...) {
      self->FError = std::current_exception();
      return 0;
    }
  }

  THttpSessionOptions FOptions;
  CURL* FEasy = nullptr;
  CURLM* FMulti = nullptr;
  // libcurl writes here during a transfer, so the buffer must live as long as the easy handle uses
  // it.
  char FErrorText[CURL_ERROR_SIZE] = {};
  IHttpResponseHandler* FHandler = nullptr;
  TCurlHeaders FHeaders;
  bool FHeadersSent = false;
  bool FDeclined = false;
  bool FTooLarge = false;
  std::size_t FReceived = 0;
  std::exception_ptr FError;
  TClock::time_point FLastActivity;
};

}  // namespace

// Returns null exactly when AError.Code is not 0.
std::unique_ptr<IHttpSession> CreateHttpSession(const THttpSessionOptions& AOptions, THttpTransportError& AError) {
  AError = {};
  {
    std::lock_guard lock(State().Lock);
    if (State().InitCount == 0) AError = CurlError(CURLE_FAILED_INIT, "The HTTP transport is not initialised");
    else if (State().ShutDown) AError = CurlError(CURLE_ABORTED_BY_CALLBACK, "HTTP requests are shut down");
    else if (const std::string failure = StartCurl(); !failure.empty()) AError = CurlError(CURLE_FAILED_INIT, failure.c_str());
  }
  if (AError.Code != 0) return nullptr;
  // The lock is already released, so opening the handles does not hold up other requests.
  auto session = std::make_unique<TCurlSession>(AOptions);
  AError = session->Open();
  if (AError.Code != 0) return nullptr;
  return session;
}

void HttpTransportInitialize() {
  std::lock_guard lock(State().Lock);
  // Loads nothing: StartCurl does that when the first session is made.
  ++State().InitCount;
  State().ShutDown = false;
}

void HttpTransportShutdown() {
  std::lock_guard lock(State().Lock);
  State().ShutDown = true;
  // Only wakes the requests and does not wait; each one then sees ShutDown through Cancelled and
  // ends itself.
  for (TCurlSession* session : State().Running) session->Wake();
}

void HttpTransportFinalize() {
  // Takes the lock itself, and the mutex is not recursive, so this call must come before the lock
  // below. Never call this function from a response handler: it would wait for the request it runs
  // in.
  HttpTransportShutdown();
  std::unique_lock lock(State().Lock);
  // Cancelled requests leave within a poll step; libcurl must not be released under them.
  State().Idle.wait(lock, [] { return State().Running.empty(); });
  // The order of the tests matters: the count never drops below 0, and it is decremented even when
  // libcurl was never started.
  if (State().InitCount > 0 && --State().InitCount == 0 && State().CurlStarted) {
    Curl().curl_global_cleanup();
    State().CurlStarted = false;
  }
}
