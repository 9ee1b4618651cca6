#pragma once
// The list value used inside records and objects, a list view over a caller's buffer, the
// lock-free stack and the scoped record that runs a finaliser at its scope end.
//
// The lists do not lock: a shared list is guarded by the lock of the object that holds it.

#include <algorithm>
#include <atomic>
#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Checked.h"
#include "core/SysUtils.h"

// A comparison giving a negative, zero or positive value.
template <class T>
using TComparison = std::function<std::int32_t(const T& ALeft, const T& ARight)>;

// Types whose own operators give a comparison.
template <class T>
concept CDefaultComparable = std::three_way_comparable<T> || requires(const T& A, const T& B) {
  { A < B } -> std::convertible_to<bool>;
} || requires(const T& A, const T& B) {
  { A == B } -> std::convertible_to<bool>;
};

// The comparison a type's own operators give: <=>, else <, else == (unequal counts as 1).
template <CDefaultComparable T>
std::int32_t DefaultCompare(const T& ALeft, const T& ARight) {
  if constexpr (std::three_way_comparable<T>) {
    const auto order = ALeft <=> ARight;
    if (order == 0) return 0;
    return order < 0 ? -1 : 1;  // unordered values (NaN) count as different
  } else if constexpr (requires { ALeft < ARight; }) {
    return ALeft < ARight ? -1 : (ARight < ALeft ? 1 : 0);
  } else {
    return ALeft == ARight ? 0 : 1;
  }
}

// A growable list value: capacity slots of which the first Count are in use; the slots after
// them always hold T{}. Copies own their items. Bad indexes raise "Argument out of range".
template <class T>
class TListRecord {
public:
  // Walks the list by index, re-reading the count at every step.
  class TListRecordEnumerator {
  public:
    explicit TListRecordEnumerator(const TListRecord* AList) : FList(AList) {}
    bool MoveNext() { return ++FOffset < FList->Count(); }
    const T& GetCurrent() const { return FList->GetItem(FOffset); }
    // Range-for protocol over the same walk.
    const T& operator*() const { return GetCurrent(); }
    TListRecordEnumerator& operator++() {
      ++FOffset;
      return *this;
    }
    bool operator!=(std::default_sentinel_t) const { return FOffset < FList->Count(); }

  private:
    std::int32_t FOffset = -1;
    const TListRecord* FList;
  };

  // Enumerates a list reached through a pointer.
  class TListRecordWrapper {
  public:
    explicit TListRecordWrapper(const TListRecord* AList) : FList(AList) {}
    TListRecordEnumerator GetEnumerator() const { return FList->GetEnumerator(); }
    TListRecordEnumerator begin() const { return FList->begin(); }
    std::default_sentinel_t end() const { return {}; }

  private:
    const TListRecord* FList;
  };

  TListRecord() = default;
  explicit TListRecord(std::int32_t ACapacity) { SetCapacity(ACapacity); }
  // An empty AComparer means the type's own operators (DefaultCompare).
  TListRecord(TComparison<T> AComparer, std::int32_t ACapacity) : FComparer(std::move(AComparer)) {
    SetCapacity(ACapacity);
  }

  TListRecord(const TListRecord& AOther) : FComparer(AOther.FComparer) {
    Reallocate(AOther.FCapacity);
    std::copy(AOther.FItems.get(), AOther.FItems.get() + AOther.FCount, FItems.get());
    FCount = AOther.FCount;
  }
  TListRecord(TListRecord&& AOther) noexcept
      : FItems(std::move(AOther.FItems)),
        FCapacity(std::exchange(AOther.FCapacity, 0)),
        FCount(std::exchange(AOther.FCount, 0)),
        FComparer(std::move(AOther.FComparer)) {}
  TListRecord& operator=(TListRecord AOther) noexcept {
    std::swap(FItems, AOther.FItems);
    std::swap(FCapacity, AOther.FCapacity);
    std::swap(FCount, AOther.FCount);
    std::swap(FComparer, AOther.FComparer);
    return *this;
  }

