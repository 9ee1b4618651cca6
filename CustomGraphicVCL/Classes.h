#pragma once
// The object model under the toolkit: the root object with its class name, components with
// ownership and destruction notices, and weak references that notice a component's end.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Types.h"

// The root of the toolkit's classes.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The name of the object's dynamic class ("TCGPanel").
  std::string ClassName() const;
};

// The name of a class as its objects report it ("TCGPanel").
std::string ClassNameOf(const std::type_info& AType);

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning, csUpdating };
using TComponentState = TSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

// A component owns the components created with it as owner: destroying it destroys them,
// the last created first. Destroying a component (by delete, or through its owner) removes it
// from its owner and tells every component that asked for FreeNotification.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int AIndex) const { return FComponents.at(static_cast<std::size_t>(AIndex)); }
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Destroys every owned component, the last first.
  void DestroyComponents();

  // The owned component named AName (without regard to case), or nullptr.
  TComponent* FindComponent(const std::string& AName) const;
  const std::string& Name() const { return FName; }
  void SetName(std::string AName) { FName = std::move(AName); }
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t AValue) { FTag = AValue; }

  TComponentState ComponentState() const { return FComponentState; }
  // Marks the component as being destroyed (done by the destructors before they tear down).
  void Destroying();
  // Loading brackets (designed layouts): Loaded runs when the outermost load ends.
  void BeginLoading();
  void EndLoading();

  // AComponent's Notification(this, opRemove) runs when this component is destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

protected:
  virtual void Notification(TComponent* AComponent, TOperation AOperation);
  virtual void Loaded() {}
  void SetDesigning(bool AValue);

private:
  template <class T>
  friend class TComponentRef;
  const std::shared_ptr<TComponent*>& LifeCell();

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  std::string FName;
  std::intptr_t FTag = 0;
  TComponentState FComponentState;
  int FLoading = 0;
  std::shared_ptr<TComponent*> FLife;
};

// Components that designed layouts refer to by name ("fMain.FontNormal" names a component of
// the global component "fMain"): the main window registers itself. A destroyed component
// leaves the list.
void RegisterGlobalComponent(TComponent* AComponent);
void UnregisterGlobalComponent(TComponent* AComponent);
TComponent* FindGlobalComponent(const std::string& AName);

// A reference that reads nullptr once its component is destroyed; used where a handler that
// runs in the middle of dispatch may destroy the objects the dispatch goes on with.
template <class T>
class TComponentRef {
public:
  TComponentRef() = default;
  TComponentRef(T* AComponent) { Assign(AComponent); }  // NOLINT: converts like a pointer
  TComponentRef& operator=(T* AComponent) {
    Assign(AComponent);
    return *this;
  }
  T* Get() const { return FCell && *FCell ? FObject : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

private:
  void Assign(T* AComponent) {
    FObject = AComponent;
    FCell = AComponent ? static_cast<TComponent*>(AComponent)->LifeCell() : nullptr;
  }
  T* FObject = nullptr;
  std::shared_ptr<TComponent*> FCell;
};
