#pragma once
// A dictionary keyed by text without regard to case that keeps its entries in the order they
// were first added. Stocks, flags and ideology shares reach saves, streams and rule decisions
// by walking it, so the walk must be the same on every machine: never a hash map's order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/StrUtils.h"

template <class TValue>
class TOrderedTextDictionary {
 public:
  using TEntry = std::pair<std::string, TValue>;

  std::int32_t Count() const { return static_cast<std::int32_t>(FEntries.size()); }
  bool IsEmpty() const { return FEntries.empty(); }
  // The entries in the order of their first addition.
  const std::vector<TEntry>& Entries() const { return FEntries; }
  auto begin() const { return FEntries.begin(); }
  auto end() const { return FEntries.end(); }

  // The value of AKey, or null.
  const TValue* Find(std::string_view AKey) const {
    const auto found = FIndex.find(FoldCase(AKey));
    return found == FIndex.end() ? nullptr : &FEntries[found->second].second;
  }
  TValue* Find(std::string_view AKey) {
    return const_cast<TValue*>(static_cast<const TOrderedTextDictionary*>(this)->Find(AKey));
  }
  bool ContainsKey(std::string_view AKey) const { return Find(AKey) != nullptr; }
  TValue ValueOr(std::string_view AKey, TValue ADefault) const {
    const TValue* value = Find(AKey);
    return value ? *value : ADefault;
  }

  // Appends AKey, or replaces the value where it stands (the first spelling of the key stays).
  void AddOrSetValue(std::string_view AKey, TValue AValue) {
    auto [at, added] = FIndex.try_emplace(FoldCase(AKey), FEntries.size());
    if (added)
      FEntries.emplace_back(std::string(AKey), std::move(AValue));
    else
      FEntries[at->second].second = std::move(AValue);
  }

  // False when AKey is absent; the later entries keep their order.
  bool Remove(std::string_view AKey) {
    const auto found = FIndex.find(FoldCase(AKey));
    if (found == FIndex.end()) return false;
    const std::size_t position = found->second;
    FIndex.erase(found);
    FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(position));
    for (auto& [key, index] : FIndex)
      if (index > position) --index;
    return true;
  }

  void Clear() {
    FEntries.clear();
    FIndex.clear();
  }

 private:
  std::vector<TEntry> FEntries;
  std::unordered_map<std::string, std::size_t> FIndex;  // folded key -> position in FEntries
};
