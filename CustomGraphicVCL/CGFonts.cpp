/*
 * Keeps a control's text description apart from the backend object that draws it, and rebuilds
 * that object only when a difference demands it. Setters on a text merely record what changed;
 * InitContext, run before drawing, turns the pending flags into a rebuilt or recoloured backend
 * text, and the Render methods place and draw the result. The font component supplies those
 * backend texts, sizes and caret positions from one lazily made backend, and tells its subscribers
 * when the font or the glyphs change. Rendering objects are released through the scene's
 * deferred-free list while a context is available, so dropping a text or a font is split between
 * now and a later frame.
 */
#include "CustomGraphicVCL/CGFonts.h"

#include "CustomGraphicVCL/CGControls.h"
#include "core/SysUtils.h"

namespace {

const TChangedFlags kAllChanges{cfAlignment, cfLayout, cfText, cfWordWrap, cfColor, cfMaxHeight, cfMaxWidth};

// Main thread only, like every drawing.
TTextDrawHook gTextDrawHook;

}  // namespace

void SetTextDrawHook(TTextDrawHook AHook) { gTextDrawHook = std::move(AHook); }

TTextObjectBase::TTextObjectBase(TCGFontGenerator* AFontGenerator) : FFontGenerator(AFontGenerator) {}

TTextObjectBase::~TTextObjectBase() {
  if (!FPreparedObject) return;
  // Its backend objects may only go inside a frame, with the context current.
  TCGScene* scene = FPreparedScene.Get();
  if (scene && scene->IsRenderingContextAvailable()) {
    // The queued call holds its own reference, so the backend text outlives this object until the
    // call has run.
    TRef<TSimple2DText> prepared = FPreparedObject;
    scene->AddToFreeContext([prepared](TCGContextBase* AContext) { prepared->FreeContext(AContext); });
  }
}

// Flags add up until InitContext consumes them, so several setters between two frames cost one
// rebuild. Colour is the change that passes false, because it cannot alter the measured size.
void TTextObjectBase::Change(TChangedFlag AFlag, bool ASizeChanges) {
  FLastChanging.Include(AFlag);
  if (ASizeChanges) FSizeIsReady = false;
}

void TTextObjectBase::SetAlignment(TAlignment Value) {
  if (Value == FTextData.Alignment) return;
  Change(cfAlignment, true);
  FTextData.Alignment = Value;
}

void TTextObjectBase::SetLayout(TTextLayout Value) {
  if (Value == FTextData.Layout) return;
  Change(cfLayout, true);
  FTextData.Layout = Value;
}

void TTextObjectBase::SetText(const std::string& Value) {
  if (Value == FTextData.Text) return;
  Change(cfText, true);
  FTextData.Text = Value;
}

void TTextObjectBase::SetWordWrap(bool Value) {
  if (Value == FTextData.WordWrap) return;
  Change(cfWordWrap, true);
  FTextData.WordWrap = Value;
}

void TTextObjectBase::SetMaxHeight(std::int32_t Value) {
  if (Value == FTextData.MaxHeight) return;
  Change(cfMaxHeight, true);
  FTextData.MaxHeight = Value;
}

void TTextObjectBase::SetMaxWidth(std::int32_t Value) {
  if (Value == FTextData.MaxWidth) return;
  Change(cfMaxWidth, true);
  FTextData.MaxWidth = Value;
}

void TTextObjectBase::SetColor(TColor Value) {
  if (Value == FTextData.Color) return;
  Change(cfColor, false);
  FTextData.Color = Value;
}

// Going through the setters means that equal values leave no flag behind: assigning an identical
// text causes no rebuild and keeps the cached size.
void TTextObjectBase::Assign(const TTextObjectBase& V) {
  SetAlignment(V.Alignment());
  SetText(V.Text());
  SetWordWrap(V.WordWrap());
  SetLayout(V.Layout());
  SetMaxHeight(V.MaxHeight());
  SetMaxWidth(V.MaxWidth());
  SetColor(V.Color());
}

void TTextObjectBase::Reset() { FLastChanging = kAllChanges; }

