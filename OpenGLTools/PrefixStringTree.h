#pragma once
// A compact prefix tree of string keys that splits a string into the keys it is made of.
// Keys are compared byte by byte, with regard to case.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Format.h"
#include "core/SysUtils.h"

// The length of the common start of two texts, at most AMaxLength; the caller bounds it by
// both lengths.
inline std::int32_t PrefixUnionLength(const char* P1, const char* P2, std::int32_t AMaxLength) {
  std::int32_t length = 0;
  while (length < AMaxLength && P1[length] == P2[length]) ++length;
  return length;
}

template <typename TValue>
class TPrefixStringTree {
public:
  // One child edge of a node.
  struct TIndex {
    std::int32_t Offset = 1;  // 1-based start of the edge label in the node's Key
    std::int32_t Size = 0;    // label length, 0 allowed
    bool IsLeaf = false;      // Index is a position in FValues, else in FKeys
    std::int32_t Index = 0;
  };
  // A node: the labels of its child edges one after another, and the edges.
  struct TNode {
    std::string Key;
    std::vector<TIndex> Children;
  };
  // Where a walk ended.
  struct TFindResult {
    std::int32_t Block = 0;         // node
    std::int32_t Index = -1;        // child within the node, -1 for none
    std::int32_t CommonLength = 0;  // characters of the child's label that matched
    std::int32_t LeftLength = 0;    // characters of the walked text after the match point
  };

  // Adds a key or replaces the value of an existing one. A key that continues an existing
  // key raises EInvalidArgument; the shorter key may be added after the longer one.
  void AddOrSetValue(const std::string& Prefix, TValue AValue);
  // The walk shared by adding and splitting; true when a leaf's whole key was matched.
  bool FindNode(const char* P, std::int32_t Len, TFindResult& FindResult) const;

  void Reset(std::string AValue);  // starts splitting AValue
  bool IsEnd() const { return FLastOffset > static_cast<std::int32_t>(FParsedString.size()); }
  // The value of the key at the current position, moving past it; false (position kept)
  // when no key starts there.
  bool TryNextToken(TValue& Token);
  // The same; raises EInvalidOpException "No tokens" when no key starts there.
  const TValue& NextToken();
  void Clear();

  std::int32_t Count() const { return static_cast<std::int32_t>(FValues.size()); }
  // Every key, in no particular order (for logs and checks).
  std::vector<std::string> Keys() const;

private:
  void SplitAndAdd(const TFindResult& AFound, std::string_view ARest, TValue AValue);
  void SaveToNode(std::int32_t ABlock, std::string_view ARest, TValue AValue);
  const TValue* FindToken();

  std::vector<TValue> FValues;  // a key's value never moves once added
  std::vector<TNode> FKeys;     // node 0 is the root
  std::int32_t FLastOffset = 1;
  std::string FParsedString;
};

template <typename TValue>
bool TPrefixStringTree<TValue>::FindNode(const char* P, std::int32_t Len,
                                         TFindResult& FindResult) const {
  FindResult = TFindResult{0, -1, 0, Len};
  if (FKeys.empty()) return false;
  std::int32_t block = 0;
  std::int32_t left = Len;
  for (;;) {
    const TNode& node = FKeys[static_cast<std::size_t>(block)];
    bool entered = false;
    for (std::size_t i = 0; i < node.Children.size(); ++i) {
      const TIndex& child = node.Children[i];
      const std::int32_t common =
          PrefixUnionLength(node.Key.data() + child.Offset - 1, P, std::min(child.Size, left));
      if (common == child.Size) {
        if (child.IsLeaf) {
          FindResult = TFindResult{block, static_cast<std::int32_t>(i), common, left - common};
          return true;
        }
        block = child.Index;
        P += common;
        left -= common;
        entered = true;
        break;
      }
      if (common > 0) {
        FindResult = TFindResult{block, static_cast<std::int32_t>(i), common, left};
        return false;
      }
    }
    if (!entered) {
      FindResult = TFindResult{block, -1, 0, left};
      return false;
    }
  }
}

template <typename TValue>
void TPrefixStringTree<TValue>::AddOrSetValue(const std::string& Prefix, TValue AValue) {
  // An empty key would match everywhere without moving, so splitting would never end.
  if (Prefix.empty()) throw EInvalidArgument("Can't add an empty key");
  const std::int32_t length = static_cast<std::int32_t>(Prefix.size());
  if (FKeys.empty()) {
    FKeys.push_back(TNode{Prefix, {TIndex{1, length, true, 0}}});
    FValues.push_back(std::move(AValue));
    return;
  }
  TFindResult found;
  if (FindNode(Prefix.data(), length, found)) {
    if (found.LeftLength > 0)
      throw EInvalidArgument(Format("Can't create suffix: '%s', already has '%s'", Prefix,
                                    Prefix.substr(0, static_cast<std::size_t>(length - found.LeftLength))));
    const TIndex& leaf = FKeys[static_cast<std::size_t>(found.Block)]
                             .Children[static_cast<std::size_t>(found.Index)];
    FValues[static_cast<std::size_t>(leaf.Index)] = std::move(AValue);
    return;
  }
  const std::string_view rest =
      std::string_view(Prefix).substr(static_cast<std::size_t>(length - found.LeftLength));
  if (found.Index == -1)
    SaveToNode(found.Block, rest, std::move(AValue));
  else
    SplitAndAdd(found, rest, std::move(AValue));
}

