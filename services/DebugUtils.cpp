/*
 * Writes the program's log: plain entries, exception reports and stack addresses all end in
 * TLogger::LogMessage, which formats one entry and appends it to the file. The global logger and
 * the file error hook sit behind separate mutexes and are copied out before use, so neither mutex
 * is held while an entry is written. LogWithStack takes the stack on the calling thread and hands
 * the finished text to the main thread, where TLoggerObject looks the logger up. TLockStackInfo
 * only records and formats; it writes nothing itself.
 */
#include "services/DebugUtils.h"

#include <cxxabi.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "platform/FatalSignals.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr int kWriteAttempts = 5;
constexpr auto kRetryPause = std::chrono::milliseconds(100);
constexpr int kStackDepth = 16;

std::mutex gLoggerLock;
std::shared_ptr<TLogger> gLogger;

std::mutex gHookLock;
TFileErrorInfoHook gFileErrorInfoHook;

std::string FormatLogTime(std::chrono::system_clock::time_point ATime) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(ATime);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(ATime.time_since_epoch()).count() % 1000;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::string AddressLines(const std::uintptr_t* AAddresses, std::size_t ACount) {
  std::string text;
  // The break comes before each address, so the list can be appended straight to a heading such as
  // "Stack:".
  for (std::size_t i = 0; i < ACount; ++i) {
    text += kLineBreak;
    text += fmt::format("{:016X}", AAddresses[i]);
  }
  return text;
}

// The object an exception_ptr holds; it lives as long as the pointer does.
const std::exception* Unpack(const std::exception_ptr& AError) {
  if (!AError) return nullptr;
  try {
    std::rethrow_exception(AError);
  } catch (const std::exception& e) {
    // The address stays valid after the handler ends, because rethrow_exception throws the held
    // object itself under this ABI, not a copy.
    return &e;
  } catch (...) {
    return nullptr;
  }
}

std::string MessageOf(const std::exception& E) {
  if (const auto* own = dynamic_cast<const Exception*>(&E)) return own->Message();
  return E.what();
}

std::string ClassOf(const std::exception& E) {
  if (const auto* own = dynamic_cast<const Exception*>(&E)) return own->ClassName();
  return LogClassName(typeid(E));
}

}  // namespace

TLogger::TLogger(std::string AFileName, std::int32_t AClearIfSize) : FFileName(std::move(AFileName)) {
  namespace fs = std::filesystem;
  const fs::path path(FFileName);
  std::error_code ignored;  // a folder that cannot be made shows up as a file that cannot be opened
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  // Append mode creates a missing file and leaves the content of an existing one alone, so the
  // size check below has a file to look at.
  std::FILE* file = std::fopen(FFileName.c_str(), "ab");
  if (!file) throw EInOutError(fmt::format("Cannot open the log {}: {}", FFileName, SysErrorMessage(errno)));
  std::fclose(file);
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // A file of exactly the limit is kept, and a limit of 0 empties any file that has content. A
  // failed truncation lands in the same error variable and raises below.
  if (!error && static_cast<std::int64_t>(size) > static_cast<std::int64_t>(AClearIfSize))
    fs::resize_file(path, 0, error);
  if (error) throw EInOutError(fmt::format("Cannot prepare the log {}: {}", FFileName, error.message()));
}

bool TLogger::TryWrite(const std::string& ALine) {
  std::FILE* file = std::fopen(FFileName.c_str(), "ab");
  if (!file) return false;
  const bool written = std::fwrite(ALine.data(), 1, ALine.size(), file) == ALine.size();
  // Buffered bytes may reach the file only in fclose, so its result counts too. It stands first in
  // the condition so that the file is closed after a short write as well.
  return std::fclose(file) == 0 && written;
}

void TLogger::LogMessage(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage) {
  std::string line;
  try {
    line = "[" + FormatLogTime(std::chrono::system_clock::now()) + "] ";
    if (!AClass.empty()) {
      line += AClass;
      line += '.';
    }
    line += AFunctionName;
    line += ": ";
    line += AMessage;
    line += kLineBreak;
  } catch (...) {
    return;  // out of memory: the entry is lost, the caller goes on
  }
  // Held across the retries, which keeps the entries of different threads apart. While the file
  // cannot be written, other threads logging here wait through up to four pauses, 400 ms, for each
  // entry ahead of them.
  TMonitorLock lock(FLock);
  for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
    if (TryWrite(line)) return;
    if (attempt < kWriteAttempts) std::this_thread::sleep_for(kRetryPause);
  }
}

void TLogger::LogMessage(std::string_view AFunctionName, std::string_view AMessage) {
  LogMessage({}, AFunctionName, AMessage);
}

// With class and function both empty the line reads "[time] : message".
void TLogger::LogMessage(std::string_view AMessage) { LogMessage({}, {}, AMessage); }

void TLogger::LogDebug(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage) {
  LogMessage(AClass, AFunctionName, AMessage);
}

