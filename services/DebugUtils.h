#pragma once
// The one log file, stack traces of exceptions and logged calls, and lock holders' stacks.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "core/SysUtils.h"
#include "core/Threads.h"

// A plain-text log written line by line; any thread may log. The file is opened, appended to
// and closed for every entry, so the log is complete on disk after each line.
class TLogger {
public:
  // Creates the file (and its folder) when missing and empties it when it is larger than
  // AClearIfSize bytes. Raises EInOutError when the file cannot be created.
  TLogger(std::string AFileName, std::int32_t AClearIfSize);

  // One line "[time] class.function: message"; an empty class leaves out "class.". A write
  // is tried five times 100 ms apart, then dropped: logging never raises.
  void LogMessage(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage);
  void LogMessage(std::string_view AFunctionName, std::string_view AMessage);
  void LogMessage(std::string_view AMessage);
  void LogDebug(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage);
  // One entry for an error: its message and those of its inner errors, the file manager's
  // layers for file errors, and "Stack:" with the stack where the innermost one was raised.
  void Error(const std::exception& E);
  void Error(const std::exception_ptr& E);

  const std::string& FileName() const { return FFileName; }

private:
  bool TryWrite(const std::string& ALine);

  std::string FFileName;
  TMonitor FLock;
};

// The global logger; null before start-up creates it and after shut-down. Callers keep the
// returned reference while they log, so replacing the logger meanwhile is safe.
std::shared_ptr<TLogger> Logger();
// Replaces the global logger (null removes it); also points crash traces at its file.
void SetLogger(std::shared_ptr<TLogger> ACurrentLogger);

// The file manager's description of its layers, added to log entries of file errors. The file
// manager installs it; it returns "" for an error that does not concern it.
using TFileErrorInfoHook = std::function<std::string(const Exception& AInnermost)>;
void SetFileErrorInfoHook(TFileErrorInfoHook AHook);

// The stack part of exception entries: each address on a line of its own, 16 hex digits.
std::string GetStackInfoString(const TStackTrace& AStack);

// The readable name of a type, as class names appear in the log.
std::string LogClassName(const std::type_info& AType);
template <class T>
  requires std::is_class_v<T>
std::string LogClassName(const T* AObject) {
  return AObject ? LogClassName(typeid(*AObject)) : std::string();
}

// Appends up to 16 return addresses of the current stack to AMessage and writes the entry on
// the main thread: at once when called there, otherwise queued (tied to nothing).
void LogWithStack(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage);
template <class T>
  requires std::is_class_v<T>
void LogWithStack(const T* AObject, std::string_view AFunctionName, std::string_view AMessage) {
  LogWithStack(LogClassName(AObject), AFunctionName, AMessage);
}

// Writes at once through the global logger on the calling thread.
void LogOutputDebug(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage);
template <class T>
  requires std::is_class_v<T>
void LogOutputDebug(const T* AObject, std::string_view AFunctionName, std::string_view AMessage) {
  LogOutputDebug(LogClassName(AObject), AFunctionName, AMessage);
}

// One log entry on its way to the main thread.
class TLoggerObject {
public:
  TLoggerObject(std::string AClass, std::string AFunctionName, std::string AMessage)
      : FClass(std::move(AClass)), FFunctionName(std::move(AFunctionName)), FMessage(std::move(AMessage)) {}
  // Queues the entry's writing to the main thread tied to AThread (null: to nothing); an
  // entry tied to a thread is dropped when that thread object is destroyed first.
  static void Post(std::unique_ptr<TLoggerObject> AEntry, const TThread* AThread);
  // Writes the entry through the global logger (nothing without one).
  void Queue() const;

private:
  std::string FClass;
  std::string FFunctionName;
  std::string FMessage;
};

// Who took a lock, when and from where; quoted in lock time-out messages.
struct TLockStackInfo {
  std::array<std::uintptr_t, 16> LastLockStack{};
  std::int32_t StackSize = 0;
  std::string LockInfo;
  std::chrono::system_clock::time_point Time;

  // Records now, the caller's stack (without this call's own frame) and AInfo. Cheap: it is
  // taken on every lock of the lobby.
  void InitOnCurrentStack(std::string_view AInfo);
  // " <time> Locked by:" with the addresses, a line break and LockInfo; "" when nothing was
  // captured.
  std::string GetLockInfo() const;
};

// Points the crash handler (SIGSEGV, SIGBUS, SIGFPE, SIGABRT) at the log: the stack of a
// crash is appended to the current logger's file before the process dies.
void InstallFatalSignalHandlers();

// Waits for nothing; the hook where a debugger could be awaited when the main window shows.
void WaitDebugger();
