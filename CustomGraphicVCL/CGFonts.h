#pragma once
// Fonts as components and the texts controls hold: TCGFontGenerator is the font component a
// screen places on the main window (it creates the font backend and tells its users when the
// font or its glyphs change, or when it goes); TTextObjectBase is one text of a control, laid
// out and drawn by the backend and rebuilt lazily when its description changes.
//
// Text positions (TTextPosition.SymbolPosition, InLinePosition) count UTF-16 units of the text.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CustomGraphicVCL/GraphicContext.h"
#include "CustomGraphicVCL/SceneComponents.h"

class TCGControl;
class TCGFontGenerator;
class TCGScene;

enum TChangedFlag { cfAlignment, cfLayout, cfText, cfWordWrap, cfColor, cfMaxHeight, cfMaxWidth };
using TChangedFlags = TSet<TChangedFlag>;

// One text of a control. Made by a font component (GenerateText); the control owns it and
// disposes of it through the scene (FreeContextAndDestroy) so that its backend text goes
// inside a frame. A text whose font component is gone is invalid and draws nothing.
class TTextObjectBase {
public:
  explicit TTextObjectBase(TCGFontGenerator* AFontGenerator);
  TTextObjectBase(const TTextObjectBase&) = delete;
  TTextObjectBase& operator=(const TTextObjectBase&) = delete;
  // A backend text still held is released on its scene's deferred-free list.
  virtual ~TTextObjectBase();

  TCGFontGenerator* FontGenerator() const { return FFontGenerator.Get(); }
  bool IsInvalid() const { return FontGenerator() == nullptr; }
  const TTextData& TextData() const { return FTextData; }

  const std::string& Text() const { return FTextData.Text; }
  TAlignment Alignment() const { return FTextData.Alignment; }
  bool WordWrap() const { return FTextData.WordWrap; }
  TTextLayout Layout() const { return FTextData.Layout; }
  TColor Color() const { return FTextData.Color; }
  std::int32_t MaxHeight() const { return FTextData.MaxHeight; }
  std::int32_t MaxWidth() const { return FTextData.MaxWidth; }
  // A changed value is rebuilt at the next InitContext; the size is measured again.
  void SetAlignment(TAlignment Value);
  void SetLayout(TTextLayout Value);
  void SetText(const std::string& Value);
  void SetWordWrap(bool Value);
  void SetMaxHeight(std::int32_t Value);
  void SetMaxWidth(std::int32_t Value);
  // Recolours the backend text in place; the size stays.
  void SetColor(TColor Value);
  // The settings of V through the setters: alignment, text, word wrap, layout, maximum
  // height, maximum width, colour.
  void Assign(const TTextObjectBase& V);

  // Everything pending: the next InitContext builds a new backend text.
  virtual void Reset();
  // Brings the backend text up to date; called before Render in every frame that draws.
  virtual void InitContext();
  // Draws at (X, Y), moved down within MaxHeight by the layout.
  virtual void Render(std::int32_t X, std::int32_t Y);
  // Render placed by ALayout in place of the text's own layout (nothing is rebuilt).
  void RenderAs(std::int32_t X, std::int32_t Y, TTextLayout ALayout);
  // The same, showing only the part inside ABound.
  virtual void RenderFrame(std::int32_t X, std::int32_t Y, const TRect& ABound);
  // Forgets the font component: the text becomes invalid.
  virtual void DoInvalid();
  // Releases the backend text (it is rebuilt on the next frame).
  virtual void FreeContext(TCGContextBase* AContext);
  void FreePrepared(TCGContextBase* AContext);

  // The laid-out width (X) and height (Y); (0, 0) while it cannot be measured yet.
  TPoint CalculateSize();
  // Caret positions; they work without the rendering context.
  TTextPosition GetCursorPosition(std::int32_t X, std::int32_t Y);
  TTextPosition GetCursorPosition(std::int32_t Index);

  TChangedFlags LastChanging() const { return FLastChanging; }
  TSimple2DText* PreparedObject() const { return FPreparedObject.Get(); }

protected:
  // Brings the backend text up to date with AFlags; answers what stays pending.
  virtual TChangedFlags DoInitContext(TChangedFlags AFlags);

private:
  void Change(TChangedFlag AFlag, bool ASizeChanges);
  void InitPrepared();
  std::int32_t LayoutShift(TTextLayout ALayout);
  // Whether the text drawn at (X, Y) is drawn: the draw hook's answer, true without one.
  bool DrawHeard(std::int32_t X, std::int32_t Y);

