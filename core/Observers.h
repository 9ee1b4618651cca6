#pragma once
// Observer lists: an owner keeps one list per kind of change, subscribers register one of
// their methods, the owner notifies. Three behaviours, chosen by the list's class:
//   TObserversListWithParams      calls on the notifying thread;
//   TObserversListWithParamsSync  calls on the main thread (at once when notified there);
//   TObserversListNotifyEvent     calls on the notifying thread with the owner as sender.
// Every list calls a copy of its subscribers taken under its monitor, so subscribing and
// unsubscribing (also from a subscriber, also from another thread) affect later
// notifications only, and no callout runs under the monitor.

#include <concepts>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/Containers.h"
#include "core/Threads.h"

// A method bound to an object: Subscribe(this, &TMyScreen::OnChanged). Two bound methods are
// equal when both the object and the method are the same.
template <class... TArgs>
class TObjectMethod {
public:
  TObjectMethod() = default;

  template <class TObject, class TClass>
    requires std::derived_from<TObject, TClass>
  TObjectMethod(TObject* AObject, void (TClass::*AMethod)(TArgs...))
      : FObject(static_cast<TClass*>(AObject)), FOps(&kOps<decltype(AMethod)>) {
    Store(AMethod);
  }

  template <class TObject, class TClass>
    requires std::derived_from<TObject, TClass>
  TObjectMethod(TObject* AObject, void (TClass::*AMethod)(TArgs...) const)
      : FObject(static_cast<TClass*>(AObject)), FOps(&kOps<decltype(AMethod)>) {
    Store(AMethod);
  }

  void operator()(TArgs... AArgs) const { FOps->Invoke(FObject, FCode, std::forward<TArgs>(AArgs)...); }
  explicit operator bool() const { return FOps != nullptr; }
  const void* Object() const { return FObject; }

  friend bool operator==(const TObjectMethod& A, const TObjectMethod& B) {
    return A.FObject == B.FObject && A.FOps == B.FOps && (!A.FOps || A.FOps->Equal(A.FCode, B.FCode));
  }

private:
  template <class TMember>
  struct TMemberClass;
  template <class TClass>
  struct TMemberClass<void (TClass::*)(TArgs...)> {
    using Type = TClass;
  };
  template <class TClass>
  struct TMemberClass<void (TClass::*)(TArgs...) const> {
    using Type = const TClass;
  };

  // What the type-erased member pointer needs: calling it and comparing it.
  struct TOps {
    void (*Invoke)(void* AObject, const unsigned char* ACode, TArgs... AArgs);
    bool (*Equal)(const unsigned char* A, const unsigned char* B);
  };

  template <class TMember>
  static TMember Load(const unsigned char* ACode) {
    TMember method;
    std::memcpy(&method, ACode, sizeof method);
    return method;
  }

  template <class TMember>
  static void InvokeMember(void* AObject, const unsigned char* ACode, TArgs... AArgs) {
    using TClass = typename TMemberClass<TMember>::Type;
    (static_cast<TClass*>(AObject)->*Load<TMember>(ACode))(std::forward<TArgs>(AArgs)...);
  }

  template <class TMember>
  static bool EqualMembers(const unsigned char* A, const unsigned char* B) {
    return Load<TMember>(A) == Load<TMember>(B);
  }

  template <class TMember>
  static constexpr TOps kOps{&InvokeMember<TMember>, &EqualMembers<TMember>};

  template <class TMember>
  void Store(TMember AMethod) {
    static_assert(sizeof(TMember) <= sizeof(FCode) && std::is_trivially_copyable_v<TMember>);
    std::memcpy(FCode, &AMethod, sizeof AMethod);
  }

  void* FObject = nullptr;
  const TOps* FOps = nullptr;
  alignas(void*) unsigned char FCode[2 * sizeof(void*)] = {};
};

// The subscribers in subscription order, guarded by the list's own monitor. A list never
// owns the objects whose methods it holds.
template <class TMethod>
class TObserversList {
public:
  TObserversList() = default;
  TObserversList(const TObserversList&) = delete;
  TObserversList& operator=(const TObserversList&) = delete;
  virtual ~TObserversList() = default;

  // A method already subscribed is not added a second time.
  void Subscribe(const TMethod& AEvent) {
    TMonitorLock lock(FMonitor);
    if (!FSubscribers.Contains(AEvent)) FSubscribers.Add(AEvent);
  }
  template <class TObject, class TMember>
  void Subscribe(TObject* AObject, TMember AMethod) {
    Subscribe(TMethod(AObject, AMethod));
  }