  const TComparison<T>& Comparer() const { return FComparer; }
  std::int32_t Capacity() const { return FCapacity; }
  // A capacity below the count first lowers the count to it.
  void SetCapacity(std::int32_t AValue) {
    if (AValue < 0) throw EArgumentOutOfRangeException();
    if (AValue < FCount) SetCount(AValue);
    if (AValue != FCapacity) Reallocate(AValue);
  }
  std::int32_t Count() const { return FCount; }
  // Raising the count adds T{} items (and the capacity to exactly AValue when it was lower);
  // lowering it releases the tail.
  void SetCount(std::int32_t AValue) {
    if (AValue < 0) throw EArgumentOutOfRangeException();
    if (AValue > FCapacity) SetCapacity(AValue);
    if (AValue < FCount) DeleteRange(AValue, FCount - AValue);
    FCount = AValue;
  }

  const T& GetItem(std::int32_t AIndex) const {
    CheckIndex(AIndex);
    return FItems[AIndex];
  }
  const T& operator[](std::int32_t AIndex) const { return GetItem(AIndex); }
  void SetItem(std::int32_t AIndex, T AValue) {
    CheckIndex(AIndex);
    FItems[AIndex] = std::move(AValue);
  }
  // The items in use, for changing them in place.
  std::span<T> List() { return {FItems.get(), static_cast<std::size_t>(FCount)}; }
  std::span<const T> List() const { return {FItems.get(), static_cast<std::size_t>(FCount)}; }

  // The index of the new item.
  std::int32_t Add(T AValue) {
    GrowCheck(CheckedAdd(FCount, 1));
    FItems[FCount] = std::move(AValue);
    return FCount++;
  }

  void Insert(std::int32_t AIndex, T AValue) {
    if (AIndex < 0 || AIndex > FCount) throw EArgumentOutOfRangeException();
    GrowCheck(CheckedAdd(FCount, 1));
    std::move_backward(FItems.get() + AIndex, FItems.get() + FCount, FItems.get() + FCount + 1);
    FItems[AIndex] = std::move(AValue);
    ++FCount;
  }

  // Grows once for all values; AValues may be items of this list.
  void InsertRange(std::int32_t AIndex, std::span<const T> AValues) {
    if (AIndex < 0 || AIndex > FCount) throw EArgumentOutOfRangeException();
    if (Overlaps(AValues)) {
      const std::vector<T> copy(AValues.begin(), AValues.end());
      InsertRange(AIndex, std::span<const T>(copy));
      return;
    }
    if (AValues.size() > static_cast<std::size_t>(INT32_MAX)) RaiseIntOverflow();
    const auto added = static_cast<std::int32_t>(AValues.size());
    GrowCheck(CheckedAdd(FCount, added));
    std::move_backward(FItems.get() + AIndex, FItems.get() + FCount, FItems.get() + FCount + added);
    std::copy(AValues.begin(), AValues.end(), FItems.get() + AIndex);
    FCount += added;
  }
  void InsertRange(std::int32_t AIndex, std::initializer_list<T> AValues) {
    InsertRange(AIndex, std::span<const T>(AValues.begin(), AValues.size()));
  }
  void InsertRange(std::int32_t AIndex, const std::vector<T>& AValues) {
    InsertRange(AIndex, std::span<const T>(AValues));
  }
  void InsertRange(std::int32_t AIndex, const TListRecord& AValues) { InsertRange(AIndex, AValues.List()); }
  // Any other enumerable: each value is inserted in turn at AIndex, AIndex + 1, ...
  template <class TEnumerable>
    requires(!std::is_convertible_v<const TEnumerable&, std::span<const T>>)
  void InsertRange(std::int32_t AIndex, const TEnumerable& AValues) {
    for (const auto& value : AValues) Insert(AIndex++, value);
  }

  template <class TSource>
  void AddRange(const TSource& AValues) {
    InsertRange(FCount, AValues);
  }
  void AddRange(std::initializer_list<T> AValues) { InsertRange(FCount, AValues); }

