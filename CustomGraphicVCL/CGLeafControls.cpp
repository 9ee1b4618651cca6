/*
 * Draws a single picture, or hands the drawing to its owner's handlers. TCGImage keeps its picture
 * in a context holder, prepares it on each draw and fits it according to FStretch and
 * FProportional. TCGCustom forwards painting, context release and destruction to its events.
 */
#include "CustomGraphicVCL/CGLeafControls.h"

#include "core/Checked.h"

TCGImage::~TCGImage() {
  Destroying();
  // The picture is given back while the scene can still be reached, as UpdateValue needs it.
  SetPicture(nullptr);
}

void TCGImage::FreeContext(TCGContextBase* Context) {
  TCGControl::FreeContext(Context);
  FPicture.FreeContext(Context);
}

void TCGImage::DoRender(TCGContextBase* Context, const TRect& R) {
  TCGBilboard* picture = FPicture.Value();
  if (!picture) return;
  FPicture.InitializeContext();
  const std::int32_t width = picture->GetWidth(), height = picture->GetHeight();
  TRect r = R;
  TRect t(0, 0, width, height);
  if (!FStretch) {
    // Natural size: cut where the rectangle is smaller, no larger than the picture.
    if (r.Width() < width) t.Right = r.Width();
    else r.Right = r.Left + width;
    if (r.Height() < height) t.Bottom = r.Height();
    else r.Bottom = r.Top + height;
  } else if (FProportional && width > 0 && height > 0) {
    // The smaller ratio wins, so the picture fits both ways. A picture of 200 by 100 in a square
    // of 100 gives 0.5 and 1.0: the width stays 100 and the height becomes 50.
    const float wp = static_cast<float>(r.Width()) / static_cast<float>(width);
    const float hp = static_cast<float>(r.Height()) / static_cast<float>(height);
    if (wp >= hp) r.Right = r.Left + static_cast<std::int32_t>(Round(static_cast<long double>(width * hp)));
    else r.Bottom = r.Top + static_cast<std::int32_t>(Round(static_cast<long double>(height * wp)));
  }
  picture->DrawBilboard(r, t);
}

// ---------------------------------------------------------------------------------------
TCGCustom::TCGCustom(TComponent* AOwner) : TCGControl(AOwner) {
  SetControlStyle({csClickEvents, csDoubleClicks, csAlignWithMargins, csGestures});
}

TCGCustom::~TCGCustom() {
  Destroying();
  if (OnDestroy) OnDestroy(this);
}

void TCGCustom::FreeContext(TCGContextBase* Context) {
  TCGControl::FreeContext(Context);
  if (OnFreeContext) OnFreeContext(this);
}

void TCGCustom::DoRender(TCGContextBase* Context, const TRect& R) {
  if (OnPaint) OnPaint(this);
}