TChangedFlags TTextObjectBase::DoInitContext(TChangedFlags AFlags) {
  // Anything beyond colour needs a new backend text. With {cfText, cfColor} the difference is
  // {cfText} and the text is rebuilt; with {cfColor} alone it is empty, and only the recolouring
  // below runs.
  if (!(AFlags - TChangedFlags{cfColor}).Empty()) {
    TCGScene* scene = FontGenerator()->Scene();
    FreePrepared(scene ? scene->GraphicContext() : nullptr);
    InitPrepared();
  }
  if (AFlags.Contains(cfColor) && FPreparedObject) FPreparedObject->SetColor(FTextData.Color);
  return {};
}

void TTextObjectBase::InitPrepared() {
  // The old backend text must have gone through FreePrepared first; overwriting it here would skip
  // its FreeContext.
  TV_ASSERT(!FPreparedObject, "Assertion failure");
  TCGFontGenerator* font = FontGenerator();
  FPreparedObject = font->GenerateTextContext(FTextData);
  // Remembered separately from the font component, so the destructor can still reach the scene
  // after DoInvalid has dropped the font.
  FPreparedScene = font->Scene();
  FPreparedObject->InitContext();
}

void TTextObjectBase::InitContext() {
  if (IsInvalid()) return;
  if (!FLastChanging.Empty()) FLastChanging = DoInitContext(FLastChanging);
  // Covers a text with no pending flags but no backend text either, such as one whose description
  // still has its default values.
  if (!FPreparedObject) InitPrepared();
  FPreparedObject->ActualizeContext();
}

// Needs a backend text, which the callers check. With MaxHeight 40 and a text 16 high, tlCenter
// gives 12 and tlBottom 24. A text taller than MaxHeight gets a negative shift: at MaxHeight 0 the
// same text is centred on Y, with a shift of -8.
std::int32_t TTextObjectBase::LayoutShift(TTextLayout ALayout) {
  switch (ALayout) {
    case tlCenter: return (FTextData.MaxHeight - FPreparedObject->GetHeight()) / 2;
    case tlBottom: return FTextData.MaxHeight - FPreparedObject->GetHeight();
    default: return 0;
  }
}

bool TTextObjectBase::DrawHeard(std::int32_t X, std::int32_t Y) {
  if (!gTextDrawHook) return true;
  TDrawnText drawn;
  drawn.Text = this;
  drawn.Control = TCGControl::Drawing();
  drawn.Ready = FPreparedObject->Ready();
  const std::int32_t width = FPreparedObject->GetWidth();
  std::int32_t left = X;
  // This offset serves only the reported area; Draw still receives the plain X. With MaxWidth 100
  // and a width of 30, right alignment adds 70 and centring adds 35.
  if (FTextData.Alignment == taRightJustify) left += FTextData.MaxWidth - width;
  else if (FTextData.Alignment == taCenter) left += (FTextData.MaxWidth - width) / 2;
  drawn.Area = Bounds(left, Y, width, FPreparedObject->GetHeight());
  const TCGScene* scene = FontGenerator() ? FontGenerator()->Scene() : nullptr;
  if (scene) {
    drawn.Clip = Bounds(0, 0, scene->Width(), scene->Height());
    const TCGContextBase* context = scene->GraphicContext();
    if (context && !context->ScissorList().empty()) {
      const TScissorRect& box = context->ScissorList().back();
      // The scissor box is measured from the bottom of the scene, the reported clip from the top.
      // In a scene 600 high, a box with Bottom 50 and Height 100 starts at 600 - 50 - 100 = 450.
      drawn.Clip = Bounds(box.Left, scene->Height() - box.Bottom - box.Height, box.Width, box.Height);
    }
  }
  return gTextDrawHook(drawn);
}

void TTextObjectBase::Render(std::int32_t X, std::int32_t Y) { RenderAs(X, Y, FTextData.Layout); }