  void Delete(std::int32_t AIndex) {
    CheckIndex(AIndex);
    DeleteRange(AIndex, 1);
  }

  void DeleteRange(std::int32_t AIndex, std::int32_t ACount) {
    if (AIndex < 0 || ACount < 0 || std::int64_t{AIndex} + ACount > FCount) throw EArgumentOutOfRangeException();
    if (ACount == 0) return;
    std::move(FItems.get() + AIndex + ACount, FItems.get() + FCount, FItems.get() + AIndex);
    std::fill(FItems.get() + FCount - ACount, FItems.get() + FCount, T{});
    FCount -= ACount;
  }

  // The first index whose item the comparer finds equal to AValue (called AValue first).
  std::int32_t IndexOf(const T& AValue) const {
    if (!FComparer) {
      if constexpr (CDefaultComparable<T>) {
        for (std::int32_t i = 0; i < FCount; ++i)
          if (DefaultCompare(AValue, FItems[i]) == 0) return i;
        return -1;
      } else {
        TV_ASSERT(false, "A list of items without comparison operators needs a comparer");
      }
    }
    for (std::int32_t i = 0; i < FCount; ++i)
      if (FComparer(AValue, FItems[i]) == 0) return i;
    return -1;
  }
  std::int32_t Remove(const T& AValue) {
    const std::int32_t index = IndexOf(AValue);
    if (index >= 0) Delete(index);
    return index;
  }
  bool Contains(const T& AValue) const { return IndexOf(AValue) >= 0; }
  const T& Last() const { return GetItem(FCount - 1); }

  // Count and capacity 0, storage released.
  void Clear() {
    FItems.reset();
    FCapacity = 0;
    FCount = 0;
  }
  std::vector<T> ToArray() const { return std::vector<T>(FItems.get(), FItems.get() + FCount); }
  void TrimExcess() { SetCapacity(FCount); }

  TListRecordEnumerator GetEnumerator() const { return TListRecordEnumerator(this); }
  TListRecordEnumerator begin() const {
    TListRecordEnumerator enumerator(this);
    enumerator.MoveNext();
    return enumerator;
  }
  std::default_sentinel_t end() const { return {}; }

private:
  void CheckIndex(std::int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= FCount) throw EArgumentOutOfRangeException();
  }

  // A negative request is a count that overflowed on the way.
  void GrowCheck(std::int32_t ACount) {
    if (ACount < 0) throw EOutOfMemory();
    if (FCapacity < ACount) Grow(ACount);
  }

  // Exactly ACount from empty, otherwise doubling: appends give capacities 1, 2, 4, 8, ...
  void Grow(std::int32_t ACount) {
    std::int32_t capacity = FCapacity;
    if (capacity == 0) {
      capacity = ACount;
    } else {
      while (capacity < ACount) capacity = CheckedMul(capacity, 2);
    }
    Reallocate(capacity);
  }

  // New storage of ACapacity slots (all T{}), the items in use moved over.
  void Reallocate(std::int32_t ACapacity) {
    std::unique_ptr<T[]> items = ACapacity > 0 ? std::make_unique<T[]>(static_cast<std::size_t>(ACapacity)) : nullptr;
    std::move(FItems.get(), FItems.get() + std::min(FCount, ACapacity), items.get());
    FItems = std::move(items);
    FCapacity = ACapacity;
  }

  bool Overlaps(std::span<const T> AValues) const {
    if (AValues.empty() || !FItems) return false;
    const std::less<const T*> before;
    return !before(AValues.data(), FItems.get()) && before(AValues.data(), FItems.get() + FCapacity);
  }

  std::unique_ptr<T[]> FItems;
  std::int32_t FCapacity = 0;
  std::int32_t FCount = 0;
  TComparison<T> FComparer;
};

