/*
 * Draws a percentage bar from two billboards: the background in full, then the left part of the
 * foreground over it. Either may be null, and context calls go to whichever is present.
 */
#include "OpenGLTools/RatingImage.h"

#include <algorithm>

#include "core/SysUtils.h"

TRatingImage::TRatingImage(TRef<TBilboardObject> ABackground, TRef<TBilboardObject> AForeground,
                           std::int32_t APosition)
    : FBackground(std::move(ABackground)), FForeground(std::move(AForeground)),
      FPosition(std::clamp(APosition, 0, 100)) {}

void TRatingImage::InnerInitContext() {
  if (FBackground) FBackground->InitContext();
  if (FForeground) FForeground->InitContext();
}

void TRatingImage::InnerFreeContext(TCGContextBase* AContext) {
  if (FBackground) FBackground->FreeContext(AContext);
  if (FForeground) FForeground->FreeContext(AContext);
}

void TRatingImage::ActualizeContext() {
  if (FBackground) FBackground->ActualizeContext();
  if (FForeground) FForeground->ActualizeContext();
}

// The background sets the size; the foreground counts only without one, and with neither the
// result is 0.
std::int32_t TRatingImage::GetHeight() {
  if (FBackground) return FBackground->GetHeight();
  return FForeground ? FForeground->GetHeight() : 0;
}

std::int32_t TRatingImage::GetWidth() {
  if (FBackground) return FBackground->GetWidth();
  return FForeground ? FForeground->GetWidth() : 0;
}

TRect TRatingImage::Share(const TRect& ARect, std::int32_t APosition) {
  TRect result = ARect;
  // Multiplying first keeps the fraction: width 50 at position 30 gives 1500 / 100 = 15, while 30
  // / 100 would truncate to 0.
  if (APosition < 100) result.Right = result.Left + ARect.Width() * std::max(APosition, 0) / 100;
  return result;
}

void TRatingImage::DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) {
  if (FBackground) FBackground->DrawBilboard(Bilboard, TexCoord);
  if (!FForeground || FPosition <= 0) return;
  // The foreground's own pixels, cut like the target, so it keeps its proportions.
  const TRect texture = FBackground ? TexCoord : TRect(0, 0, FForeground->GetWidth(), FForeground->GetHeight());
  const TRect own(0, 0, FForeground->GetWidth(), FForeground->GetHeight());
  // TexCoord is measured on the background, so it carries over only to a foreground of equal size;
  // otherwise the foreground's full area is the base for the cut.
  const bool sameSize = !FBackground || (FBackground->GetWidth() == own.Width() && FBackground->GetHeight() == own.Height());
  FForeground->DrawBilboard(Share(Bilboard, FPosition), Share(sameSize ? texture : own, FPosition));
}

void TRatingImage::DrawFigure(TPoint, std::span<const TPoint>) { throw ENotImplemented("TRatingImage.DrawFigure"); }
