#pragma once
// The message loop of the main thread. The main loop and every nested loop (waits, modal
// screens) turn the same crank: pending window events, due timers, calls queued to the main
// thread, then a frame for every invalidated window.

#include <cstdint>
#include <exception>
#include <functional>

class TMessageLoop {
public:
  // One pass. When nothing is ready it first waits up to AWaitMs (INFINITE: until something
  // happens), never past the next timer. True when anything ran.
  static bool ProcessMessages(std::uint32_t AWaitMs = 0);
  // Runs passes until Terminate is called.
  static void Run();
  // Runs passes until ADone answers true (checked before each pass).
  static void RunUntil(const std::function<bool()>& ADone);
  // Ends Run at its next pass; any thread.
  static void Terminate();
  static bool Terminated();
  // Clears the terminate request (a program that runs the loop again).
  static void ResetTerminated();

  // Receives an error that escaped a handler run by the loop; the loop then goes on. Without
  // one the error propagates out of ProcessMessages.
  static void SetExceptionHandler(std::function<void(std::exception_ptr)> AHandler);
  // Runs AProc under the loop's error handling.
  static void Guarded(const std::function<void()>& AProc);
  // Called at the start of every pass, nested loops included (tests drive the program with it;
  // the program sets none). Null removes it.
  static void SetPassHook(std::function<void()> AHook);
};