  void Unsubscribe(const TMethod& AEvent) {
    TMonitorLock lock(FMonitor);
    FSubscribers.Remove(AEvent);
  }
  template <class TObject, class TMember>
  void Unsubscribe(TObject* AObject, TMember AMethod) {
    Unsubscribe(TMethod(AObject, AMethod));
  }

  void Clear() {
    TMonitorLock lock(FMonitor);
    FSubscribers.Clear();
  }

protected:
  TListRecord<TMethod> Snapshot() const {
    TMonitorLock lock(FMonitor);
    return FSubscribers;
  }
  bool IsSubscribed(const TMethod& AEvent) const {
    TMonitorLock lock(FMonitor);
    return FSubscribers.Contains(AEvent);
  }

  mutable TMonitor FMonitor;
  TListRecord<TMethod> FSubscribers;
};

// Calls every subscriber on the notifying thread, in subscription order; a subscriber's
// error propagates and the later ones are not called.
template <class... TArgs>
class TObserversListWithParams : public TObserversList<TObjectMethod<TArgs...>> {
public:
  void Notify(TArgs... AValues) {
    for (const auto& subscriber : this->Snapshot()) subscriber(AValues...);
  }
};

// Hands every call to the main thread with copies of the values taken at notification.
// Notified on the main thread, the calls have run when Notify returns; from another thread
// they run later, in the order they were queued. A queued call is dropped when its
// subscriber has unsubscribed meanwhile or the list is destroyed (the list's destructor
// removes its queued calls: destroy a list on the main thread, or while none of its calls
// can be running there).
template <class... TArgs>
class TObserversListWithParamsSync : public TObserversList<TObjectMethod<TArgs...>> {
  static_assert(((!std::is_lvalue_reference_v<TArgs> || std::is_const_v<std::remove_reference_t<TArgs>>) && ...),
                "a queued call carries copies: arguments are values or const references");

public:
  using TMethod = TObjectMethod<TArgs...>;

  ~TObserversListWithParamsSync() override { TThread::RemoveQueuedEvents(this); }

  void Notify(TArgs... AValues) {
    if (TThread::IsMainThread()) {
      for (const auto& subscriber : this->Snapshot()) CallIfSubscribed(subscriber, AValues...);
      return;
    }
    // Under the monitor, so concurrent notifications reach every subscriber in one order.
    TMonitorLock lock(this->FMonitor);
    for (std::int32_t i = 0; i < this->FSubscribers.Count(); ++i) QueueAction(i, AValues...);
  }

  // Queues one call of the subscriber at AIndex with AValues as they are now.
  void QueueAction(std::int32_t AIndex, TArgs... AValues) {
    TMethod subscriber;
    {
      TMonitorLock lock(this->FMonitor);
      subscriber = this->FSubscribers.GetItem(AIndex);
    }
    TThread::Queue(this, [this, subscriber, values = std::tuple<std::decay_t<TArgs>...>(AValues...)] {
      std::apply([&](const auto&... AArgs) { CallIfSubscribed(subscriber, AArgs...); }, values);
    });
  }

private:
  template <class... TValues>
  void CallIfSubscribed(const TMethod& ASubscriber, const TValues&... AValues) {
    if (this->IsSubscribed(ASubscriber)) ASubscriber(AValues...);
  }
};

// A list whose subscribers all receive the sender given at construction.
template <class TMethod, class TSender>
class TObserversWithSenderList : public TObserversList<TMethod> {
public:
  explicit TObserversWithSenderList(TSender ASenderObject) : FSenderObject(std::move(ASenderObject)) {}
  void Notify() { InnerNotify(); }

protected:
  virtual void InnerNotify() = 0;
  TSender FSenderObject;
};

// Calls a copy of the subscribers, on the notifying thread, with the sender.
template <class TSender>
class TObserversListNotifyEvent : public TObserversWithSenderList<TObjectMethod<TSender>, TSender> {
public:
  using TObserversWithSenderList<TObjectMethod<TSender>, TSender>::TObserversWithSenderList;

protected:
  void InnerNotify() override {
    for (const auto& subscriber : this->Snapshot()) subscriber(this->FSenderObject);
  }
};
