#pragma once
// Non-visual components bound to one scene: they hold drawables many controls share and tell
// their users by message. The border template draws the frame around a control.

#include <cstdint>
#include <vector>

#include "CustomGraphicVCL/Classes.h"
#include "CustomGraphicVCL/ContextController.h"
#include "CustomGraphicVCL/Controls.h"

class TCGScene;

// A component of one scene: subscribed to the scene's context events, with a list of the
// controls that use it.
class TSceneComponent : public TComponent {
public:
  // Finds the scene among AOwner's containers when the owner is one.
  explicit TSceneComponent(TComponent* AOwner);
  ~TSceneComponent() override;

  TCGScene* Scene() const;
  // Once set at run time the scene cannot change ("Can't change scene after assigning").
  void SetScene(TCGScene* Value);
  // Searches AWin and its containers for a scene; true when one was taken.
  bool FindScene(TWinControl* AWin);

  void Subscribe(TControl* AControl);
  void Unsubscribe(TControl* AControl);
  // Performs the message on every subscriber, the last subscribed first.
  void NotifySubscribers(std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam);
  // CM_COMPONENTDESTROYING to every subscriber, the last first; then the list is empty.
  void ClearSubscribers();
  std::size_t SubscriberCount() const { return FSubscribers.size(); }

  // The scene's context was created (IsInitialization) or is about to go.
  virtual void ContextEvent(TCGContextBase* AContext, bool IsInitialization) {}

private:
  TComponentRef<TCGScene> FScene;
  std::vector<TComponentRef<TControl>> FSubscribers;
};

// The pictures of a frame around a control: four corners and four stretched edges.
class TCGBorderTemplate : public TSceneComponent {
public:
  using TSceneComponent::TSceneComponent;
  ~TCGBorderTemplate() override;

  std::int32_t BorderSize() const { return FBorderSize; }
  // Tells the scene (CM_BORDERSIZECHANGED: users adjust their padding), then the users.
  void SetBorderSize(std::int32_t Value);

  enum TPiece { bpTopLeft, bpTopRight, bpBottomLeft, bpBottomRight, bpTop, bpBottom, bpLeft, bpRight };
  TGeneric2DObject* Image(TPiece APiece) const { return FImages[APiece].Value(); }
  // Users are told with CM_BORDERCHANGED when the picture changed.
  void SetImage(TPiece APiece, TGeneric2DObject* Value);
  void SetTopLeftCornerImage(TGeneric2DObject* Value) { SetImage(bpTopLeft, Value); }
  void SetTopRightCornerImage(TGeneric2DObject* Value) { SetImage(bpTopRight, Value); }
  void SetBottomLeftCornerImage(TGeneric2DObject* Value) { SetImage(bpBottomLeft, Value); }
  void SetBottomRightCornerImage(TGeneric2DObject* Value) { SetImage(bpBottomRight, Value); }
  void SetTopBorderImage(TGeneric2DObject* Value) { SetImage(bpTop, Value); }
  void SetBottomBorderImage(TGeneric2DObject* Value) { SetImage(bpBottom, Value); }
  void SetLeftBorderImage(TGeneric2DObject* Value) { SetImage(bpLeft, Value); }
  void SetRightBorderImage(TGeneric2DObject* Value) { SetImage(bpRight, Value); }

  // Draws the frame over R (scene coordinates).
  void DoRender(TCGContextBase* AContext, const TRect& R);
  void ContextEvent(TCGContextBase* AContext, bool IsInitialization) override;

private:
  void DrawPiece(TPiece APiece, TPoint APos, TSize ASize);

  std::int32_t FBorderSize = 0;
  TContextController<TGeneric2DObject> FImages[8];
};
