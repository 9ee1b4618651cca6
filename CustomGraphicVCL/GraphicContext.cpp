/*
 * Keeps the clip stack of a rendering context, counts the users of shared drawables and hands out
 * the backend's registered classes. Each stack entry is the box in force at that depth, already
 * cut where cutting applies, so a pop only has to set the entry below it again. A drawable carries
 * two separate counts: references decide when the object is deleted, context users decide when its
 * backend objects exist. The backend has to register its brush class before the first brush is
 * asked for, while a missing context class falls back to the base.
 */
#include "CustomGraphicVCL/GraphicContext.h"

#include "core/Checked.h"
#include "core/SysUtils.h"

namespace {

TCGContextClass gContextClass = nullptr;
TCGFontGeneratorClass gFontGeneratorClass = nullptr;
TCGSolidBrushClass gSolidBrushClass = nullptr;

// Halves round to even, so 0.5 gives 127.5 and then 128.
std::int32_t Channel(float AValue) { return static_cast<std::int32_t>(Round(static_cast<long double>(AValue) * 255)); }

// The overlap of R with the active box T along one axis.
void Intersect(std::int32_t RStart, std::int32_t RLength, std::int32_t TStart, std::int32_t TLength,
               std::int32_t& AStart, std::int32_t& ALength) {
  // With R at 10, length 50, and T at 20, length 100, the overlap starts at 20 and is 10 + 50 - 20
  // = 40 long.
  if (RStart < TStart) {
    AStart = TStart;
    ALength = RStart + RLength >= TStart + TLength ? TLength : RStart + RLength - TStart;
  } else {
    AStart = RStart;
    ALength = RStart + RLength > TStart + TLength ? TStart + TLength - RStart : RLength;
  }
  // Boxes that do not meet give a negative length: R at 0, length 10, against T at 20 gives -10,
  // stored as an empty box.
  if (ALength < 0) ALength = 0;
}

}  // namespace

TColor4f TColor4f::Create(TColor AColor) { return Create(AColor, 1.0f); }

TColor4f TColor4f::Create(TColor AColor, float AAlpha) {
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(AColor));
  // Red sits in the lowest byte, so 0x0000FF becomes red 1.0 with green and blue 0.
  return {static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>(rgb >> 8 & 0xFF) / 255.0f,
          static_cast<float>(rgb >> 16 & 0xFF) / 255.0f, AAlpha};
}

TColor4f::operator TColor() const { return Channel(Red) + Channel(Green) * 256 + Channel(Blue) * 65536; }

// ---------------------------------------------------------------------------------------
void TCGContextBase::SetScissor(const TScissorRect& R) { throw EAbstractError(); }
void TCGContextBase::DoScissorActive(bool IsActive) { throw EAbstractError(); }
void TCGContextBase::Activate() { throw EAbstractError(); }
void TCGContextBase::SetViewPort(const TRect& R) { throw EAbstractError(); }
void TCGContextBase::PrepareNewFrame(std::uint32_t ClearBits, const TColor4f& Color) { throw EAbstractError(); }
void TCGContextBase::DestroyContext() { throw EAbstractError(); }
bool TCGContextBase::IsContextCreated() { throw EAbstractError(); }

void TCGContextBase::Deactivate() {
  if (!FScissorList.empty()) throw Exception("Have active scissor");
}

void TCGContextBase::PushScissor(const TScissorRect& R) {
  if (FScissorList.empty()) {
    DoScissorActive(true);
    SetScissor(R);
    FScissorList.push_back(R);
    return;
  }
  // This reference is last read before the push_back below, which may move the list's storage.
  const TScissorRect& top = FScissorList.back();
  TScissorRect cut;
  Intersect(R.Left, R.Width, top.Left, top.Width, cut.Left, cut.Width);
  Intersect(R.Bottom, R.Height, top.Bottom, top.Height, cut.Bottom, cut.Height);
  SetScissor(cut);
  FScissorList.push_back(cut);
}

void TCGContextBase::PushNewScissor(const TScissorRect& R) {
  if (FScissorList.empty()) DoScissorActive(true);
  SetScissor(R);
  FScissorList.push_back(R);
}

void TCGContextBase::PopScissor() {
  if (FScissorList.empty()) throw Exception("No active scissor");
  FScissorList.pop_back();
  if (FScissorList.empty()) DoScissorActive(false);
  else SetScissor(FScissorList.back());
}

// ---------------------------------------------------------------------------------------
void TObjectWithContext::Release() {
  // The object may be gone after this line, so no member may be touched past it.
  if (--FRefCount == 0) delete this;
}

void TObjectWithContext::InitContext() {
  // The count rises only after the backend objects are made; if that throws, it stays 0 and the
  // next call tries again.
  if (FContextCount == 0) InnerInitContext();
  ++FContextCount;
}

void TObjectWithContext::FreeContext(TCGContextBase* AContext) {
  if (--FContextCount == 0) InnerFreeContext(AContext);
}

void TObjectWithContext::FreeContextAndRelease(TCGContextBase* AContext) {
  // The context goes first, because Release may delete the object.
  FreeContext(AContext);
  Release();
}

void TGeneric2DObject::DrawWithSize(TPoint Pos, TSize Size) {
  // In strip order these make two triangles sharing the diagonal from (0,h) to (w,0).
  const TPoint corners[] = {{0, 0}, {0, Size.cy}, {Size.cx, 0}, {Size.cx, Size.cy}};
  DrawFigure(Pos, corners);
}

void TSized2DObject::Draw(std::int32_t X, std::int32_t Y) { DrawWithSize({X, Y}, {GetWidth(), GetHeight()}); }

void TCGBilboard::DrawWithSize(TPoint Pos, TSize Size) {
  DrawBilboard(TRect(Pos, Size.cx, Size.cy), TRect(0, 0, GetWidth(), GetHeight()));
}

// ---------------------------------------------------------------------------------------
void SetContextClass(TCGContextClass AContextClass) { gContextClass = AContextClass; }

TCGContextClass GetContextClass() { return gContextClass ? gContextClass : &ContextClassOf<TCGContextBase>; }

void SetDefaultFontGeneratorClass(TCGFontGeneratorClass AFontGeneratorClass) {
  gFontGeneratorClass = AFontGeneratorClass;
}

TCGFontGeneratorClass GetFontGeneratorClass() { return gFontGeneratorClass; }

void SetSolidBrushClass(TCGSolidBrushClass ASolidBrushClass) { gSolidBrushClass = ASolidBrushClass; }

TRef<TCGSolidBrush> GetSolidBrush(TColor AColor, float Alpha) {
  if (!gSolidBrushClass) throw EInvalidOperation("No solid brush class is registered");
  return gSolidBrushClass(AColor, Alpha);
}
