#pragma once
// The project's exception base and the run-time errors every layer raises.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// Return addresses of the stack where an exception was raised, innermost first.
using TStackTrace = std::vector<std::uintptr_t>;

// Captures up to AMaxFrames return addresses of the caller's stack, skipping ASkip frames.
TStackTrace CaptureStackTrace(int ASkip = 0, int AMaxFrames = 16);

// The same into AFrames, returning how many, found by following the frame pointers that every
// file of the project keeps: a few loads a frame where the unwinder searches its tables, cheap
// enough to take on every lock. It stops where the chain leaves the thread's stack or stops
// rising, as it may after a library frame that keeps no frame pointer.
int CaptureFramePointers(std::uintptr_t* AFrames, int AMaxFrames, int ASkip = 0);

// Base of every error the system raises: class name, message, inner exception, stack.
class Exception : public std::exception {
public:
  explicit Exception(std::string AMessage);
  Exception(std::string AMessage, std::exception_ptr AInner);

  virtual const char* ClassName() const noexcept { return "Exception"; }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string AMessage) { FMessage = std::move(AMessage); }
  const std::exception_ptr& InnerException() const noexcept { return FInner; }
  const TStackTrace& StackTrace() const noexcept { return FStack; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
  std::exception_ptr FInner;
  TStackTrace FStack;
};

// Declares an exception class with its class name; constructors are inherited.
#define TV_DECLARE_EXCEPTION(AName, ABase)                                        \
  class AName : public ABase {                                                    \
  public:                                                                         \
    using ABase::ABase;                                                           \
    const char* ClassName() const noexcept override { return #AName; }            \
  }

// An exception whose message has a fixed text; the constructor without arguments uses it.
#define TV_DECLARE_EXCEPTION_TEXT(AName, ABase, AText)                            \
  class AName : public ABase {                                                    \
  public:                                                                         \
    using ABase::ABase;                                                           \
    AName() : ABase(AText) {}                                                     \
    const char* ClassName() const noexcept override { return #AName; }            \
  }

TV_DECLARE_EXCEPTION_TEXT(EArgumentOutOfRangeException, Exception, "Argument out of range");
TV_DECLARE_EXCEPTION(EArgumentException, Exception);
TV_DECLARE_EXCEPTION_TEXT(EIntOverflow, Exception, "Integer overflow");
TV_DECLARE_EXCEPTION_TEXT(ERangeError, Exception, "Range check error");
TV_DECLARE_EXCEPTION_TEXT(EOutOfMemory, Exception, "Out of memory");
TV_DECLARE_EXCEPTION_TEXT(EZeroDivide, Exception, "Division by zero");
TV_DECLARE_EXCEPTION_TEXT(EAbstractError, Exception, "Abstract Error");
TV_DECLARE_EXCEPTION(ENotSupportedException, Exception);
TV_DECLARE_EXCEPTION(ENotImplemented, Exception);
TV_DECLARE_EXCEPTION(EInvalidOperation, Exception);
TV_DECLARE_EXCEPTION(EConvertError, Exception);
TV_DECLARE_EXCEPTION(EAssertionFailed, Exception);
TV_DECLARE_EXCEPTION(EStreamError, Exception);
TV_DECLARE_EXCEPTION_TEXT(EReadError, EStreamError, "Stream read error");
TV_DECLARE_EXCEPTION_TEXT(EWriteError, EStreamError, "Stream write error");
TV_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
TV_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
TV_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
TV_DECLARE_EXCEPTION(EInOutError, Exception);
TV_DECLARE_EXCEPTION(EFileNotFoundException, EInOutError);
TV_DECLARE_EXCEPTION(EDirectoryNotFoundException, EInOutError);
TV_DECLARE_EXCEPTION(EInvalidArgument, Exception);
TV_DECLARE_EXCEPTION(EInvalidOpException, Exception);
// A keyed collection refused a duplicate ("Duplicates not allowed") or lacks a key ("Item not found").
TV_DECLARE_EXCEPTION(EListError, Exception);

// An error reported by the operating system or a driver, with its code.
class EOSError : public Exception {
public:
  using Exception::Exception;
  EOSError(std::string AMessage, std::uint32_t AErrorCode)
      : Exception(std::move(AMessage)), FErrorCode(AErrorCode) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  std::uint32_t ErrorCode() const noexcept { return FErrorCode; }

private:
  std::uint32_t FErrorCode = 0;
};
TV_DECLARE_EXCEPTION(EThread, Exception);
TV_DECLARE_EXCEPTION(ETimeout, Exception);
TV_DECLARE_EXCEPTION(EZLibError, Exception);
TV_DECLARE_EXCEPTION(EZCompressionError, EZLibError);
TV_DECLARE_EXCEPTION(EZDecompressionError, EZLibError);
TV_DECLARE_EXCEPTION(EEncodingError, Exception);

// An object is not of the class a caller relies on.
TV_DECLARE_EXCEPTION_TEXT(EInvalidCast, Exception, "Invalid class typecast");

// The silent abort: work given up on purpose, not reported as an error.
TV_DECLARE_EXCEPTION_TEXT(EAbort, Exception, "Operation aborted");

// An error of a worker thread carried to the main thread inside another exception.
TV_DECLARE_EXCEPTION(EWrapper, Exception);

// Raises EAssertionFailed "AMessage (AFile, line ALine)".
[[noreturn]] void AssertionFailed(std::string_view AMessage, const char* AFile, int ALine);

// A developer check that stays in release builds; the text names the source file and line.
#define TV_ASSERT(ACondition, AMessage)                                           \
  do {                                                                            \
    if (!(ACondition)) ::AssertionFailed((AMessage), __FILE__, __LINE__);         \
  } while (0)

// The class name and message of any exception held in AError (empty class name for a
// non-project exception, "" message for an unknown one).
struct TExceptionInfo {
  std::string ClassName;
  std::string Message;
  const Exception* Project = nullptr;  // set when the error is one of ours
};
TExceptionInfo DescribeException(const std::exception_ptr& AError);

// errno as text, for error messages of system calls.
std::string SysErrorMessage(int AErrorCode);
