#pragma once
// Loopback servers for the HTTP tests: a scripted plain HTTP server on 127.0.0.1 and a TLS
// server with a throwaway self-signed certificate. Both stop with their object.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

// Answers each connection with the raw bytes its handler returns for the request head;
// an empty answer holds the connection open, silent, until the server stops.
class THttpTestServer {
public:
  using THandler = std::function<std::string(const std::string& ARequest)>;

  explicit THttpTestServer(THandler AHandler);
  ~THttpTestServer();

  int Port() const { return FPort; }
  std::string Url(const std::string& APath) const;
  std::vector<std::string> Requests() const;

  // A complete answer with Content-Length.
  static std::string Response(int AStatus, const std::string& AContentType, const std::string& ABody,
                              const std::string& AExtraHeaders = {});

private:
  void Loop();
  void Serve(int ASocket);

  THandler FHandler;
  int FListen = -1;
  int FStopPipe[2] = {-1, -1};
  int FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  std::vector<std::string> FRequests;
};

// An HTTPS server (openssl s_server) with a throwaway self-signed certificate for "localhost".
// Each file holds a complete raw HTTP answer served for "/<name>"; the server ends after one
// connection or with the object.
class TTlsTestServer {
public:
  explicit TTlsTestServer(const std::vector<std::pair<std::string, std::string>>& AFiles = {});
  ~TTlsTestServer();
  int Port() const { return FPort; }
  bool Started() const { return FPid > 0; }
  // The certificate, to trust it explicitly.
  std::string CertFile() const { return FDir / "cert.pem"; }
  std::string Url(const std::string& APath) const { return "https://localhost:" + std::to_string(FPort) + APath; }

private:
  TTempDir FDir;
  int FPid = -1;
  int FPort = 0;
};

// A loopback port nothing listens on.
int UnusedLoopbackPort();