void TLogger::Error(const std::exception& E) {
  std::string text = MessageOf(E);
  const std::exception* innermost = &E;
  std::exception_ptr keepAlive;
  // Walks from the outer error inwards: "A" caused by "B" gives "A", a line break and "B.". The
  // walk ends at an error without an inner one, at one that is not an Exception and so cannot name
  // its cause, or before an inner object that is not a std::exception.
  for (const auto* own = dynamic_cast<const Exception*>(&E); own && own->InnerException();) {
    std::exception_ptr inner = own->InnerException();
    const std::exception* next = Unpack(inner);
    if (!next) break;
    // Keeps the innermost object alive until its class and stack are read after the loop.
    keepAlive = std::move(inner);
    innermost = next;
    const std::string message = MessageOf(*next);
    if (!message.empty()) {
      text += kLineBreak;
      text += message;
      text += '.';
    }
    own = dynamic_cast<const Exception*>(next);
  }
  // Adds a full stop unless the text ends in one or in a character that sorts below it, such as
  // ')' or '!'. The unsigned cast makes the high bytes of UTF-8 text count as above it; as signed
  // char they would be negative.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';

  const auto* innermostOwn = dynamic_cast<const Exception*>(innermost);
  if (innermostOwn) {
    TFileErrorInfoHook hook;
    {
      // The hook is copied so that it runs outside the lock; a hook that installed another hook
      // would otherwise lock gHookLock twice on one thread.
      std::lock_guard lock(gHookLock);
      hook = gFileErrorInfoHook;
    }
    if (hook) {
      std::string layers;
      try {
        layers = hook(*innermostOwn);
      } catch (...) {
        layers.clear();  // the description is an aid; the entry itself must still be written
      }
      if (!layers.empty()) {
        text += kLineBreak;
        text += layers;
      }
    }
  }
  text += kLineBreak;
  text += "Stack:";
  // Only an Exception carries the stack of its raising; for other types the heading stands alone.
  if (innermostOwn) text += GetStackInfoString(innermostOwn->StackTrace());
  LogMessage(ClassOf(*innermost), "Exception", text);
}

void TLogger::Error(const std::exception_ptr& E) {
  if (const std::exception* error = Unpack(E)) {
    Error(*error);
    return;
  }
  // Reached with a thrown object that is not a std::exception: nothing can be read from it, so the
  // entry is a bare heading. A null pointer writes nothing.
  if (E) LogMessage("", "Exception", std::string(kLineBreak) + "Stack:");
}

std::shared_ptr<TLogger> Logger() {
  std::lock_guard lock(gLoggerLock);
  return gLogger;
}

void SetLogger(std::shared_ptr<TLogger> ACurrentLogger) {
  {
    std::lock_guard lock(gLoggerLock);
    // Done under the same lock as the swap, so two concurrent calls cannot leave crash traces
    // pointing at one logger's file while entries go to the other's.
    PlatformSetFatalSignalLog(ACurrentLogger ? ACurrentLogger->FileName() : std::string());
    gLogger.swap(ACurrentLogger);
  }
  // The previous logger goes when its last user is done with it, outside the lock.
}

void SetFileErrorInfoHook(TFileErrorInfoHook AHook) {
  std::lock_guard lock(gHookLock);
  gFileErrorInfoHook = std::move(AHook);
}

std::string GetStackInfoString(const TStackTrace& AStack) {
  return AddressLines(AStack.data(), AStack.size());
}

std::string LogClassName(const std::type_info& AType) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free as the deleter. When it fails, the
  // raw type name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(AType.name());
}

[[gnu::noinline]] void LogWithStack(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage) {
  // By frame pointers: the unwinder's search of its tables cost more than the rest of a
  // network event's handling, and every received event is logged so.
  std::uintptr_t stack[kStackDepth];
  // Captured here, on the calling thread, because by the time a queued entry is written the stack
  // would be the main thread's.
  const int count = CaptureFramePointers(stack, kStackDepth);
  std::string message(AMessage);
  message += AddressLines(stack, static_cast<std::size_t>(std::max(count, 0)));
  TLoggerObject::Post(
      std::make_unique<TLoggerObject>(std::string(AClass), std::string(AFunctionName), std::move(message)),
      nullptr);
}

void LogOutputDebug(std::string_view AClass, std::string_view AFunctionName, std::string_view AMessage) {
  if (const auto logger = Logger()) logger->LogMessage(AClass, AFunctionName, AMessage);
}

void TLoggerObject::Post(std::unique_ptr<TLoggerObject> AEntry, const TThread* AThread) {
  // A shared pointer makes the closure copyable, which one holding a unique_ptr would not be; the
  // entry is freed with the last copy.
  std::shared_ptr<const TLoggerObject> entry(std::move(AEntry));
  TThread::Queue(AThread, [entry] { entry->Queue(); });
}

void TLoggerObject::Queue() const {
  // The logger is looked up when the entry runs, not when it was posted: an entry that outlasts
  // the logger is dropped, and one posted before a replacement goes to the new logger.
  if (const auto logger = Logger()) logger->LogMessage(FClass, FFunctionName, FMessage);
}

[[gnu::noinline]] void TLockStackInfo::InitOnCurrentStack(std::string_view AInfo) {
  Time = std::chrono::system_clock::now();
  // The 1 leaves out this method's own frame. That relies on the method not being inlined; without
  // a frame of its own, the caller's would be dropped instead.
  StackSize = CaptureFramePointers(LastLockStack.data(), static_cast<int>(LastLockStack.size()), 1);
  LockInfo.assign(AInfo);  // keeps the text's memory from one lock to the next
}

std::string TLockStackInfo::GetLockInfo() const {
  // StackSize is clamped to 0..16 before use, so the array is not read past its end.
  const std::string addresses = AddressLines(LastLockStack.data(), std::min(static_cast<std::size_t>(std::max(StackSize, 0)), LastLockStack.size()));
  if (addresses.empty()) return {};
  return " " + FormatLogTime(Time) + " Locked by:" + addresses + std::string(kLineBreak) + LockInfo;
}

void InstallFatalSignalHandlers() { PlatformInstallFatalSignalHandlers(); }

void WaitDebugger() {}
