#pragma once
// The program's module initialisations: one explicit ordered list, finalised in reverse.
// Nothing registers itself through static constructors, whose order C++ leaves open.

#include <string>
#include <vector>

struct TModule {
  std::string Name;
  void (*Initialize)() = nullptr;  // may be null
  void (*Finalize)() = nullptr;    // may be null
};

// Runs the initialisations in order; finalises, in reverse, those that ran.
class TModuleList {
public:
  explicit TModuleList(std::vector<TModule> AModules) : FModules(std::move(AModules)) {}
  ~TModuleList();  // finalises what is still initialised; errors there are dropped

  // When a module's initialisation raises, the ones before it are finalised and the error
  // propagates.
  void Initialize();
  // Finalises in reverse order; every finaliser runs, the first error is raised afterwards.
  void Finalize();
  std::size_t InitializedCount() const { return FInitialized; }
  // Called with "init <name>" / "final <name>" as each step runs (start-up traces, tests).
  void SetTrace(void (*ATrace)(const std::string&)) { FTrace = ATrace; }

private:
  std::vector<TModule> FModules;
  std::size_t FInitialized = 0;
  void (*FTrace)(const std::string&) = nullptr;
};