  TComponentRef<TCGFontGenerator> FFontGenerator;
  TTextData FTextData;
  TChangedFlags FLastChanging;
  TRef<TSimple2DText> FPreparedObject;
  TComponentRef<TCGScene> FPreparedScene;  // where the backend text was initialised
  bool FSizeIsReady = false;
  TPoint FSize;
};

// A text about to be drawn, as the draw hook hears it.
struct TDrawnText {
  TTextObjectBase* Text = nullptr;
  const TCGControl* Control = nullptr;  // the leaf control drawing it; null outside one
  // Where its laid-out lines lie in scene coordinates: the backend text's width and height (the
  // line height times the lines), placed by the alignment within MaxWidth and by the layout
  // within MaxHeight.
  TRect Area;
  // The part of the scene drawing may reach: the clip box in force, or the whole scene.
  TRect Clip;
  // The backend has laid the text out; until then it draws nothing.
  bool Ready = false;
};

// Tests only (the program never sets one): hears every text about to be drawn, on the main
// thread, and answers whether to draw it. An empty hook removes it.
using TTextDrawHook = std::function<bool(const TDrawnText&)>;
void SetTextDrawHook(TTextDrawHook AHook);

// Queues the disposal of AText on AScene's deferred-free list (its backend text goes inside
// the next frame), or destroys it at once without a scene; AText is empty afterwards.
void FreeTextObject(std::unique_ptr<TTextObjectBase>& AText, TCGScene* AScene);

// A font: its description, the backend made from it on first use, and the users that hear
// CM_FONTGENERATORCHANGED (WParam 1: the font changed, 0: new glyphs are ready; LParam the
// component) and CM_COMPONENTDESTROYING. A change of face, height or style after the backend
// exists replaces the backend at once, so texts are drawn with glyphs of the new description;
// only the new backend's glyphs are reported from then on.
class TCGFontGenerator : public TSceneComponent {
public:
  explicit TCGFontGenerator(TComponent* AOwner);
  ~TCGFontGenerator() override;

  const TFont& Font() const { return FFont; }
  // Copies AValue into the font; users hear of the change.
  void SetFont(const TFont& AValue) { FFont.Assign(AValue); }
  TFont& EditFont() { return FFont; }
  // Characters whose glyph pages the backend prepares first.
  const std::string& CharSet() const { return FCharSet; }
  void SetCharSet(const std::string& Value) { FCharSet = Value; }
  TCGFontGeneratorClass FontGeneratorClass() const { return FFontGeneratorClass; }
  // Users hear of the change; an existing backend stays in use.
  void SetFontGeneratorClass(TCGFontGeneratorClass Value);

  // The backend, made on first use from the class, the font and the character set. Raises
  // EInvalidOperation when no backend class is registered.
  TCGFontGeneratorBase* FontGenerator();
  std::int32_t LineHeight() { return FontGenerator()->GetLineHeight(); }

  std::unique_ptr<TTextObjectBase> GenerateText();
  TRef<TSimple2DText> GenerateTextContext(const TTextData& ATextData);
  // Only while the scene's rendering context is available; otherwise (0, 0) and false.
  bool GetSizes(const TTextData& AInfo, TPoint& ASize);
  TTextPosition GetCursorPosition(const TTextObjectBase& AText, std::int32_t X, std::int32_t Y);
  TTextPosition GetCursorPosition(const TTextObjectBase& AText, std::int32_t Index);
  // Tells the users: AFontChanged (the font itself) or new glyphs.
  void ProcessFontUpdate(bool AFontChanged);

  void ContextEvent(TCGContextBase* AContext, bool IsInitialization) override;

private:
  void NeedRefresh(TObject* Sender);
  // The font changed: a backend made for another face or size is replaced by a new one.
  void FontChanged();
  // The backend goes: its rendering objects inside the next frame, or at once without context.
  void ReleaseBackend();

  TFont FFont;
  TFont FBackendFont;  // the description the backend was made from
  TCGFontGeneratorClass FFontGeneratorClass;
  std::unique_ptr<TCGFontGeneratorBase> FFontGenerator;
  std::string FCharSet;
};