// A list view over storage the caller owns (a fixed array); it never allocates or frees it.
template <class T>
class TLocalListRecord {
public:
  // Points the view at ACapacity elements at AData of which the first ACount are in use.
  // "Argument out of range" unless 0 <= ACount <= ACapacity (and AData is set when ACapacity > 0).
  void Initialize(T* AData, std::int32_t ACapacity, std::int32_t ACount) {
    if (ACapacity < 0 || ACount < 0 || ACount > ACapacity || (!AData && ACapacity > 0))
      throw EArgumentOutOfRangeException();
    FItems = AData;
    FCapacity = ACapacity;
    FCount = ACount;
  }
  void InitializeRaw(void* AData, std::int32_t ACapacity, std::int32_t ACount) {
    Initialize(static_cast<T*>(AData), ACapacity, ACount);
  }

  std::int32_t Capacity() const { return FCapacity; }
  std::int32_t Count() const { return FCount; }
  void CheckIndex(std::int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= FCount) throw EArgumentOutOfRangeException();
  }
  const T& GetItem(std::int32_t AIndex) const {
    CheckIndex(AIndex);
    return FItems[AIndex];
  }
  const T& operator[](std::int32_t AIndex) const { return GetItem(AIndex); }

  // Releases the element, moves the later ones down and clears the freed last slot.
  void Delete(std::int32_t AIndex) {
    CheckIndex(AIndex);
    --FCount;
    std::move(FItems + AIndex + 1, FItems + FCount + 1, FItems + AIndex);
    FItems[FCount] = T{};
  }

private:
  T* FItems = nullptr;
  std::int32_t FCapacity = 0;
  std::int32_t FCount = 0;
};

// The node of TLockFreeStack.
template <class T>
struct TOneLinkList {
  T Value{};
  TOneLinkList* Next = nullptr;  // the node pushed before this one
};

// A last-in first-out stack that any number of threads push onto without a lock. A popped
// node is freed at once, so pops are serialised among themselves: a node is never freed
// while another popper still reads it.
template <class T>
class TLockFreeStack {
public:
  TLockFreeStack() = default;
  TLockFreeStack(const TLockFreeStack&) = delete;
  TLockFreeStack& operator=(const TLockFreeStack&) = delete;
  ~TLockFreeStack() {
    for (TOneLinkList<T>* node = FLast.load(std::memory_order_acquire); node;)
      delete std::exchange(node, node->Next);
  }

  void Push(T AValue) {
    auto* node = new TOneLinkList<T>{std::move(AValue), FLast.load(std::memory_order_relaxed)};
    while (!FLast.compare_exchange_weak(node->Next, node, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
    }
  }

  // The newest value; T{} when the stack is empty.
  T Pop() {
    std::lock_guard lock(FPopLock);
    TOneLinkList<T>* node = FLast.load(std::memory_order_acquire);
    while (node && !FLast.compare_exchange_weak(node, node->Next, std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
    }
    if (!node) return T{};
    T value = std::move(node->Value);
    delete node;
    return value;
  }

  bool IsEmpty() const { return FLast.load(std::memory_order_acquire) == nullptr; }

private:
  std::atomic<TOneLinkList<T>*> FLast{nullptr};
  std::mutex FPopLock;
};

// A record field that runs its finaliser once, when the record leaves its scope. It can be
// neither copied nor moved (a copy would finalise twice; the finaliser is bound to the
// enclosing object's address): pass the enclosing record by reference.
class TAutoFinalizedRecord {
public:
  TAutoFinalizedRecord() = default;
  TAutoFinalizedRecord(const TAutoFinalizedRecord&) = delete;
  TAutoFinalizedRecord& operator=(const TAutoFinalizedRecord&) = delete;
  // An error of the finaliser propagates out of the scope end, unless the scope is already
  // being left by another error (that one is kept).
  ~TAutoFinalizedRecord() noexcept(false);

  void InitFinalizator(std::function<void()> ARecordFinalizator);
  // Initialises the record when it is not yet; otherwise only replaces the finaliser.
  void ChangeFinalizator(std::function<void()> ARecordFinalizator);
  bool IsInitialized() const { return FInitialized; }

private:
  bool FInitialized = false;
  std::function<void()> FRecordFinalizator;
  int FUncaughtAtInit = 0;  // errors in flight when initialised
};
