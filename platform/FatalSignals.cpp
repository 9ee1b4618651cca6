#include "platform/FatalSignals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

// Everything the handler touches is preallocated: it may only make async-signal-safe calls.
namespace {

constexpr std::size_t kPathSize = 4096;
constexpr int kMaxFrames = 16;

// Two path buffers: a new path is written into the idle one, then published by its index.
char gPaths[2][kPathSize];
std::atomic<int> gActivePath{-1};
std::mutex gPathLock;
std::atomic<long> gUtcOffsetSeconds{0};

// A fixed buffer the handler formats into.
struct TSignalText {
  char Data[2048];
  std::size_t Length = 0;

  void Add(const char* AText) {
    while (*AText && Length < sizeof Data) Data[Length++] = *AText++;
  }
  void AddNumber(unsigned long AValue, int AWidth) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + AValue % 10);
      AValue /= 10;
    } while (AValue != 0 && count < 24);
    for (int i = count; i < AWidth; ++i) Add("0");
    while (count > 0 && Length < sizeof Data) Data[Length++] = digits[--count];
  }
  void AddHex16(std::uintptr_t AValue) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int shift = 60; shift >= 0; shift -= 4)
      if (Length < sizeof Data) Data[Length++] = kHex[(AValue >> shift) & 0xF];
  }
};

// Local date and time from the epoch by arithmetic alone (no locale, no allocation).
void AddTimestamp(TSignalText& AText) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long local = now.tv_sec + gUtcOffsetSeconds.load(std::memory_order_relaxed);
  long long days = local / 86400;
  long long seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  AText.Add("[");
  AText.AddNumber(static_cast<unsigned long>(year), 4);
  AText.Add("-");
  AText.AddNumber(static_cast<unsigned long>(month), 2);
  AText.Add("-");
  AText.AddNumber(static_cast<unsigned long>(day), 2);
  AText.Add(" ");
  AText.AddNumber(static_cast<unsigned long>(seconds / 3600), 2);
  AText.Add(":");
  AText.AddNumber(static_cast<unsigned long>(seconds / 60 % 60), 2);
  AText.Add(":");
  AText.AddNumber(static_cast<unsigned long>(seconds % 60), 2);
  AText.Add(".");
  AText.AddNumber(static_cast<unsigned long>(now.tv_nsec / 1000000), 3);
  AText.Add("] ");
}

const char* SignalName(int ASignal) {
  switch (ASignal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void OnFatalSignal(int ASignal) {
  const int savedErrno = errno;
  // A second fault inside this handler ends the process with the default action.
  signal(ASignal, SIG_DFL);
  const int active = gActivePath.load(std::memory_order_acquire);
  if (active >= 0) {
    const int file = open(gPaths[active], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) {
      TSignalText text;
      AddTimestamp(text);
      text.Add("FatalSignal: ");
      text.Add(SignalName(ASignal));
      text.Add(" (");
      text.AddNumber(static_cast<unsigned long>(ASignal), 1);
      text.Add(")\r\nStack:");
      void* frames[kMaxFrames + 1];
      const int count = backtrace(frames, kMaxFrames + 1);
      for (int i = 1; i < count; ++i) {  // frame 0 is this handler
        text.Add("\r\n");
        text.AddHex16(reinterpret_cast<std::uintptr_t>(frames[i]));
      }
      text.Add("\r\n");
      std::size_t written = 0;
      while (written < text.Length) {
        const ssize_t n = write(file, text.Data + written, text.Length - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
      close(file);
    }
  }
  errno = savedErrno;
  // Pending until the handler returns (the signal is blocked here), then the default action.
  raise(ASignal);
}

}  // namespace

void PlatformSetFatalSignalLog(const std::string& AFileName) {
  std::lock_guard lock(gPathLock);
  if (AFileName.empty() || AFileName.size() >= kPathSize) {
    gActivePath.store(-1, std::memory_order_release);
    return;
  }
  const int idle = gActivePath.load(std::memory_order_relaxed) == 0 ? 1 : 0;
  std::memcpy(gPaths[idle], AFileName.c_str(), AFileName.size() + 1);
  gActivePath.store(idle, std::memory_order_release);
}

void PlatformInstallFatalSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The first backtrace loads the unwinder; it must not happen inside the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    gUtcOffsetSeconds.store(local.tm_gmtoff);
    // A stack overflow leaves no stack for the handler: give it one of its own.
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) sigaction(fatal, &action, nullptr);
  });
}
