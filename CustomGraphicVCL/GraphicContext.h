#pragma once
// What the toolkit draws with, without naming the graphics API: the rendering context of a
// scene window with its clip stack, reference-counted drawables that live on that context, the
// font backend, the small value types of drawing, and the registry through which the backend
// supplies the concrete classes.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CustomGraphicVCL/Classes.h"
#include "CustomGraphicVCL/Graphics.h"

class TPlatformWindow;

// A colour with alpha, each channel 0..1.
struct TColor4f {
  float Red = 0.0f;
  float Green = 0.0f;
  float Blue = 0.0f;
  float Alpha = 0.0f;

  // From a colour value (system colours resolved), alpha 1.
  static TColor4f Create(TColor AColor);
  // The same with AAlpha, taken as it is.
  static TColor4f Create(TColor AColor, float AAlpha);
  // Back to a colour value: each channel times 255, rounded (halves to even); alpha dropped.
  operator TColor() const;  // NOLINT: converts implicitly, like the colour it stands for
  bool operator==(const TColor4f&) const = default;
};

// A clip box in window coordinates with the origin at the bottom-left of the scene window.
struct TScissorRect {
  std::int32_t Left = 0;
  std::int32_t Bottom = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  // From a top-left-origin rectangle; callers pass ABottom = scene height - R.Bottom.
  static TScissorRect Create(const TRect& R, std::int32_t ABottom) { return {R.Left, ABottom, R.Width(), R.Height()}; }
  bool operator==(const TScissorRect&) const = default;
};

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Everything a font backend needs to lay out one text.
struct TTextData {
  TTextLayout Layout = tlTop;
  TAlignment Alignment = taLeftJustify;
  std::string Text;
  bool WordWrap = false;
  TColor Color = clBlack;
  std::int32_t MaxWidth = 0;
  std::int32_t MaxHeight = 0;
};

// A caret position in a laid-out text. Equal when the character, line and place in the line
// are; the pixel position does not count.
struct TTextPosition {
  std::int32_t SymbolPosition = 0;  // index of the character in the whole text
  std::int32_t LinePosition = 0;
  std::int32_t InLinePosition = 0;
  std::int32_t X = 0;  // pixels from the text's origin
  std::int32_t Y = 0;

  bool operator==(const TTextPosition& A) const {
    return SymbolPosition == A.SymbolPosition && LinePosition == A.LinePosition && InLinePosition == A.InLinePosition;
  }
};

// The rendering context of one scene window. The base keeps the clip stack; a backend does
// the drawing. The base's drawing operations raise EAbstractError.
class TCGContextBase : public TObject {
public:
  TCGContextBase() = default;

  virtual void SetScissor(const TScissorRect& R);
  virtual void DoScissorActive(bool IsActive);
  // Makes the context current for drawing.
  virtual void Activate();
  // Sets the drawing area to the scene's client rectangle.
  virtual void SetViewPort(const TRect& R);
  // Clears the buffers named by ClearBits (16384: colour) to Color.
  virtual void PrepareNewFrame(std::uint32_t ClearBits, const TColor4f& Color);
  // Ends drawing; the base raises "Have active scissor" while clips are pushed.
  virtual void Deactivate();
  // Creates the backend context on the window; nothing in the base.
  virtual void CreateContext(TPlatformWindow* DC) {}
  virtual void DestroyContext();
  virtual bool IsContextCreated();

  // The clip stack: a pushed box is cut to the active one; PushNewScissor opens a box of its
  // own. Every push is paired with a pop, also when drawing fails.
  void PushScissor(const TScissorRect& R);
  void PushNewScissor(const TScissorRect& R);
  void PopScissor();
  const std::vector<TScissorRect>& ScissorList() const { return FScissorList; }

private:
  std::vector<TScissorRect> FScissorList;
};

// A drawable shared by counted references: Reference adds one, Release drops one and frees
// the object at 0. Independently, the context count tells how many users initialised it on
// the context: the backend objects exist from the first InitContext to the last FreeContext.
class TObjectWithContext : public TObject {
public:
  void Reference() { ++FRefCount; }
  void Release();
  std::int32_t RefCount() const { return FRefCount; }

  void InitContext();
  void FreeContext(TCGContextBase* AContext);
  void FreeContextAndRelease(TCGContextBase* AContext);
  std::int32_t ContextCount() const { return FContextCount; }

  // Creates the backend's objects (main thread, context current).
  virtual void InnerInitContext() = 0;
  // Releases them.
  virtual void InnerFreeContext(TCGContextBase* AContext) = 0;
  // Brings them up to date before a draw.
  virtual void ActualizeContext() = 0;

protected:
  ~TObjectWithContext() override = default;

private:
  std::int32_t FRefCount = 0;
  std::int32_t FContextCount = 0;
};

// A counted reference to a drawable (holds one reference while it points at it).
template <class T>
class TRef {
public:
  TRef() = default;
  explicit TRef(T* AObject) : FObject(AObject) {
    if (FObject) FObject->Reference();
  }
  TRef(const TRef& A) : TRef(A.FObject) {}
  TRef(TRef&& A) noexcept : FObject(A.FObject) { A.FObject = nullptr; }
  template <class U>
  TRef(const TRef<U>& A) : TRef(A.Get()) {}  // NOLINT: a reference to a derived drawable converts
  ~TRef() { reset(); }
  TRef& operator=(TRef A) noexcept {
    std::swap(FObject, A.FObject);
    return *this;
  }
  void reset() {
    T* old = FObject;
    FObject = nullptr;
    if (old) old->Release();
  }
  T* Get() const { return FObject; }
  T* operator->() const { return FObject; }
  T& operator*() const { return *FObject; }
  explicit operator bool() const { return FObject != nullptr; }
  bool operator==(const TRef& A) const { return FObject == A.FObject; }

private:
  T* FObject = nullptr;
};

