#pragma once
// Wildcard masks of file names: "?" one character, "*" any run, ";" between alternatives.

#include <string>
#include <string_view>
#include <vector>

enum TMaskElementType {
  metVal,   // literal text
  metAst,   // any run of characters
  metSym,   // one character
  metReset  // start of another alternative
};

struct TMaskElement {
  TMaskElementType Element = metVal;
  std::string Value;  // the literal of a metVal
};

// A mask compiled on first use. A name matches when any alternative matches it whole; letters
// compare without regard to case and "*" tries every length.
class TFileMask {
public:
  TFileMask() = default;
  TFileMask(std::string AMask) { SetMask(std::move(AMask)); }
  TFileMask(const char* AMask) { SetMask(AMask); }

  void SetMask(std::string AMask);
  const std::string& Mask() const { return FMask; }
  const std::vector<TMaskElement>& Processed() const { return FProcessed; }
  // Compiles with the default symbols "?*;" unless empty or compiled already.
  void Initialize();
  // ASymbols: the one-character wildcard, the any-run wildcard, optionally the separator of
  // alternatives and optionally the escape character. ENotSupportedException otherwise.
  void CustomMask(std::string_view AMask, std::string_view ASymbols);
  // An empty Value matches only the empty mask.
  bool Compare(std::string_view Value);

private:
  // One character of an alternative, ready for matching.
  struct TToken {
    enum TKind : unsigned char { tkChar, tkOne, tkRun } Kind;
    char32_t Char;  // folded, for tkChar
  };
  void Compile(std::string_view AMask, std::string_view ASymbols);

  std::string FMask;
  std::vector<TMaskElement> FProcessed;
  std::vector<std::vector<TToken>> FAlternatives;
  bool FCompiled = false;
};