void TTextObjectBase::RenderAs(std::int32_t X, std::int32_t Y, TTextLayout ALayout) {
  if (!FPreparedObject) return;
  const std::int32_t y = Y + LayoutShift(ALayout);
  if (DrawHeard(X, y)) FPreparedObject->Draw(X, y);
}

void TTextObjectBase::RenderFrame(std::int32_t X, std::int32_t Y, const TRect& ABound) {
  if (!FPreparedObject) return;
  const std::int32_t y = Y + LayoutShift(FTextData.Layout);
  if (DrawHeard(X, y)) FPreparedObject->DrawFrame(X, y, ABound);
}

// The backend text is kept here; it still needs its own release through FreeContext or the
// destructor.
void TTextObjectBase::DoInvalid() {
  FFontGenerator = nullptr;
  FSizeIsReady = false;
}

void TTextObjectBase::FreePrepared(TCGContextBase* AContext) {
  if (!FPreparedObject) return;
  // Moved out first, so this object already counts as unprepared while the backend text is being
  // freed. AContext may be null: DoInitContext passes null when the font has no scene.
  TRef<TSimple2DText> prepared = std::move(FPreparedObject);
  FPreparedScene = nullptr;
  prepared->FreeContext(AContext);
}

void TTextObjectBase::FreeContext(TCGContextBase* AContext) {
  Reset();
  FreePrepared(AContext);
}

TPoint TTextObjectBase::CalculateSize() {
  if (IsInvalid()) return {0, 0};
  if (!FSizeIsReady) {
    // A backend text that is ready and differs at most in colour already knows its size. Otherwise
    // the font measures the description; if that fails, FSizeIsReady stays false and the next call
    // tries again.
    if (!FPreparedObject || !FPreparedObject->Ready() || !(FLastChanging - TChangedFlags{cfColor}).Empty()) {
      FSizeIsReady = FontGenerator()->GetSizes(FTextData, FSize);
    } else {
      FSize = {FPreparedObject->GetWidth(), FPreparedObject->GetHeight()};
      FSizeIsReady = true;
    }
  }
  return FSize;
}

TTextPosition TTextObjectBase::GetCursorPosition(std::int32_t X, std::int32_t Y) {
  TCGFontGenerator* font = FontGenerator();
  return font ? font->GetCursorPosition(*this, X, Y) : TTextPosition{};
}

TTextPosition TTextObjectBase::GetCursorPosition(std::int32_t Index) {
  TCGFontGenerator* font = FontGenerator();
  return font ? font->GetCursorPosition(*this, Index) : TTextPosition{};
}

void FreeTextObject(std::unique_ptr<TTextObjectBase>& AText, TCGScene* AScene) {
  if (!AText) return;
  if (!AScene) {
    AText.reset();
    return;
  }
  // The queued call owns the text: dropping the queue uncalled still frees it.
  std::shared_ptr<TTextObjectBase> text(AText.release());
  // FreeContext empties the text of its backend object, so the destructor that follows finds
  // nothing left to queue.
  AScene->AddToFreeContext([text](TCGContextBase* AContext) { text->FreeContext(AContext); });
}

// ---------------------------------------------------------------------------------------
TCGFontGenerator::TCGFontGenerator(TComponent* AOwner)
    : TSceneComponent(AOwner), FFontGeneratorClass(GetFontGeneratorClass()) {
  // Edits made through EditFont also arrive here, so callers need not announce them.
  FFont.OnChange = [this] { FontChanged(); };
}

TCGFontGenerator::~TCGFontGenerator() {
  Destroying();
  // Users drop the font (and texts made from it turn invalid) before it goes.
  ClearSubscribers();
  // The handler captures this and could make a new backend through FontChanged, so it is detached
  // before the backend is released.
  FFont.OnChange = nullptr;
  ReleaseBackend();
}

void TCGFontGenerator::ReleaseBackend() {
  if (!FFontGenerator) return;
  // Glyphs it still finishes are no news to anyone.
  FFontGenerator->SetNeedRefresh(nullptr);
  TCGScene* scene = Scene();
  if (scene && scene->IsRenderingContextAvailable()) {
    // The backend's rendering objects go inside the next frame.
    std::shared_ptr<TCGFontGeneratorBase> backend(FFontGenerator.release());
    scene->AddToFreeContext([backend](TCGContextBase* AContext) { backend->FreeContext(AContext); });
  }
  // Does nothing after the branch above, which has already taken the pointer; without a context it
  // destroys the backend at once.
  FFontGenerator.reset();
}

