/*
 * Checks the growing list, the list view over foreign storage, the record that runs a finaliser
 * when its scope ends, and the exception that carries another one inside. Besides the values, the
 * list tests look at the exact capacity after growth, the moment removed items are released, and
 * whether items are moved as objects. Shared pointers and TSelfAware serve as items because they
 * make such faults visible. The scope tests write into a log, which shows when and how often a
 * finaliser ran.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Containers.h"
#include "core/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<int> Items(const TListRecord<int>& AList) { return AList.ToArray(); }

TListRecord<int> ListOf(std::initializer_list<int> AValues) {
  TListRecord<int> list;
  list.AddRange(AValues);
  return list;
}

// An item that knows its own address: a raw memory move would leave Self pointing at the
// old slot.
struct TSelfAware {
  TSelfAware() = default;
  explicit TSelfAware(int AValue) : Value(AValue) {}
  // Self is left out on purpose: its default gives it the address of the new object, while copying
  // it would make the copy point at the source.
  TSelfAware(const TSelfAware& A) : Value(A.Value) {}
  // The -1 marks an item that has been moved from, so a stale slot does not pass the value check.
  TSelfAware(TSelfAware&& A) noexcept : Value(A.Value) { A.Value = -1; }
  TSelfAware& operator=(const TSelfAware& A) {
    Value = A.Value;
    return *this;
  }
  TSelfAware& operator=(TSelfAware&& A) noexcept {
    Value = A.Value;
    A.Value = -1;
    return *this;
  }
  bool operator==(const TSelfAware& A) const { return Value == A.Value; }
  int Value = 0;
  const TSelfAware* Self = this;
};

// The count is asserted first, so that AValues is not read past its end.
void ExpectSelfAware(const TListRecord<TSelfAware>& AList, const std::vector<int>& AValues) {
  ASSERT_EQ(AList.Count(), static_cast<std::int32_t>(AValues.size()));
  for (std::int32_t i = 0; i < AList.Count(); ++i) {
    EXPECT_EQ(AList[i].Value, AValues[i]) << "index " << i;
    EXPECT_EQ(AList[i].Self, &AList[i]) << "index " << i << " was moved as raw memory";
  }
}

TEST(ListRecord, NeverCreatedListIsEmptyAndUsable) {
  TListRecord<std::string> list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_RAISES_MSG(list.Last(), EArgumentOutOfRangeException, "Argument out of range");
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(list.Capacity(), 1);
  EXPECT_EQ(list.Last(), "a");
}

// A list without capacity takes just what it needs, and a full one doubles. Single adds give 1, 2,
// 4, 8, 16; five items at once give 5, and the sixth gives 10. From a capacity of 3, four items
// get 6.
TEST(ListRecord, CapacityGrowsExactlyFromEmptyThenDoubles) {
  TListRecord<int> appended;
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    appended.Add(i);
    capacities.push_back(appended.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));

  TListRecord<int> ranged;
  ranged.AddRange({1, 2, 3, 4, 5});
  EXPECT_EQ(ranged.Capacity(), 5);
  ranged.Add(6);
  EXPECT_EQ(ranged.Capacity(), 10);

  TListRecord<int> created(3);
  EXPECT_EQ(created.Capacity(), 3);
  created.AddRange({1, 2, 3, 4});
  EXPECT_EQ(created.Capacity(), 6);
  created.TrimExcess();
  EXPECT_EQ(created.Capacity(), 4);
  EXPECT_EQ(Items(created), (std::vector<int>{1, 2, 3, 4}));
  // Clear also gives the storage back, while SetCount with a lower count keeps the capacity.
  created.Clear();
  EXPECT_EQ(created.Count(), 0);
  EXPECT_EQ(created.Capacity(), 0);
}

// A call that fails must do so before it moves or resizes anything. Insert accepts an index equal
// to the count, but GetItem and Delete do not, so the bad index is 4 for the one and 3 for the
// others.
TEST(ListRecord, BadIndexesRaiseAndLeaveTheListUnchanged) {
  struct TCase {
    const char* Name;
    std::function<void(TListRecord<int>&)> Action;
  };
  const std::vector<TCase> cases = {
      {"Insert at count + 1", [](TListRecord<int>& L) { L.Insert(4, 9); }},
      {"Insert at -1", [](TListRecord<int>& L) { L.Insert(-1, 9); }},
      {"InsertRange at count + 1", [](TListRecord<int>& L) { L.InsertRange(4, {9, 9}); }},
      {"GetItem at count", [](TListRecord<int>& L) { L.GetItem(3); }},
      {"SetItem at -1", [](TListRecord<int>& L) { L.SetItem(-1, 9); }},
      {"Delete at count", [](TListRecord<int>& L) { L.Delete(3); }},
      {"DeleteRange past the end", [](TListRecord<int>& L) { L.DeleteRange(2, 2); }},
      {"DeleteRange negative index", [](TListRecord<int>& L) { L.DeleteRange(-1, 1); }},
      {"DeleteRange negative count", [](TListRecord<int>& L) { L.DeleteRange(0, -1); }},
      {"SetCount negative", [](TListRecord<int>& L) { L.SetCount(-1); }},
      {"SetCapacity negative", [](TListRecord<int>& L) { L.SetCapacity(-1); }},
  };
  for (const TCase& c : cases) {
    TListRecord<int> list = ListOf({1, 2, 3});
    EXPECT_RAISES_MSG(c.Action(list), EArgumentOutOfRangeException, "Argument out of range");
    EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3})) << c.Name;
  }
}

// The list goes from [1, 2] to [1, 2, 3], then [0, 1, 2, 3], and two items put in at 2 push the
// tail back.
TEST(ListRecord, InsertAtCountAppends) {
  TListRecord<int> list = ListOf({1, 2});
  list.Insert(2, 3);
  list.Insert(0, 0);
  list.InsertRange(2, {7, 8});
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 7, 8, 2, 3}));
}

// The index is checked even when nothing is to be deleted: 2 lies past the end of an empty list, 0
// is just at it.
TEST(ListRecord, DeleteRangeBoundsOnEmptyList) {
  TListRecord<int> list;
  EXPECT_THROW(list.DeleteRange(2, 0), EArgumentOutOfRangeException);
  list.DeleteRange(0, 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ListRecord, SetCountReleasesTheTailAndAddsEmptyItems) {
  TListRecord<std::shared_ptr<std::string>> list;
  std::vector<std::weak_ptr<std::string>> watched;
  for (int i = 0; i < 5; ++i) {
    auto item = std::make_shared<std::string>("item" + std::to_string(i));
    watched.push_back(item);
    // Moved in, so the list is the only owner and the weak pointer expires as soon as the list
    // drops the item.
    list.Add(std::move(item));
  }
  const std::int32_t capacity = list.Capacity();
  list.SetCount(3);
  EXPECT_FALSE(watched[2].expired());
  EXPECT_TRUE(watched[3].expired());
  EXPECT_TRUE(watched[4].expired());
  EXPECT_EQ(list.Capacity(), capacity);

  list.SetCount(7);
  EXPECT_EQ(list.Capacity(), 8);  // it was 8 already: not lowered to 7
  for (std::int32_t i = 3; i < 7; ++i) EXPECT_EQ(list[i], nullptr) << i;

  TListRecord<std::string> strings;
  strings.AddRange({"a", "b", "c", "d", "e"});
  strings.SetCount(3);
  strings.SetCount(7);
  // Five items took a capacity of 5, and SetCount(7) raises it to exactly 7 rather than doubling
  // it to 10.
  EXPECT_EQ(strings.Capacity(), 7);
  EXPECT_EQ(strings.ToArray(), (std::vector<std::string>{"a", "b", "c", "", "", "", ""}));
}

// The three objects start with two owners, their variable and the list, so a use count of 1 means
// that the list has let go.
TEST(ListRecord, RemovedItemsAreReleasedAndFreedSlotsCleared) {
  auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
  TListRecord<std::shared_ptr<int>> list;
  list.AddRange({a, b, c});
  list.Delete(0);
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(b.use_count(), 2);  // moved down, not duplicated
  EXPECT_EQ(c.use_count(), 2);
  list.SetItem(0, c);
  EXPECT_EQ(b.use_count(), 1);
  // Both slots hold c by now, so its use count falls from 3 to 1.
  list.DeleteRange(0, 2);
  EXPECT_EQ(c.use_count(), 1);
  list.SetCount(3);  // the slots past the count hold nothing
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(list[i], nullptr);
}

TEST(ListRecord, ItemsMoveAsObjectsNotRawMemory) {
  TListRecord<TSelfAware> list;
  for (int i = 0; i < 5; ++i) list.Add(TSelfAware(i));  // grows 1, 2, 4, 8
  list.Insert(1, TSelfAware(10));
  ExpectSelfAware(list, {0, 10, 1, 2, 3, 4});
  list.Delete(0);
  ExpectSelfAware(list, {10, 1, 2, 3, 4});
  list.DeleteRange(1, 2);
  ExpectSelfAware(list, {10, 3, 4});
  const std::vector<TSelfAware> more = {TSelfAware(20), TSelfAware(21)};
  list.InsertRange(1, more);
  ExpectSelfAware(list, {10, 20, 21, 3, 4});
  // Moves all five items into new storage without a change of the count.
  list.SetCapacity(20);
  ExpectSelfAware(list, {10, 20, 21, 3, 4});
  TListRecord<TSelfAware> copy = list;
  ExpectSelfAware(copy, {10, 20, 21, 3, 4});
}

// The source lies inside the list, so its values must survive the growth and shift that the insert
// itself causes. Inserting a, b, c at 1 gives a, then a, b, c, then the old b, c.
TEST(ListRecord, InsertRangeFromItsOwnItems) {
  TListRecord<std::string> list;
  list.AddRange({"a", "b", "c"});
  list.InsertRange(1, list.List());
  EXPECT_EQ(list.ToArray(), (std::vector<std::string>{"a", "a", "b", "c", "b", "c"}));
  list.Insert(0, list[5]);
  EXPECT_EQ(list[0], "c");
}

TEST(ListRecord, InsertRangeFromEnumerablesKeepsTheirOrder) {
  TListRecord<int> list = ListOf({1, 9});
  const std::list<int> linked = {2, 3, 4};
  list.InsertRange(1, linked);
  list.AddRange(ListOf({10, 11}));
  list.AddRange(std::vector<int>{12});
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3, 4, 9, 10, 11, 12}));
}

// The comparer alone decides equality, by returning 0. The search runs from the front and ends at
// the first match, so rank 2 is compared with a and b but not with c. Names play no part: x with
// rank 2 removes b. Without a match the result is -1.
TEST(ListRecord, IndexOfUsesTheComparerWithTheValueFirst) {
  struct TUnit {
    std::string Name;
    int Rank = 0;
  };
  std::vector<std::string> calls;
  TListRecord<TUnit> list(
      [&](const TUnit& ALeft, const TUnit& ARight) {
        calls.push_back(ALeft.Name + ">" + ARight.Name);
        return ALeft.Rank - ARight.Rank;
      },
      0);
  list.AddRange({TUnit{"a", 1}, TUnit{"b", 2}, TUnit{"c", 2}});
  EXPECT_EQ(list.IndexOf(TUnit{"probe", 2}), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"probe>a", "probe>b"}));
  EXPECT_EQ(list.IndexOf(TUnit{"probe", 5}), -1);
  EXPECT_TRUE(list.Contains(TUnit{"x", 1}));
  EXPECT_EQ(list.Remove(TUnit{"x", 2}), 1);
  EXPECT_EQ(list[1].Name, "c");
  EXPECT_EQ(list.Remove(TUnit{"x", 7}), -1);
}

TEST(ListRecord, DefaultComparerUsesTheTypesOperators) {
  TListRecord<std::string> strings;
  strings.AddRange({"b", "a", "B"});
  EXPECT_EQ(strings.IndexOf("B"), 2);  // with regard to case
  TListRecord<double> reals;
  reals.AddRange({1.5, 2.5});
  EXPECT_EQ(reals.IndexOf(2.5), 1);
  EXPECT_EQ(DefaultCompare(1.0, 2.0), -1);
  EXPECT_EQ(DefaultCompare(2.0, 1.0), 1);
  // NaN is not equal to itself, so the comparison must not return 0, which would mean a match.
  EXPECT_NE(DefaultCompare(std::nan(""), std::nan("")), 0);
}

// The count is not fixed when the loop starts. Cutting the list to 3 after two items still yields
// the third and then stops, instead of reading the dropped fourth.
TEST(ListRecord, EnumerationReadsTheCurrentCountAtEveryStep) {
  TListRecord<int> list = ListOf({1, 2, 3, 4});
  std::vector<int> seen;
  for (int value : list) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));

  seen.clear();
  auto enumerator = list.GetEnumerator();
  while (enumerator.MoveNext()) {
    seen.push_back(enumerator.GetCurrent());
    if (seen.size() == 2) list.SetCount(3);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

  seen.clear();
  for (int value : TListRecord<int>::TListRecordWrapper(&list)) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// A copy has its own storage, so changes to it do not reach the source. A move must leave the
// source as a valid empty list, since Count and Add are called on it afterwards.
TEST(ListRecord, CopiesOwnTheirItems) {
  TListRecord<std::string> list;
  list.AddRange({"a", "b"});
  TListRecord<std::string> copy = list;
  copy.SetItem(0, "z");
  copy.Add("c");
  EXPECT_EQ(list.ToArray(), (std::vector<std::string>{"a", "b"}));
  TListRecord<std::string> moved = std::move(copy);
  EXPECT_EQ(moved.ToArray(), (std::vector<std::string>{"z", "b", "c"}));
  EXPECT_EQ(copy.Count(), 0);  // NOLINT: a moved-from list is empty and usable
  EXPECT_EQ(copy.Add("x"), 0);
}

// The view works on the caller's array, so it has to check the numbers it is given: the count must
// lie in 0..capacity, and a null pointer is accepted with capacity 0 but not with 2. Both ways to
// initialise refuse the same cases.
TEST(LocalListRecord, InitializeChecksCountAgainstCapacity) {
  int storage[4] = {1, 2, 3, 4};
  struct TCase {
    int* Data;
    std::int32_t Capacity, Count;
    bool Valid;
  };
  const TCase cases[] = {
      {storage, 4, 4, true}, {storage, 4, 0, true},  {nullptr, 0, 0, true},  {storage, 4, 5, false},
      {storage, 4, -1, false}, {storage, -1, 0, false}, {nullptr, 2, 0, false},
  };
  for (const TCase& c : cases) {
    TLocalListRecord<int> view;
    if (c.Valid) {
      view.Initialize(c.Data, c.Capacity, c.Count);
      EXPECT_EQ(view.Count(), c.Count);
      EXPECT_EQ(view.Capacity(), c.Capacity);
    } else {
      EXPECT_RAISES_MSG(view.Initialize(c.Data, c.Capacity, c.Count), EArgumentOutOfRangeException,
                        "Argument out of range");
      EXPECT_THROW(view.InitializeRaw(c.Data, c.Capacity, c.Count), EArgumentOutOfRangeException);
    }
  }
}

// Deleting through the view changes the caller's array itself. Slot 2 is emptied after b and c
// move down, so that no old value stays behind the count.
TEST(LocalListRecord, DeleteMovesDownAndClearsTheFreedSlot) {
  std::string storage[4] = {"a", "b", "c", "spare"};
  TLocalListRecord<std::string> view;
  view.Initialize(storage, 4, 3);
  view.Delete(0);
  EXPECT_EQ(view.Count(), 2);
  EXPECT_EQ(view[0], "b");
  EXPECT_EQ(view[1], "c");
  EXPECT_EQ(storage[2], "");
  EXPECT_EQ(storage[3], "spare");  // beyond the count: untouched
  view.Delete(1);
  EXPECT_EQ(storage[1], "");
  // Slot 1 exists in the array but lies past the count, which is now 1, and the count is the
  // limit.
  EXPECT_RAISES_MSG(view.GetItem(1), EArgumentOutOfRangeException, "Argument out of range");
  EXPECT_THROW(view.Delete(-1), EArgumentOutOfRangeException);
}

// A record that closes something when it leaves its scope.
struct THandleRecord {
  TAutoFinalizedRecord FFinalizer;
  std::vector<std::string>* Log = nullptr;
  std::string Name;

  THandleRecord(std::vector<std::string>& ALog, std::string AName) : Log(&ALog), Name(std::move(AName)) {
    FFinalizer.InitFinalizator([this] { Log->push_back("closed " + Name); });
  }
};

void UseByReference(THandleRecord& ARecord) { ARecord.Log->push_back("used " + ARecord.Name); }

TEST(AutoFinalizedRecord, RunsItsFinaliserOnceAtTheEndOfItsScope) {
  std::vector<std::string> log;
  {
    THandleRecord record(log, "a");
    // Passing the record by reference does not end its scope, so nothing is closed yet when the
    // call returns.
    UseByReference(record);
    EXPECT_TRUE(record.FFinalizer.IsInitialized());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"used a", "closed a"}));

  log.clear();
  {
    // A replaced finaliser is dropped without being run, so the log holds only the second text. A
    // record that got none ends quietly.
    TAutoFinalizedRecord plain;
    EXPECT_FALSE(plain.IsInitialized());
    plain.ChangeFinalizator([&] { log.push_back("first"); });  // initialises
    EXPECT_TRUE(plain.IsInitialized());
    plain.ChangeFinalizator([&] { log.push_back("second"); });  // only replaces
  }
  EXPECT_EQ(log, (std::vector<std::string>{"second"}));
  { TAutoFinalizedRecord never; }
}

// A copy would finalise twice: copying refuses to compile, for the record and its holders.
static_assert(!std::is_copy_constructible_v<TAutoFinalizedRecord>);
static_assert(!std::is_copy_assignable_v<TAutoFinalizedRecord>);
static_assert(!std::is_move_constructible_v<TAutoFinalizedRecord>);
static_assert(!std::is_copy_constructible_v<THandleRecord>);

TEST(AutoFinalizedRecord, FinaliserErrorPropagatesUnlessAnotherErrorIsLeaving) {
  const auto failing = [] {
    TAutoFinalizedRecord record;
    record.InitFinalizator([] { throw EInOutError("close failed"); });
  };
  EXPECT_RAISES_MSG(failing(), EInOutError, "close failed");

  // The record is destroyed while EConvertError unwinds the stack. A second exception leaving its
  // destructor would end the program through std::terminate, so the finaliser's error is dropped
  // and the first one arrives.
  const auto both = [] {
    TAutoFinalizedRecord record;
    record.InitFinalizator([] { throw EInOutError("close failed"); });
    throw EConvertError("the first error");
  };
  EXPECT_RAISES_MSG(both(), EConvertError, "the first error");
}

// The worker's exception travels as an exception_ptr, which keeps it alive after its catch block.
// The wrapper's message only names the source, so the cause has to be read from InnerException.
TEST(Wrapper, CarriesTheWorkersErrorAsInnerException) {
  std::exception_ptr inner;
  try {
    // Thrown without a text, so the message checked at the end is the default of the class.
    throw EReadError();
  } catch (...) {
    inner = std::current_exception();
  }
  const EWrapper wrapper("Exception from: TLobbyEventThread", inner);
  EXPECT_STREQ(wrapper.ClassName(), "EWrapper");
  EXPECT_EQ(wrapper.Message(), "Exception from: TLobbyEventThread");
  const TExceptionInfo info = DescribeException(wrapper.InnerException());
  EXPECT_EQ(info.ClassName, "EReadError");
  EXPECT_EQ(info.Message, "Stream read error");
}

}  // namespace
