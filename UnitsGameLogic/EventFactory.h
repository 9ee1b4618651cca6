#pragma once
// Event classes and the registry that creates events by class: every part of the system
// creates events through it, so a screen or a kind of lobby can install a subclass in place
// of a base (a display subclass, a host or client variant), and events read from a save or a
// peer become whatever class this process has installed for their base.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/SysUtils.h"

class TBaseEvent;
class TGameStream;

// The class of an event: its name, the class it derives from and how to make a blank one.
// Each event class declares its own with TV_EVENT_CLASS.
class TEventClass {
public:
  using TMake = TBaseEvent* (*)();

  constexpr TEventClass(const char* AName, const TEventClass* AParent, TMake AMake)
      : FName(AName), FParent(AParent), FMake(AMake) {}
  TEventClass(const TEventClass&) = delete;
  TEventClass& operator=(const TEventClass&) = delete;

  const char* ClassName() const { return FName; }
  const TEventClass* ClassParent() const { return FParent; }
  // True for this class and every class derived from AClass.
  bool InheritsFrom(const TEventClass& AClass) const;
  // A new object whose fields hold their initial values; the virtual constructor (Create)
  // has not run. EAbstractError for a class that cannot be instantiated.
  std::unique_ptr<TBaseEvent> NewInstance() const;

  template <class T>
  static TBaseEvent* MakeOf() {
    if constexpr (std::is_abstract_v<T>)
      return nullptr;
    else
      return new T();
  }

private:
  const char* FName;
  const TEventClass* FParent;
  TMake FMake;
};

// Declares the class object of an event class; put it first in the class body.
#define TV_EVENT_CLASS(AClass, AParent)                                                             \
public:                                                                                             \
  static const TEventClass& ClassType() {                                                           \
    static const TEventClass kClass(#AClass, &AParent::ClassType(), &TEventClass::MakeOf<AClass>); \
    return kClass;                                                                                  \
  }                                                                                                 \
  const TEventClass& GetClass() const override { return ClassType(); }                              \
                                                                                                    \
private:

// The registry: for each registered base class name, the class to create for it.
//
// Changed only during module initialisation and when a lobby is installed (InitCustomEvents),
// while no lobby runs events; read from any thread.
class TEventFactory {
public:
  // Adds the class under its own name unless the name is present, so a later registration
  // never undoes an installed subclass.
  void RegisterBase(const TEventClass& ABaseClass);
  template <class T>
  void RegisterBase() {
    RegisterBase(T::ClassType());
  }
  // Installs AOverridedClass in place of ABaseClass (registering the base when needed).
  // "%s not inherits from %s" when it does not derive from the base; "%s alredy registered for
  // %s" when it is installed for another base. Nothing changes on an error.
  void OverrideEvent(const TEventClass& ABaseClass, const TEventClass& AOverridedClass);
  template <class TBase, class TOverrided>
  void OverrideEvent() {
    static_assert(std::is_base_of_v<TBase, TOverrided>);
    OverrideEvent(TBase::ClassType(), TOverrided::ClassType());
  }

  // The class installed for AClass (or, when AClass is an installed subclass, for its base);
  // null when neither is registered.
  const TEventClass* InstalledClass(const TEventClass& AClass) const;
  // A new event of the class installed for AClass, its virtual constructor run. "Не
  // зарегистрированный класс события: %s" when none is installed.
  std::unique_ptr<TBaseEvent> CreateEvent(const TEventClass& AClass) const;
  // The same checked to be a T: EInvalidCast when the installed class is not one.
  template <class T>
  std::unique_ptr<T> CreateEvent() const {
    return Cast<T>(CreateEvent(T::ClassType()));
  }

  // Writes "Type" (the base the event's class is installed for, else its own name), then
  // the event's values.
  void WriteEvent(TGameStream& AStream, TBaseEvent& AEvent) const;
  // Reads "Type" and, when a class is installed under it, a blank event of that class with
  // its values; null (nothing more read) for a name nothing is installed under.
  std::unique_ptr<TBaseEvent> ReadEvent(TGameStream& AStream) const;
  template <class T>
  std::unique_ptr<T> ReadEvent(TGameStream& AStream) const {
    std::unique_ptr<TBaseEvent> event = ReadEvent(AStream);
    return event ? Cast<T>(std::move(event)) : nullptr;
  }

private:
  template <class T>
  static std::unique_ptr<T> Cast(std::unique_ptr<TBaseEvent> AEvent) {
    T* typed = dynamic_cast<T*>(AEvent.get());
    if (!typed) throw EInvalidCast();
    AEvent.release();
    return std::unique_ptr<T>(typed);
  }

  // Registered base name (exact letters) -> the class created for it.
  std::map<std::string, const TEventClass*, std::less<>> FOverrides;
  // Installed subclass -> the base it replaces; only looked up.
  std::map<const TEventClass*, const TEventClass*> FBackConverter;
};

// The process-wide factory, made on first use from any thread.
TEventFactory& GetEventFactory();
// Frees it (the module's finalisation); the next use makes a new one.
void FreeEventFactory();