void TCGFontGenerator::FontChanged() {
  // A backend renders one face at one size; the colour is the texts' own.
  const bool sameGlyphs = FBackendFont.Name() == FFont.Name() && FBackendFont.Height() == FFont.Height() &&
                          FBackendFont.Style() == FFont.Style();
  // With no backend yet there is nothing to replace, and the first use will pick up the new font.
  // A change of colour alone keeps the backend, but subscribers are still told.
  if (FFontGenerator && !sameGlyphs) {
    ReleaseBackend();
    // It was in use, so its successor starts building glyphs now.
    FontGenerator();
  }
  // Sent after the swap, so a subscriber that measures in response gets the new backend.
  ProcessFontUpdate(true);
}

void TCGFontGenerator::SetFontGeneratorClass(TCGFontGeneratorClass Value) {
  if (Value == FFontGeneratorClass) return;
  // The stored class takes effect when a backend is next created. An empty class with no backend
  // present makes the last call here throw, after the subscribers have been told.
  FFontGeneratorClass = Value;
  ProcessFontUpdate(true);
  FontGenerator();
}

TCGFontGeneratorBase* TCGFontGenerator::FontGenerator() {
  if (!FFontGenerator) {
    if (!FFontGeneratorClass) throw EInvalidOperation("No font generator class is registered");
    FFontGenerator = FFontGeneratorClass(FFont, FCharSet);
    // The copy is what FontChanged compares against, since FFont itself has already changed by
    // then.
    FBackendFont = FFont;
    FFontGenerator->SetNeedRefresh([this](TObject* Sender) { NeedRefresh(Sender); });
  }
  return FFontGenerator.get();
}

std::unique_ptr<TTextObjectBase> TCGFontGenerator::GenerateText() { return std::make_unique<TTextObjectBase>(this); }

TRef<TSimple2DText> TCGFontGenerator::GenerateTextContext(const TTextData& ATextData) {
  return FontGenerator()->GenerateText(ATextData);
}

// Checks the context before touching FontGenerator, so a failed measurement does not create a
// backend.
bool TCGFontGenerator::GetSizes(const TTextData& AInfo, TPoint& ASize) {
  TCGScene* scene = Scene();
  if (!scene || !scene->IsRenderingContextAvailable()) {
    ASize = {0, 0};
    return false;
  }
  return FontGenerator()->GetSizes(AInfo, ASize);
}

// Has no context check, unlike GetSizes, so asking for a caret position may create the backend.
TTextPosition TCGFontGenerator::GetCursorPosition(const TTextObjectBase& AText, std::int32_t X, std::int32_t Y) {
  return FontGenerator()->GetCursorPosition(AText.TextData(), X, Y);
}

TTextPosition TCGFontGenerator::GetCursorPosition(const TTextObjectBase& AText, std::int32_t Index) {
  return FontGenerator()->GetCursorPosition(AText.TextData(), Index);
}

void TCGFontGenerator::ProcessFontUpdate(bool AFontChanged) {
  NotifySubscribers(CM_FONTGENERATORCHANGED, AFontChanged ? 1 : 0, ObjectParam<TComponent>(this));
}

// New glyphs need a repaint even if no subscriber reacts, hence the direct call to the scene.
void TCGFontGenerator::NeedRefresh(TObject* Sender) {
  if (TCGScene* scene = Scene()) scene->Invalidate();
  ProcessFontUpdate(false);
}

void TCGFontGenerator::ContextEvent(TCGContextBase* AContext, bool IsInitialization) {
  // Only the rendering objects go when the context is lost; the backend itself stays for the next
  // context.
  if (!IsInitialization && FFontGenerator) FFontGenerator->FreeContext(AContext);
}
