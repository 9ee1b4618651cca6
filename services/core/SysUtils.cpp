/*
 * Captures the call stack and puts errors into words. An Exception stores the stack while it is
 * being built, and DescribeException later sorts a caught error: class name, message and object
 * for an Exception, the message alone for another std::exception, nothing for the rest.
 */
#include "services/core/SysUtils.h"

#include <execinfo.h>

#include <cstring>
#include <fmt/format.h>

TStackTrace CaptureStackTrace(int ASkip, int AMaxFrames) {
  constexpr int kLimit = 64;
  void* frames[kLimit];
  // The loop drops ASkip + 1 frames, so as many more are asked for: ASkip 1 and AMaxFrames 20 want
  // 22. The array's 64 caps it.
  const int wanted = std::min(kLimit, AMaxFrames + ASkip + 1);
  const int count = backtrace(frames, wanted);
  TStackTrace result;
  for (int i = ASkip + 1; i < count; ++i)  // +1: this function itself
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
  // std::rethrow_exception must not get a null pointer.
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