// Makes a drawable and holds the first reference to it.
template <class T, class... A>
TRef<T> MakeRef(A&&... AArgs) {
  return TRef<T>(new T(std::forward<A>(AArgs)...));
}

// A figure that fills the points it is given.
class TGeneric2DObject : public TObjectWithContext {
public:
  // DrawFigure with the rectangle's corners (0,0), (0,h), (w,0), (w,h) relative to Pos.
  virtual void DrawWithSize(TPoint Pos, TSize Size);
  // Fills the figure of APonts (relative to Pos, in triangle-strip order).
  virtual void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) = 0;
};

// A drawable with a size of its own.
class TSized2DObject : public TGeneric2DObject {
public:
  virtual std::int32_t GetHeight() = 0;
  virtual std::int32_t GetWidth() = 0;
  // DrawWithSize at (X, Y) with the own size.
  virtual void Draw(std::int32_t X, std::int32_t Y);
  std::int32_t Height() { return GetHeight(); }
  std::int32_t Width() { return GetWidth(); }
};

class TColored2DObject : public TSized2DObject {
public:
  virtual void SetColor(TColor AValue) = 0;
  virtual TColor GetColor() = 0;
  TColor Color() { return GetColor(); }
};

// A laid-out text of a font backend.
class TSimple2DText : public TColored2DObject {
public:
  // Draws the text with its origin at (X, Y), only the part inside ARect.
  virtual void DrawFrame(std::int32_t X, std::int32_t Y, const TRect& ARect) = 0;
  // The backend has laid the text out and can draw it.
  bool Ready() const { return FReady; }

protected:
  bool FReady = false;
};

// A picture.
class TCGBilboard : public TSized2DObject {
public:
  // Draws the part TexCoord of the picture (its own pixels) stretched over Bilboard.
  virtual void DrawBilboard(const TRect& Bilboard, const TRect& TexCoord) = 0;
  // The whole picture stretched over the size.
  void DrawWithSize(TPoint Pos, TSize Size) override;
};

// A figure filled with one colour.
class TCGSolidBrush : public TGeneric2DObject {
public:
  TCGSolidBrush(TColor AColor, float Alpha) : FColor(TColor4f::Create(AColor, Alpha)) {}
  TColor Color() const { return FColor; }
  const TColor4f& Color4f() const { return FColor; }

protected:
  TColor4f FColor;
};

// The font backend of one font: lays texts out and measures them.
class TCGFontGeneratorBase : public TObject {
public:
  // Set once: called when new glyphs make earlier drawn texts out of date.
  virtual void SetNeedRefresh(TNotifyEvent Value) = 0;
  // Height of one line in pixels.
  virtual std::int32_t GetLineHeight() = 0;
  // A new drawable text for AInfo.
  virtual TRef<TSimple2DText> GenerateText(const TTextData& AInfo) = 0;
  // The caret position nearest to (X, Y), relative to the text's origin.
  virtual TTextPosition GetCursorPosition(const TTextData& AInfo, std::int32_t X, std::int32_t Y) = 0;
  // The caret position before the character at Index.
  virtual TTextPosition GetCursorPosition(const TTextData& AInfo, std::int32_t Index) = 0;
  // The laid-out width (X) and height (Y); false while glyphs it needs are being prepared.
  virtual bool GetSizes(const TTextData& AInfo, TPoint& ASize) = 0;
  virtual void FreeContext(TCGContextBase* AContext) = 0;
};

// Class references of the registry: the virtual constructors of the backend's classes.
using TCGContextClass = std::unique_ptr<TCGContextBase> (*)();
using TCGFontGeneratorClass = std::unique_ptr<TCGFontGeneratorBase> (*)(const TFont& AFont, const std::string& ACharSet);
using TCGSolidBrushClass = TRef<TCGSolidBrush> (*)(TColor AColor, float Alpha);

template <class T>
std::unique_ptr<TCGContextBase> ContextClassOf() {
  return std::make_unique<T>();
}
template <class T>
std::unique_ptr<TCGFontGeneratorBase> FontGeneratorClassOf(const TFont& AFont, const std::string& ACharSet) {
  return std::make_unique<T>(AFont, ACharSet);
}
template <class T>
TRef<TCGSolidBrush> SolidBrushClassOf(TColor AColor, float Alpha) {
  return TRef<TCGSolidBrush>(new T(AColor, Alpha));
}

// The backend registers its classes once, at start-up, before any scene window exists.
void SetContextClass(TCGContextClass AContextClass);
// The registered context class; TCGContextBase itself when none.
TCGContextClass GetContextClass();
void SetDefaultFontGeneratorClass(TCGFontGeneratorClass AFontGeneratorClass);
// The registered font backend class; nullptr when none.
TCGFontGeneratorClass GetFontGeneratorClass();
void SetSolidBrushClass(TCGSolidBrushClass ASolidBrushClass);
// A new solid brush of the registered class; raises EInvalidOperation when none is registered.
TRef<TCGSolidBrush> GetSolidBrush(TColor AColor, float Alpha);

// A release deferred to the next frame (the scene's deferred-free list).
using TFreeContextEvent = std::function<void(TCGContextBase* AContext)>;
// A context subscriber: AInitialization is true when the context was created, false before it
// is destroyed.
using TCustomContextEvent = std::function<void(TCGContextBase* AContext, bool AInitialization)>;
