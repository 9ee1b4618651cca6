#include "core/SysUtils.h"

#include <execinfo.h>
#include <pthread.h>

#include <cstring>
#include <fmt/format.h>

[[gnu::noinline]] TStackTrace CaptureStackTrace(int ASkip, int AMaxFrames) {
  constexpr int kLimit = 64;
  constexpr int kSpare = 3;  // room for frames a sanitizer's unwinder puts in front
  void* frames[kLimit];
  const int wanted = std::min(kLimit, AMaxFrames + ASkip + 1 + kSpare);
  const int count = backtrace(frames, wanted);
  // Start at our caller's frame wherever the unwinder put it, not at a fixed index.
  void* const caller = __builtin_return_address(0);
  int first = 1;
  for (int i = 0; i < std::min(count, 1 + kSpare); ++i)
    if (frames[i] == caller) {
      first = i;
      break;
    }
  TStackTrace result;
  for (int i = first + ASkip; i < count && static_cast<int>(result.size()) < AMaxFrames; ++i)
    result.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
  return result;
}

namespace {

// The top of the calling thread's stack (its highest address), 0 when unknown; looked up once
// a thread (for the main thread the lookup reads the process's memory map).
std::uintptr_t StackTop() {
  thread_local const std::uintptr_t top = [] {
    std::uintptr_t result = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return result;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) result = reinterpret_cast<std::uintptr_t>(low) + size;
    pthread_attr_destroy(&attributes);
    return result;
  }();
  return top;
}

}  // namespace

[[gnu::noinline]] int CaptureFramePointers(std::uintptr_t* AFrames, int AMaxFrames, int ASkip) {
  // A frame holds its caller's frame pointer and, above it, the return address into the
  // caller. Every frame read lies between this one and the top of the stack, so a chain that
  // goes astray (a library frame may use the register for something else) reads only
  // mapped stack and ends, at worst, with addresses that mean nothing.
  const std::uintptr_t top = StackTop();
  constexpr std::uintptr_t kFrameSize = 2 * sizeof(std::uintptr_t);
  auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  int count = 0;
  while (count < AMaxFrames && frame % sizeof(std::uintptr_t) == 0 && top >= kFrameSize && frame <= top - kFrameSize) {
    const auto* words = reinterpret_cast<const std::uintptr_t*>(frame);
    const std::uintptr_t caller = words[0];
    const std::uintptr_t returnAddress = words[1];
    if (returnAddress == 0) break;
    if (ASkip > 0)
      --ASkip;
    else
      AFrames[count++] = returnAddress;
    if (caller <= frame) break;
    frame = caller;
  }
  return count;
}

Exception::Exception(std::string AMessage)
    : FMessage(std::move(AMessage)), FStack(CaptureStackTrace(1)) {}

Exception::Exception(std::string AMessage, std::exception_ptr AInner)
    : FMessage(std::move(AMessage)), FInner(std::move(AInner)), FStack(CaptureStackTrace(1)) {}

void AssertionFailed(std::string_view AMessage, const char* AFile, int ALine) {
  throw EAssertionFailed(fmt::format("{} ({}, line {})", AMessage, AFile, ALine));
}

TExceptionInfo DescribeException(const std::exception_ptr& AError) {
  TExceptionInfo info;
  if (!AError) return info;
  try {
    std::rethrow_exception(AError);
  } catch (const Exception& e) {
    info.ClassName = e.ClassName();
    info.Message = e.Message();
    info.Project = &e;  // the exception object lives as long as AError
  } catch (const std::exception& e) {
    info.Message = e.what();
  } catch (...) {
  }
  return info;
}

std::string SysErrorMessage(int AErrorCode) {
  char buffer[256];
  return strerror_r(AErrorCode, buffer, sizeof buffer);  // GNU variant returns the text
}
