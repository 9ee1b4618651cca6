#pragma once
// Non-visual components bound to one scene: they hold drawables many controls share and tell
// their users by message (also when they are destroyed). The border template draws the frame
// around a control, the scroll-bar template the pieces of scroll bars, the up-down template the
// spin buttons of spin edits.

#include <cstdint>
#include <vector>

#include "CustomGraphicVCL/Classes.h"
#include "CustomGraphicVCL/ContextController.h"
#include "CustomGraphicVCL/Controls.h"
#include "CustomGraphicVCL/ScrollState.h"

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

// The pictures of scroll bars: per element and state (default, active, pressed), and the track.
class TCGScrollBarTemplate : public TSceneComponent {
public:
  using TSceneComponent::TSceneComponent;
  ~TCGScrollBarTemplate() override;

  // The thickness of a bar, the side of the arrow squares and of the thumb.
  std::int32_t ButtonSize() const { return FButtonSize; }
  void SetButtonSize(std::int32_t Value) { FButtonSize = Value; }

  // The drawable of AElement (an arrow or the thumb) in AState; nullptr when none.
  TGeneric2DObject* Button(TScrollBarElement AElement, TScrollBarState AState) const;
  void SetButton(TScrollBarElement AElement, TScrollBarState AState, TGeneric2DObject* Value);
  void SetButtonUp(TGeneric2DObject* Value) { SetButton(sbeUp, sbsDefault, Value); }
  void SetButtonActiveUp(TGeneric2DObject* Value) { SetButton(sbeUp, sbsActive, Value); }
  void SetButtonPressedUp(TGeneric2DObject* Value) { SetButton(sbeUp, sbsPressed, Value); }
  void SetButtonDown(TGeneric2DObject* Value) { SetButton(sbeDown, sbsDefault, Value); }
  void SetButtonActiveDown(TGeneric2DObject* Value) { SetButton(sbeDown, sbsActive, Value); }
  void SetButtonPressedDown(TGeneric2DObject* Value) { SetButton(sbeDown, sbsPressed, Value); }
  void SetButtonPage(TGeneric2DObject* Value) { SetButton(sbePage, sbsDefault, Value); }
  void SetButtonActivePage(TGeneric2DObject* Value) { SetButton(sbePage, sbsActive, Value); }
  void SetButtonPressedPage(TGeneric2DObject* Value) { SetButton(sbePage, sbsPressed, Value); }
  TGeneric2DObject* ButtonBackground() const { return FButtonBackground.Value(); }
  void SetButtonBackground(TGeneric2DObject* Value) { FButtonBackground.UpdateValue(Value, Scene()); }

  // Draws AElement in AState, or in the nearest lower state that has a picture.
  void DrawElement(TScrollBarElement AElement, TScrollBarState AState, TPoint APos, TSize ASize);
  void DrawBackground(const TRect& R);
  void ContextEvent(TCGContextBase* AContext, bool IsInitialization) override;

private:
  TContextController<TGeneric2DObject>* Holder(TScrollBarElement AElement, TScrollBarState AState);

  std::int32_t FButtonSize = 0;
  TContextController<TGeneric2DObject> FButtonUp[4];
  TContextController<TGeneric2DObject> FButtonDown[4];
  TContextController<TGeneric2DObject> FButtonPage[4];
  TContextController<TGeneric2DObject> FButtonBackground;
};

// The pictures of the spin buttons of spin edits.
class TUpDownTemplate : public TSceneComponent {
public:
  using TSceneComponent::TSceneComponent;
  ~TUpDownTemplate() override;

  std::int32_t ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(std::int32_t Value) { FButtonWidth = Value; }
  void SetButtonUp(TGeneric2DObject* Value) { FButtonUp.UpdateValue(Value, Scene()); }
  void SetButtonDown(TGeneric2DObject* Value) { FButtonDown.UpdateValue(Value, Scene()); }
  void SetButtonHoverUp(TGeneric2DObject* Value) { FButtonHoverUp.UpdateValue(Value, Scene()); }
  void SetButtonHoverDown(TGeneric2DObject* Value) { FButtonHoverDown.UpdateValue(Value, Scene()); }

  // The up button over the upper half of R (ButtonWidth wide), the down button below it; a
  // missing picture is left out.
  void DoRender(TCGContextBase* AContext, const TRect& R, bool UpHover, bool DownHover);
  void ContextEvent(TCGContextBase* AContext, bool IsInitialization) override;

private:
  std::int32_t FButtonWidth = 0;
  TContextController<TGeneric2DObject> FButtonHoverUp;
  TContextController<TGeneric2DObject> FButtonDown;
  TContextController<TGeneric2DObject> FButtonHoverDown;
  TContextController<TGeneric2DObject> FButtonUp;
};
