#include "core/SysUtils.h"

#include <execinfo.h>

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
