#pragma once
// What a test may hook into a run of the program: a pilot the message loop calls on the main
// thread at the start of every pass, nested loops included, while the interface runs. The
// program itself never sets one.

class IProgramPilot {
public:
  virtual ~IProgramPilot() = default;
  virtual void Pass() = 0;
};

// The pilot of the next RunProgram calls; null removes it.
void SetProgramPilot(IProgramPilot* APilot);
