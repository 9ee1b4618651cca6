#pragma once
// The bar of the rating screen: a background picture drawn whole and, over it, a foreground
// picture cut to a share of the width from the left, so that the foreground is never
// stretched. Each picture keeps its own program and texture unit 0 (an animation shows its
// current frame). Main thread, with the scene's context current.

#include <cstdint>

#include "OpenGLTools/Drawables.h"

class TRatingImage : public TCGBilboard {
public:
  // Holds both pictures; either may be none, and then that layer draws nothing. APosition is
  // the share in percent (kept within 0 to 100).
  TRatingImage(TRef<TBilboardObject> ABackground, TRef<TBilboardObject> AForeground, std::int32_t APosition);

  void InnerInitContext() override;
  void InnerFreeContext(TCGContextBase* AContext) override;
  void ActualizeContext() override;
  // The background's size (the foreground's without a background; 0 without both).
  std::int32_t GetHeight() override;
  std::int32_t GetWidth() override;
  // The background over Bilboard, then the foreground over its share of Bilboard's width.
  void DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) override;
  // A bar is a rectangle: raises ENotImplemented "TRatingImage.DrawFigure".
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;

  std::int32_t Position() const { return FPosition; }
  TBilboardObject* Background() const { return FBackground.Get(); }
  TBilboardObject* Foreground() const { return FForeground.Get(); }

  // The part of ARect (its width cut from the left) that a share of APosition percent covers.
  static TRect Share(const TRect& ARect, std::int32_t APosition);

private:
  TRef<TBilboardObject> FBackground;
  TRef<TBilboardObject> FForeground;
  std::int32_t FPosition;
};
