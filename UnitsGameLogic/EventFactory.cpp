/*
 * Maps event class names to the classes that stand in for them, so callers and streams can name a
 * base while an override runs. One map leads from a base's name to its installed class, the other
 * from an installed override back to its base; OverrideEvent must change both together. Creation
 * and reading follow the first, writing the second.
 */
#include "UnitsGameLogic/EventFactory.h"

#include <atomic>

#include "UnitsGameLogic/GameEvents.h"
#include "core/Format.h"
#include "core/GameStream.h"

namespace {

std::atomic<TEventFactory*> gEventFactory{nullptr};

}  // namespace

bool TEventClass::InheritsFrom(const TEventClass& AClass) const {
  // The walk starts at the class itself, so a class counts as its own descendant and a base may be
  // installed over an override to restore it.
  for (const TEventClass* cls = this; cls; cls = cls->FParent)
    if (cls == &AClass) return true;
  return false;
}

std::unique_ptr<TBaseEvent> TEventClass::NewInstance() const {
  TBaseEvent* event = FMake ? FMake() : nullptr;
  if (!event) throw EAbstractError();
  return std::unique_ptr<TBaseEvent>(event);
}

void TEventFactory::RegisterBase(const TEventClass& ABaseClass) {
  // Keeps an entry already there, so an override installed before its base is registered survives.
  FOverrides.try_emplace(ABaseClass.ClassName(), &ABaseClass);
}

void TEventFactory::OverrideEvent(const TEventClass& ABaseClass, const TEventClass& AOverridedClass) {
  if (!AOverridedClass.InheritsFrom(ABaseClass))
    throw Exception(Format("%s not inherits from %s", AOverridedClass.ClassName(), ABaseClass.ClassName()));
  // An override serves one base only, since WriteEvent must turn it back into a single name.
  // Repeating the same pair changes nothing.
  if (const auto back = FBackConverter.find(&AOverridedClass); back != FBackConverter.end()) {
    if (back->second != &ABaseClass)
      throw Exception(Format("%s alredy registered for %s", AOverridedClass.ClassName(), back->second->ClassName()));
    return;
  }
  const std::string name = ABaseClass.ClassName();
  // The replaced override loses its way back and may then be installed for another base.
  if (const auto installed = FOverrides.find(name); installed != FOverrides.end())
    FBackConverter.erase(installed->second);
  FOverrides[name] = &AOverridedClass;
  if (&AOverridedClass != &ABaseClass) FBackConverter.emplace(&AOverridedClass, &ABaseClass);
}

const TEventClass* TEventFactory::InstalledClass(const TEventClass& AClass) const {
  if (const auto found = FOverrides.find(std::string_view(AClass.ClassName())); found != FOverrides.end())
    return found->second;
  // Reached when AClass is itself an override: its base's name finds the entry.
  if (const auto back = FBackConverter.find(&AClass); back != FBackConverter.end())
    if (const auto found = FOverrides.find(std::string_view(back->second->ClassName())); found != FOverrides.end())
      return found->second;
  return nullptr;
}

std::unique_ptr<TBaseEvent> TEventFactory::CreateEvent(const TEventClass& AClass) const {
  const TEventClass* installed = InstalledClass(AClass);
  if (!installed) throw Exception(Format("Не зарегистрированный класс события: %s", AClass.ClassName()));
  std::unique_ptr<TBaseEvent> event = installed->NewInstance();
  // Create runs for new events only; ReadEvent fills its instance from the stream instead.
  event->Create();
  return event;
}

void TEventFactory::WriteEvent(TGameStream& AStream, TBaseEvent& AEvent) const {
  const TEventClass& cls = AEvent.GetClass();
  const auto back = FBackConverter.find(&cls);
  // An installed override goes out under its base's name, so the reader builds whatever it has
  // installed for that base.
  AStream.WriteValue("Type", back != FBackConverter.end() ? back->second->ClassName() : cls.ClassName());
  AEvent.ReadWriteData(AStream, false);
}

std::unique_ptr<TBaseEvent> TEventFactory::ReadEvent(TGameStream& AStream) const {
  const std::string type = AStream.ReadStr("Type");
  const auto found = FOverrides.find(type);
  // An unknown type gives null rather than an exception, with "Type" consumed and the event's data
  // still unread.
  if (found == FOverrides.end()) return nullptr;
  std::unique_ptr<TBaseEvent> event = found->second->NewInstance();
  event->ReadWriteData(AStream, true);
  return event;
}

TEventFactory& GetEventFactory() {
  if (TEventFactory* factory = gEventFactory.load(std::memory_order_acquire)) return *factory;
  auto made = std::make_unique<TEventFactory>();
  TEventFactory* expected = nullptr;
  // If two threads get here, one stores its factory; the other's exchange fails, loads the winner
  // into expected and lets its own be destroyed.
  if (gEventFactory.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
    return *made.release();
  return *expected;  // another thread was first; ours goes
}

// Clearing the pointer first makes a second call harmless. References obtained earlier dangle, and
// a later GetEventFactory starts with no registrations.
void FreeEventFactory() { delete gEventFactory.exchange(nullptr, std::memory_order_acq_rel); }
