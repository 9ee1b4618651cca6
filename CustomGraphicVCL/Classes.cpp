/*
 * Implements the component base: ownership, notices of destruction, loading state and a global
 * list searched by name. An owner deletes what it owns, and free notifications link two components
 * so that each hears of the other's end. The destructor depends on its order: notices first, then
 * owned components, then leaving the owner, and last the life cell and the global list.
 */
#include "CustomGraphicVCL/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "core/StrUtils.h"

namespace {

std::vector<TComponent*>& GlobalComponents() {
  static std::vector<TComponent*> components;
  return components;
}

}  // namespace

std::string TObject::ClassName() const { return ClassNameOf(typeid(*this)); }

std::string ClassNameOf(const std::type_info& AType) {
  const char* mangled = AType.name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string result = status == 0 && demangled ? demangled : mangled;
  // The demangler allocates its result with malloc, and freeing null is harmless. If demangling
  // fails, the mangled name is used.
  std::free(demangled);
  // Classes local to a unit carry its namespace; the class name is the last part.
  if (result.find('<') == std::string::npos) {
    // "(anonymous namespace)::TFoo" becomes "TFoo". Names with template arguments are left whole,
    // since the last "::" may lie inside the arguments.
    const auto colons = result.rfind("::");
    if (colons != std::string::npos) result.erase(0, colons + 2);
  }
  return result;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Those who asked are told first, while everything owned still exists.
  while (!FFreeNotifies.empty()) {
    // The link is removed on both sides before the call, so Notification may change either list;
    // the loop reads the list afresh each time.
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    std::erase(other->FFreeNotifies, this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
  // Holders of the cell share it beyond this object's life and read null from now on.
  if (FLife) *FLife = nullptr;
  UnregisterGlobalComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* component : FComponents)
    if (SameText(component->FName, AName)) return component;
  return nullptr;
}

void RegisterGlobalComponent(TComponent* AComponent) {
  auto& list = GlobalComponents();
  if (std::find(list.begin(), list.end(), AComponent) == list.end()) list.push_back(AComponent);
}

void UnregisterGlobalComponent(TComponent* AComponent) {
  auto& list = GlobalComponents();
  if (!list.empty()) std::erase(list, AComponent);
}

TComponent* FindGlobalComponent(const std::string& AName) {
  for (TComponent* component : GlobalComponents())
    if (SameText(component->Name(), AName)) return component;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // Leaving the old owner first keeps a component in one list only, and inserting it again moves
  // it to the end.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  std::erase(FComponents, AComponent);
  if (AComponent->FOwner == this) AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Detached before the delete, so the destructor finds no owner to call back.
    RemoveComponent(last);
    delete last;
  }
}

void TComponent::Destroying() { FComponentState.Include(csDestroying); }

void TComponent::BeginLoading() {
  if (FLoading++ == 0) FComponentState += {csLoading, csReading};
}

void TComponent::EndLoading() {
  // Loads nest: after two BeginLoading calls the first EndLoading only lowers the count, and the
  // second clears the flags and calls Loaded. A surplus call does nothing.
  if (FLoading == 0 || --FLoading > 0) return;
  FComponentState -= {csLoading, csReading};
  Loaded();
}

void TComponent::SetDesigning(bool AValue) {
  if (AValue) FComponentState.Include(csDesigning);
  else FComponentState.Exclude(csDesigning);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);  // both directions: whichever goes first unhooks
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  // The link is shared, so this also cancels a request made from the other side.
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation) {}

const std::shared_ptr<TComponent*>& TComponent::LifeCell() {
  if (!FLife) FLife = std::make_shared<TComponent*>(this);
  return FLife;
}