template <typename TValue>
void TPrefixStringTree<TValue>::SplitAndAdd(const TFindResult& AFound, std::string_view ARest,
                                            TValue AValue) {
  const TIndex old = FKeys[static_cast<std::size_t>(AFound.Block)]
                         .Children[static_cast<std::size_t>(AFound.Index)];
  const std::int32_t common = AFound.CommonLength;
  const std::string remainder = FKeys[static_cast<std::size_t>(AFound.Block)].Key.substr(
      static_cast<std::size_t>(old.Offset - 1 + common),
      static_cast<std::size_t>(old.Size - common));
  const std::int32_t created = static_cast<std::int32_t>(FKeys.size());
  FKeys.push_back(TNode{remainder, {TIndex{1, old.Size - common, old.IsLeaf, old.Index}}});
  SaveToNode(created, ARest.substr(static_cast<std::size_t>(common)), std::move(AValue));
  // The parent's Key keeps its text; the shortened label just covers less of it.
  TIndex& child = FKeys[static_cast<std::size_t>(AFound.Block)]
                      .Children[static_cast<std::size_t>(AFound.Index)];
  child.Size = common;
  child.IsLeaf = false;
  child.Index = created;
}

template <typename TValue>
void TPrefixStringTree<TValue>::SaveToNode(std::int32_t ABlock, std::string_view ARest,
                                           TValue AValue) {
  TNode& node = FKeys[static_cast<std::size_t>(ABlock)];
  node.Children.push_back(TIndex{static_cast<std::int32_t>(node.Key.size()) + 1,
                                 static_cast<std::int32_t>(ARest.size()), true,
                                 static_cast<std::int32_t>(FValues.size())});
  node.Key.append(ARest);
  FValues.push_back(std::move(AValue));
}

template <typename TValue>
void TPrefixStringTree<TValue>::Reset(std::string AValue) {
  FParsedString = std::move(AValue);
  FLastOffset = 1;
}

template <typename TValue>
const TValue* TPrefixStringTree<TValue>::FindToken() {
  const std::int32_t length = static_cast<std::int32_t>(FParsedString.size());
  if (FLastOffset > length) return nullptr;
  TFindResult found;
  if (!FindNode(FParsedString.data() + FLastOffset - 1, length - FLastOffset + 1, found))
    return nullptr;
  FLastOffset = length - found.LeftLength + 1;
  const TIndex& leaf =
      FKeys[static_cast<std::size_t>(found.Block)].Children[static_cast<std::size_t>(found.Index)];
  return &FValues[static_cast<std::size_t>(leaf.Index)];
}

template <typename TValue>
bool TPrefixStringTree<TValue>::TryNextToken(TValue& Token) {
  const TValue* value = FindToken();
  if (value == nullptr) return false;
  Token = *value;
  return true;
}

template <typename TValue>
const TValue& TPrefixStringTree<TValue>::NextToken() {
  const TValue* value = FindToken();
  if (value == nullptr) throw EInvalidOpException("No tokens");
  return *value;
}

template <typename TValue>
std::vector<std::string> TPrefixStringTree<TValue>::Keys() const {
  std::vector<std::string> keys;
  if (FKeys.empty()) return keys;
  struct TStep {
    std::int32_t Block;
    std::string Start;
  };
  std::vector<TStep> pending{{0, {}}};
  while (!pending.empty()) {
    const TStep step = pending.back();
    pending.pop_back();
    const TNode& node = FKeys[static_cast<std::size_t>(step.Block)];
    for (auto child = node.Children.rbegin(); child != node.Children.rend(); ++child) {
      std::string key = step.Start + node.Key.substr(static_cast<std::size_t>(child->Offset - 1),
                                                     static_cast<std::size_t>(child->Size));
      if (child->IsLeaf)
        keys.push_back(std::move(key));
      else
        pending.push_back({child->Index, std::move(key)});
    }
  }
  return keys;
}

template <typename TValue>
void TPrefixStringTree<TValue>::Clear() {
  FValues.clear();
  FKeys.clear();
  FLastOffset = 1;
  FParsedString.clear();
}
