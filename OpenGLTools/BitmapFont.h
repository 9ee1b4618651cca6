#pragma once
// Text drawn from the glyph atlas: the font that lays texts out into vertex buffers and draws
// them, the prepared text drawable, and the font backend the toolkit's font components make.

#include <cstdint>
#include <memory>
#include <string>

#include "CustomGraphicVCL/GraphicContext.h"
#include "OpenGLTools/BitmapFontBase.h"

// The glyph atlas with text preparation, drawing and caret placement. Main thread, with the
// context current where GL is used.
class TBitmapFont : public TBitmapFontBase {
public:
  // As the atlas; the render task starts once the font is whole.
  TBitmapFont(const TFontData& AFont, std::u16string_view ADefaultCharAndStartLayers, std::int32_t AMaxTextureSize,
              std::int32_t AMaxTextureHeight);
  ~TBitmapFont() override;

  // Called on the main thread when a newly rendered table waits to be taken over.
  void SetOnNeedSchedule(TNotifyEvent Value) { FOnNeedSchedule = std::move(Value); }
  const TNotifyEvent& OnNeedSchedule() const { return FOnNeedSchedule; }

  // Lays AText out into a vertex and index buffer; false when a glyph was missing (it was
  // drawn as the replacement glyph, its page requested) or the replacement glyph itself is
  // not rendered yet (nothing is prepared).
  bool PrepareText(const TTextData& AText, TPreparedText& Prepared);
  // Draw prepared text with its top-left corner at X, Y.
  void Draw(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared);
  // Only the lines that touch ABound vertically (whole lines; the caller clips).
  void DrawWithFrame(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared,
                     const TRect& ABound);
  // Only the lines that fit in the height of ASize.
  void DrawWithSize(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared, TSize ASize);

  // The caret position nearest to (X, Y) and before the character at Index.
  TTextPosition GetCursorPosition(const TTextData& AText, std::int32_t X, std::int32_t Y);
  TTextPosition GetCursorPosition(const TTextData& AText, std::int32_t Index);
  // Widest line and lines × line height, without buffers; false when a glyph was missing.
  bool GetSizes(const TTextData& AInfo, TPoint& ASize);

protected:
  void ReadyToToggle() override;

private:
  void CallNeedSchedule();
  // Draws the glyphs AFirst to AEnd - 1.
  void DrawGlyphs(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared,
                  std::int32_t AFirst, std::int32_t AEnd);
  // The advance of ACode; a missing page is requested and the replacement glyph's used.
  std::int32_t Advance(char32_t ACode, std::int32_t ADefaultWidth);

  TNotifyEvent FOnNeedSchedule;
};

// One prepared text; not ready until every glyph it needs was in the atlas.
class TTextObject : public TSimple2DText {
public:
  TTextObject(TBitmapFont* AFont, const TTextData& AInfo) : FFont(AFont), FText(AInfo) {}

  void InnerInitContext() override {}
  void InnerFreeContext(TCGContextBase* AContext) override;
  // Prepares the text again while it is not ready.
  void ActualizeContext() override;
  void DrawWithSize(TPoint Pos, TSize Size) override;
  // Raises ENotImplemented.
  void DrawFigure(TPoint Pos, std::span<const TPoint> APonts) override;
  std::int32_t GetHeight() override;
  std::int32_t GetWidth() override;
  void Draw(std::int32_t X, std::int32_t Y) override;
  void SetColor(TColor AValue) override { FText.Color = AValue; }
  TColor GetColor() override { return FText.Color; }
  void DrawFrame(std::int32_t X, std::int32_t Y, const TRect& ARect) override;

  const TPreparedText& Prepared() const { return FPrepared; }

private:
  TBitmapFont* FFont;  // not owned
  TTextData FText;
  TPreparedText FPrepared;
};

// The font backend of one font component.
class TCustomFontGenerator : public TCGFontGeneratorBase {
public:
  // Needs MaxTextureSize; CharPages are the characters whose pages are rendered first.
  TCustomFontGenerator(const TFont& AFont, const std::string& CharPages);

  void SetNeedRefresh(TNotifyEvent Value) override { FGenerator->SetOnNeedSchedule(std::move(Value)); }
  std::int32_t GetLineHeight() override { return FGenerator->LineHeight(); }
  TRef<TSimple2DText> GenerateText(const TTextData& AInfo) override;
  TTextPosition GetCursorPosition(const TTextData& AInfo, std::int32_t X, std::int32_t Y) override {
    return FGenerator->GetCursorPosition(AInfo, X, Y);
  }
  TTextPosition GetCursorPosition(const TTextData& AInfo, std::int32_t Index) override {
    return FGenerator->GetCursorPosition(AInfo, Index);
  }
  // The font's sizes plus one pixel each way.
  bool GetSizes(const TTextData& AInfo, TPoint& ASize) override;
  void FreeContext(TCGContextBase* AContext) override { FGenerator->FreeContext(); }

  TBitmapFont& Generator() const { return *FGenerator; }

private:
  std::unique_ptr<TBitmapFont> FGenerator;
};

// Starts rendering, on the thread pool, the first glyphs of the backend a TCustomFontGenerator
// for AFont and CharPages will make, before the context it needs exists (PrepareFontGlyphs).
void PrepareCustomFontGenerator(const TFont& AFont, const std::string& CharPages);
