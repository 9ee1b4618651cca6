#pragma once
// The glyph atlas of one font. Code points are grouped in pages of 256; a page is rendered
// when a text first needs it, on a thread-pool task that fills the spare of two glyph tables
// while the main thread draws with the current one. The main thread takes a finished table
// over (ActualizeState) and uploads the changed rows into one luminance texture. The layout of
// texts into lines, shared by drawing and caret placement, lives here too.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "CustomGraphicVCL/Classes.h"
#include "OpenGLTools/GrayBitmap.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "core/Containers.h"

class TEvent;
class TTask;

// Pages of 256 code points cover U+0000 to U+10FFFF.
constexpr std::uint32_t kCharPagesCount = 4352;

// A texture coordinate.
struct TTexPoint {
  float S = 0;
  float T = 0;
  bool operator==(const TTexPoint&) const = default;
};

// The glyphs of one page.
struct TBitmapCharBlock {
  std::array<TGlyphABC, 256> ABC{};
  // The glyph's cell in the atlas: top-right, top-left, bottom-left, bottom-right.
  std::array<std::array<TTexPoint, 4>, 256> TexCoord{};
  std::array<std::int32_t, 256> Width{};  // the advance: A + B + C
};

// One glyph table.
struct TBitmapFontData {
  std::array<std::unique_ptr<TBitmapCharBlock>, kCharPagesCount> CharTable;  // nullptr: not rendered
  std::int32_t TexWidth = 0;   // the atlas this table describes
  std::int32_t TexHeight = 0;
  std::int32_t XOffset = 0;    // left edge of the next glyph cell
  std::int32_t YOffset = 0;    // top of the current row of cells
  // Grey levels of the atlas rows from the previous table's cell row to this table's last
  // one, while a finished table waits for its upload; empty when the whole atlas must be
  // uploaded (it is then read from the canvas) and once uploaded.
  std::vector<std::uint8_t> TexData;

  void Clear();
  // The atlas rows a glyph of this table can show: down to the bottom of the last row of
  // cells. Rows below are never sampled, so they are neither copied nor uploaded.
  std::int32_t UsedRows(std::int32_t ALineHeight) const { return std::min(TexHeight, YOffset + ALineHeight); }
  // Size, offsets and a copy of every page block (not the pixels).
  void CopyFrom(const TBitmapFontData& ASource);
  // The rendered page numbers, ascending.
  std::vector<std::uint32_t> Pages() const;
};

// Where a line starts and how wide its inner spaces are, in pixels.
struct TLineInfo {
  std::int32_t OffsetX = 0;
  std::int32_t SpaceWidth = 0;
  static TLineInfo Create(std::int32_t AOffsetX, std::int32_t ASpaceWidth) { return {AOffsetX, ASpaceWidth}; }
};

// The layout of one text.
struct TTextInfo {
  // Per line: by glyphs, the glyph count of this and the lines before it; by text position,
  // the index of the line's last character.
  std::vector<std::int32_t> LineEndSymbolIndex;
  std::vector<TLineInfo> LinesAlignment;
  std::int32_t SymbolsCount = 0;  // glyphs, or the text's length by text position
  std::int32_t MaxWidth = 0;      // the widest line
};

enum TTextAlign { taJustify, taLeft, taRight, taCenterAlinment };

// The code point at APos of a UTF-16 text (a surrogate pair is one), moving APos past it.
char32_t NextCodePoint(std::u16string_view AText, std::size_t& APos);

// The code units that break or space a line rather than draw a glyph.
inline constexpr char16_t kFontCR = 13;
inline constexpr char16_t kFontLF = 10;
inline constexpr char16_t kFontSpace = 32;

class TBitmapFontBase : public TObject {
public:
  // AFont is copied (white). The first code point of ADefaultCharAndStartLayers (U+FFFD when
  // it is empty) is the replacement glyph; its page and those of the other code points are
  // rendered first. The atlas is AMaxTextureSize wide and grows up to AMaxTextureHeight.
  // The font's metrics are read here, before any other thread can ask for them. The render
  // task starts at once unless AStartRendering is false: a subclass that overrides
  // ReadyToToggle passes false and calls StartRenderTask when it is whole.
  TBitmapFontBase(const TFontData& AFont, std::u16string_view ADefaultCharAndStartLayers,
                  std::int32_t AMaxTextureSize, std::int32_t AMaxTextureHeight, bool AStartRendering = true);
  // Waits for the render task; the texture must have been released (FreeContext).
  ~TBitmapFontBase() override;

  std::int32_t Height() const { return FHeight; }          // the glyph cell height
  std::int32_t LineHeight() const { return FLineHeight; }  // cell height plus the external leading
  char32_t DefaultChar() const { return FDefaultChar; }
  std::int32_t MaxTextureSize() const { return FMaxTextureSize; }
  const TTexturesInfo& Textures() const { return FTextures; }

