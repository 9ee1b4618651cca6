#pragma once
// Two plain leaf controls: a picture (TCGImage) and an owner-drawn control (TCGCustom).

#include "CustomGraphicVCL/CGControls.h"

// A picture, cut at its natural size or stretched (proportionally, from the top-left).
class TCGImage : public TCGControl {
public:
  explicit TCGImage(TComponent* AOwner) : TCGControl(AOwner) {}
  ~TCGImage() override;

  TCGBilboard* Picture() const { return FPicture.Value(); }
  // Takes the picture (the old one is released through the scene); the next frame shows it.
  void SetPicture(TCGBilboard* Value) { FPicture.UpdateValue(Value, GetScene()); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value) { FStretch = Value; }
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value) { FProportional = Value; }

  void FreeContext(TCGContextBase* Context) override;

protected:
  void DoRender(TCGContextBase* Context, const TRect& R) override;

private:
  bool FStretch = false;
  bool FProportional = false;
  TContextController<TCGBilboard> FPicture;
};

// A control its owner draws: OnPaint draws with the scene's context, OnFreeContext releases
// what it drew with.
class TCGCustom : public TCGControl {
public:
  explicit TCGCustom(TComponent* AOwner);
  // OnDestroy runs first.
  ~TCGCustom() override;

  TNotifyEvent OnPaint;
  TNotifyEvent OnFreeContext;
  TNotifyEvent OnDestroy;

  void FreeContext(TCGContextBase* Context) override;

protected:
  void DoRender(TCGContextBase* Context, const TRect& R) override;
};
