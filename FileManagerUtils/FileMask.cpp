/*
 * Compiles a wildcard mask into lists of tokens, one list per alternative, and matches whole names
 * against them. Masks and names go through the same folding into code points, so "?" stands for
 * one character even where that takes several bytes. SetMask just stores the text and the first
 * Compare compiles it with the default symbols, while CustomMask compiles at once with its own.
 */
#include "FileManagerUtils/FileMask.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

std::u32string FoldedCodePoints(std::string_view AText) {
  std::u32string result;
  result.reserve(AText.size());
  std::size_t pos = 0;
  while (pos < AText.size()) result += FoldCodePoint(DecodeUTF8(AText, pos));
  return result;
}

}  // namespace

void TFileMask::SetMask(std::string AMask) {
  FMask = std::move(AMask);
  FProcessed.clear();
  FAlternatives.clear();
  FCompiled = false;
}

void TFileMask::Initialize() {
  // FCompiled protects the result of CustomMask: without that test Compare would compile the text
  // again with "?*;".
  if (!FMask.empty() && !FCompiled) Compile(FMask, "?*;");
}

void TFileMask::CustomMask(std::string_view AMask, std::string_view ASymbols) {
  FMask = std::string(AMask);
  Compile(AMask, ASymbols);
}

void TFileMask::Compile(std::string_view AMask, std::string_view ASymbols) {
  if (ASymbols.size() < 2 || ASymbols.size() > 4) throw ENotSupportedException("Wrong escape symbols count");
  const char one = ASymbols[0];
  const char run = ASymbols[1];
  const char reset = ASymbols.size() > 2 ? ASymbols[2] : '\0';
  const bool hasReset = ASymbols.size() > 2;
  const bool hasEscape = ASymbols.size() > 3;
  const char escape = hasEscape ? ASymbols[3] : '\0';

  FProcessed.clear();
  FAlternatives.assign(1, {});
  auto push = [this](TMaskElementType AType) {
    // A repeated run or separator adds nothing: "a**b" gives the tokens a, run, b, and "a;;b"
    // gives two alternatives, not three.
    if ((AType == metAst || AType == metReset) && !FProcessed.empty() && FProcessed.back().Element == AType) return;
    FProcessed.push_back({AType, {}});
    if (AType == metReset) FAlternatives.emplace_back();
    else if (AType == metAst) FAlternatives.back().push_back({TToken::tkRun, 0});
    else if (AType == metSym) FAlternatives.back().push_back({TToken::tkOne, 0});
  };
  auto literal = [this](std::string_view AText) {
    if (FProcessed.empty() || FProcessed.back().Element != metVal) FProcessed.push_back({metVal, {}});
    FProcessed.back().Value += AText;
    for (const char32_t c : FoldedCodePoints(AText)) FAlternatives.back().push_back({TToken::tkChar, c});
  };

  std::size_t pos = 0;
  while (pos < AMask.size()) {
    const char c = AMask[pos];
    if (c == one) {
      push(metSym);
      ++pos;
    } else if (c == run) {
      push(metAst);
      ++pos;
    } else if (hasReset && c == reset) {
      push(metReset);
      ++pos;
    } else {
      // With "\" as the fourth symbol, "a\*b" matches the literal name "a*b"; an escape that ends
      // the mask is dropped.
      if (hasEscape && c == escape) {
        ++pos;
        if (pos >= AMask.size()) break;
      }
      const std::size_t start = pos;
      DecodeUTF8(AMask, pos);
      literal(AMask.substr(start, pos - start));
    }
  }
  if (AMask.empty()) FAlternatives.clear();
  FCompiled = true;
}

bool TFileMask::Compare(std::string_view Value) {
  Initialize();
  // Settled before any matching, so "*" does not match an empty name.
  if (Value.empty() || FMask.empty()) return Value.empty() && FMask.empty();
  const std::u32string value = FoldedCodePoints(Value);
  for (const auto& pattern : FAlternatives) {
    // Greedy match that returns to the last "*" and lets it take one more character.
    std::size_t p = 0, v = 0, starP = std::string::npos, starV = 0;
    bool matched = true;
    while (v < value.size()) {
      if (p < pattern.size() && pattern[p].Kind == TToken::tkRun) {
        starP = p++;
        starV = v;
      } else if (p < pattern.size() &&
                 (pattern[p].Kind == TToken::tkOne || pattern[p].Char == value[v])) {
        ++p;
        ++v;
      } else if (starP != std::string::npos) {
        // For "a*bc" against "abbc" the run first takes nothing and "c" fails at the second "b";
        // starV then moves from 1 to 2, the run takes one "b", and "bc" matches the rest.
        p = starP + 1;
        v = ++starV;
      } else {
        matched = false;
        break;
      }
    }
    while (matched && p < pattern.size() && pattern[p].Kind == TToken::tkRun) ++p;
    // Tokens left over other than runs fail the alternative: "a*" matches "a", "a?" does not.
    if (matched && p == pattern.size()) return true;
  }
  return false;
}