  // Requests page ALayer; any thread.
  void AddNewLayer(std::uint32_t ALayer);
  // The current table's block of AChar's page; nullptr when not rendered. Raises ERangeError
  // for U+110000 and above.
  const TBitmapCharBlock* GetCharInfo(char32_t AChar) const;
  // The replacement glyph's block (nullptr when not rendered); ASpaceWidth := the advance of
  // the space when page 0 is rendered, else of the replacement glyph.
  const TBitmapCharBlock* GetDefaultCharInfo(std::int32_t& ASpaceWidth) const;

  // Lays AText out by glyphs with the widths given; false when a glyph's page was missing
  // (it has been requested and DefaultWidth used).
  bool GetTextInfo(std::u16string_view AText, TTextInfo& AInfo, bool Wrap, TTextAlign AAlign,
                   std::int32_t MaxWidth, std::int32_t SpaceWidth, std::int32_t DefaultWidth);
  // The same with the widths taken from the atlas.
  bool GetTextInfo(std::u16string_view AText, TTextInfo& AInfo, bool Wrap, TTextAlign AAlign,
                   std::int32_t MaxWidth);
  // The same walk by text position, for caret placement.
  bool GetTextInfoByIndex(std::u16string_view AText, TTextInfo& AInfo, bool Wrap,
                          TTextAlign AAlign, std::int32_t MaxWidth, std::int32_t SpaceWidth,
                          std::int32_t DefaultWidth);

  // Main thread, context current, before preparing text: takes a finished table over,
  // uploads it, rebuilds a released texture, starts the next task.
  void ActualizeState();
  // Deletes the texture; the next ActualizeState builds it again.
  virtual void FreeContext();

  // True once a render task failed: no further page is rendered (main thread).
  bool RenderingFailed() const { return FFailed; }

protected:
  // Called on the task's thread when the spare table is finished; may only queue work.
  virtual void ReadyToToggle() {}
  // Main thread, just before ActualizeState reads the running task's outcome (tests finish
  // the task here).
  virtual void BeforeTakeOver() {}
  // May consume a control sequence at APos (moving APos) and return true.
  virtual bool SkipControlSymbols(std::u16string_view AText, std::size_t& APos) { return false; }
  // Starts the render task when none runs and pages are requested.
  void StartRenderTask();
  // Waits for a running task without running queued calls meanwhile; a subclass calls it
  // first in its destructor, because the task calls ReadyToToggle.
  void WaitForRenderTask();

private:
  enum class TRenderState : std::uint8_t { rsIdle, rsRunning, rsNothingNew, rsShouldToggle, rsFailed };

  TBitmapFontData& Current() { return FCharBuffers[FCurrentCharData]; }
  const TBitmapFontData& Current() const { return FCharBuffers[FCurrentCharData]; }
  TBitmapFontData& Spare() { return FCharBuffers[!FCurrentCharData]; }

  bool Layout(std::u16string_view AText, TTextInfo& AInfo, bool Wrap, TTextAlign AAlign,
              std::int32_t MaxWidth, std::int32_t SpaceWidth, std::int32_t DefaultWidth,
              bool AByIndex);
  // The task's body: renders the requested pages into the spare table; false when nothing
  // was new.
  bool Initialize();
  void RenderPage(TBitmapFontData& ATable, std::uint32_t APage);
  // Uploads the whole atlas ATable describes from the canvas, under the canvas lock.
  void FillTextureFromCanvas(const TBitmapFontData& ATable);
  void GenerateTexture();
  void BindTexture() const;
  // Makes the texture ATable's atlas size and uploads its used rows from APixels (its rows,
  // top first); the driver need not store the blank rest.
  void FillTexture(const TBitmapFontData& ATable, const std::uint8_t* APixels);
  // Ends a finished task and returns its outcome (rsIdle or rsRunning when none finished).
  TRenderState TakeOverFinishedTask();

  bool FCurrentCharData = false;  // index of the table in use
  TBitmapFontData FCharBuffers[2];
  TGrayBitmap FBMP;  // drawn by the task; read by the main thread under its lock
  TFontData FFont;
  std::unique_ptr<TFontRasterizer> FRasterizer;
  std::int32_t FHeight = 0;
  std::int32_t FLineHeight = 0;
  std::shared_ptr<TTask> FRenderTask;  // main thread only
  std::shared_ptr<TEvent> FRenderTaskDone;  // set by the task as its last step
  std::atomic<TRenderState> FRenderState{TRenderState::rsIdle};
  TLockFreeStack<std::uint32_t> FNeededLayers;
  char32_t FDefaultChar = 0xFFFD;
  std::int32_t FMaxTextureSize = 0;
  std::int32_t FMaxTextureHeight = 0;
  bool FFailed = false;
  TTexturesInfo FTextures;
};
