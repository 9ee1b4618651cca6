/*
 * Turns text into textured quads over the glyph atlas, draws them with a generated shader, and
 * converts between pixel positions and caret indices. Preparation lays the text out with the base
 * class, then walks the same text again to emit quads, so both walks must agree on which
 * characters produce a glyph. Drawing picks a glyph range out of the finished buffers by using the
 * recorded line ends. A character whose page is not rendered yet is drawn with the default glyph
 * and its page is requested; the text object then prepares itself again until a pass finds
 * everything. Text objects hold a plain pointer to the font, so the font has to outlive them.
 */
#include "OpenGLTools/BitmapFont.h"

#include <algorithm>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureData.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Threads.h"

namespace {

// From this many glyphs on, 16-bit indices cannot address the vertices.
constexpr std::int32_t kShortIndexGlyphs = 16384;

TTextAlign TextAlign(TAlignment AAlignment) {
  switch (AAlignment) {
    case taRightJustify: return taRight;
    case taCenter: return taCenterAlinment;
    default: return taLeft;
  }
}

// Two triangles share the diagonal from corner 0 to corner 2: glyph 2 gives 8, 9, 10, 8, 10, 11.
// The 16-bit form is used below 16384 glyphs, so its highest index is 4 * 16382 + 3 = 65531 and
// the narrowing cast loses nothing.
template <typename TIndex>
void AppendQuadIndices(std::vector<TIndex>& AIndices, std::uint32_t AGlyph) {
  const auto first = static_cast<TIndex>(4 * AGlyph);
  for (const TIndex corner : {0, 1, 2, 0, 2, 3}) AIndices.push_back(static_cast<TIndex>(first + corner));
}

// A new GL buffer bound to ATarget holding ABytes.
void UploadBuffer(std::uint32_t ABuffer, std::uint32_t ATarget, const void* AData, std::int32_t ABytes) {
  GL.glBindBuffer(ATarget, ABuffer);
  GL.glBufferData(ATarget, ABytes, AData, GL_STATIC_DRAW);
}

}  // namespace

// ---- TBitmapFont ----

TBitmapFont::TBitmapFont(const TFontData& AFont, std::u16string_view ADefaultCharAndStartLayers,
                         std::int32_t AMaxTextureSize, std::int32_t AMaxTextureHeight)
    : TBitmapFontBase(AFont, ADefaultCharAndStartLayers, AMaxTextureSize, AMaxTextureHeight, false) {
  // Started here and not by the base constructor, which is passed false: the task calls the
  // virtual ReadyToToggle, and that must find this class fully constructed.
  StartRenderTask();
}

TBitmapFont::~TBitmapFont() {
  // The order matters. A running task may still queue a notice for this object, so the wait comes
  // first; removing the events earlier could leave a call that reaches a destroyed font.
  WaitForRenderTask();
  TThread::RemoveQueuedEvents(this);
}

// Called from the render task before it signals that it is done, so a destructor waiting for that
// signal also waits for the queueing.
void TBitmapFont::ReadyToToggle() {
  // Always queued: the handler is read on the main thread only, where it is set.
  TThread::Queue(this, [this] { CallNeedSchedule(); });
}

void TBitmapFont::CallNeedSchedule() {
  if (FOnNeedSchedule) FOnNeedSchedule(this);
}

// The bits above the low byte select the page and the low byte the slot: U+0416 is slot 0x16 of
// page 4. Repeated requests for one page do no harm, because the render task skips pages its table
// already has. The request is served by a task that a later ActualizeState starts.
std::int32_t TBitmapFont::Advance(char32_t ACode, std::int32_t ADefaultWidth) {
  if (const TBitmapCharBlock* block = GetCharInfo(ACode)) return block->Width[ACode & 0xFF];
  AddNewLayer(ACode >> 8);
  return ADefaultWidth;
}

bool TBitmapFont::PrepareText(const TTextData& AText, TPreparedText& Prepared) {
  // The old value is overwritten here, which is why TTextObject calls FreeContext on it before
  // preparing again.
  Prepared = TPreparedText();
  if (AText.Text.empty()) return true;
  // Must come before the block lookups: it may upload new rows and swap the glyph tables, and the
  // widths and texture coordinates used below have to match the texture that is in place
  // afterwards.
  ActualizeState();
  std::int32_t spaceWidth = 0;
  const TBitmapCharBlock* defaultBlock = GetDefaultCharInfo(spaceWidth);
  // No request is needed here, since the constructor already asked for the default character's
  // page.
  if (!defaultBlock) return false;
  const std::uint32_t defaultIndex = DefaultChar() & 0xFF;
  const std::u16string text = UTF8ToUTF16(AText.Text);
  TTextInfo info;
  const bool complete = GetTextInfo(text, info, AText.WordWrap, TextAlign(AText.Alignment), AText.MaxWidth,
                                    spaceWidth, defaultBlock->Width[defaultIndex]);
  DebugLogOutputAllErrors("TBitmapFont", Format("PrepareText before generation [%d]", LineHeight()));
  Prepared.SymbolsCount = info.SymbolsCount;
  Prepared.LineEndSymbolIndex = info.LineEndSymbolIndex;
  Prepared.MaxWidth = info.MaxWidth;
  const std::int32_t glyphs = info.SymbolsCount;
  if (glyphs > 0) {
    // A glyph takes four vertices of four floats, two for position and two for texture
    // coordinates, hence 64 bytes. Its six indices take 12 or 24 bytes, so 10 glyphs need 640
    // vertex bytes and 120 short index bytes. CheckedMul guards the products against overflow.
    const std::int32_t vertexBytes = CheckedMul(glyphs, 64);
    // This choice fixes the index vector, the byte count, the GL index type and the index size
    // given to the buffer object; they have to change together.
    const bool wide = glyphs >= kShortIndexGlyphs;
    const std::int32_t indexBytes = CheckedMul(glyphs, wide ? 24 : 12);
    std::vector<float> vertices;
    vertices.reserve(static_cast<std::size_t>(glyphs) * 16);
    std::vector<std::uint16_t> shortIndices;
    std::vector<std::uint32_t> wideIndices;

    // Spaces between glyphs advance the pen (when asked); line breaks do not.
    const auto skipBlanks = [&](std::size_t& APos, std::int32_t& APen, std::int32_t ASpaceWidth) {
      while (APos < text.size()) {
        const char16_t unit = text[APos];
        if (unit == kFontSpace) {
          APen += ASpaceWidth;
          ++APos;
        } else if (unit == kFontCR || unit == kFontLF) {
          ++APos;
        } else if (!SkipControlSymbols(text, APos)) {
          break;
        }
      }
    };
    std::size_t pos = 0;
    std::int32_t glyph = 0;
    // LineEndSymbolIndex[k] counts the glyphs up to the end of line k, so it is an exclusive end.
    // An empty line repeats the previous count; its inner loop then runs zero times while the next
    // line still starts one row lower.
    for (std::size_t k = 0; k < info.LineEndSymbolIndex.size(); ++k) {
      const TLineInfo& line = info.LinesAlignment[k];
      std::int32_t pen = line.OffsetX;
      std::int32_t ignored = 0;
      // With left and right alignment the layout has already put the width of leading spaces into
      // OffsetX, so their advance goes to a throwaway variable; adding it to the pen would indent
      // the line twice.
      skipBlanks(pos, ignored, 0);
      // Rows step by the line height, as measuring and caret placement do.
      const auto top = static_cast<float>(static_cast<std::int64_t>(k) * LineHeight());
      // The quad is as high as the glyph cell, not the line: any external leading stays empty
      // between rows.
      const float bottom = top + static_cast<float>(Height());
      // Remembers the page asked for in the current run of missing glyphs, so ten letters in a row
      // from one page push it once. The value -1 matches no page; a glyph that is found resets it.
      std::int64_t requested = -1;
      for (; glyph < info.LineEndSymbolIndex[k]; ++glyph) {
        const char32_t code = NextCodePoint(text, pos);
        const TBitmapCharBlock* block = GetCharInfo(code);
        std::uint32_t index = code & 0xFF;
        if (block) {
          requested = -1;
        } else {
          if (requested != code >> 8) AddNewLayer(code >> 8);
          requested = code >> 8;
          // Substituting both block and index makes the advance below the default glyph's too,
          // which is the width the layout assumed for a missing character.
          block = defaultBlock;
          index = defaultIndex;
        }
        const TGlyphABC& abc = block->ABC[index];
        // The quad reaches one pixel past the black box on both sides, just as RenderPage computes
        // the texture coordinates, so texels map one to one to pixels. With pen 10, A 1 and B 6 it
        // runs from 10 to 18, eight pixels wide.
        const auto left = static_cast<float>(pen + abc.A - 1);
        const auto right = static_cast<float>(pen + abc.A + static_cast<std::int32_t>(abc.B) + 1);
        const auto& corners = block->TexCoord[index];
        // The corners run right-top, left-top, left-bottom, right-bottom, the order in which
        // RenderPage stores TexCoord. Changing one side alone would flip or twist the glyphs.
        const float quad[16] = {right, top,    corners[0].S, corners[0].T, left,  top,    corners[1].S, corners[1].T,
                                left,  bottom, corners[2].S, corners[2].T, right, bottom, corners[3].S, corners[3].T};
        vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
        if (wide) AppendQuadIndices(wideIndices, static_cast<std::uint32_t>(glyph));
        else AppendQuadIndices(shortIndices, static_cast<std::uint32_t>(glyph));
        pen += block->Width[index];
        // This may run past a line break into the next line's blanks. That does not disturb the
        // next line, because its pen starts afresh from its own OffsetX.
        skipBlanks(pos, pen, line.SpaceWidth);
      }
    }
    GLuint buffers[2] = {};
    GL.glGenBuffers(2, buffers);
    UploadBuffer(buffers[1], GL_ARRAY_BUFFER, vertices.data(), vertexBytes);
    UploadBuffer(buffers[0], GL_ELEMENT_ARRAY_BUFFER,
                 wide ? static_cast<const void*>(wideIndices.data()) : shortIndices.data(), indexBytes);
    // Unbinding keeps later GL calls from taking their pointers as offsets into these buffers.
    GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    Prepared.Buffer = TVertexBufferObject(TVBOElementFormats::ElementFormatV2fT2f(), buffers[0], buffers[1],
                                          wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, CheckedMul(glyphs, 6),
                                          wide ? 4 : 2, true);
  }
  DebugLogOutputAllErrors("TBitmapFont", Format("PrepareText generation [%d]", LineHeight()));
  // False can go with a complete, drawable buffer: it then holds default glyphs in place of
  // missing ones, and the caller should prepare again later.
  return complete;
}

// Maps a glyph range to vertices and indices: glyphs 5 to 7 (AFirst 5, AEnd 8) use vertices 20 up
// to 32 and 18 indices starting at index 30.
void TBitmapFont::DrawGlyphs(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared,
                             std::int32_t AFirst, std::int32_t AEnd) {
  if (AEnd <= AFirst) return;
  const TShaderStorage storage =
      ProgramGenerator().Generate("#120ScreenIv2IOt2o{X}", "#120It2Um2c{fPal2PalDiscardC}");
  TShaderBlock block = storage.GenerateShaderBlock();
  std::vector<TUniformValue<float>>& floats = block.FloatUniforms();
  // The uniforms are found by position: viewport size, then text offset, then colour. The order
  // depends on the shader strings above, so both must be edited together; at() throws if the
  // shader has fewer.
  GetViewPortSize(floats.at(0).Value);
  *floats.at(1).Value = {static_cast<float>(X), static_cast<float>(Y), 1.0f};
  const TColor4f colour = TColor4f::Create(Color);
  *floats.at(2).Value = {colour.Red, colour.Green, colour.Blue};
  block.PrepareToDraw();
  Textures().Activate();
  const std::int32_t attributes[] = {0, 1};
  Prepared.Buffer.Draw(static_cast<std::uint32_t>(4 * AFirst), static_cast<std::uint32_t>(4 * AEnd), attributes,
                       6 * (AEnd - AFirst), 6 * AFirst);
}

void TBitmapFont::Draw(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared) {
  DrawGlyphs(X, Y, Color, Prepared, 0, Prepared.SymbolsCount);
}

void TBitmapFont::DrawWithSize(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared,
                               TSize ASize) {
  const auto lines = static_cast<std::int32_t>(Prepared.LineEndSymbolIndex.size());
  if (Prepared.SymbolsCount == 0 || ASize.cy <= 0 || lines == 0) return;
  const std::int32_t lineHeight = std::max(LineHeight(), 1);
  const std::int32_t last = std::min((ASize.cy + lineHeight - 1) / lineHeight - 1, lines - 1);
  DrawGlyphs(X, Y, Color, Prepared, 0, Prepared.LineEndSymbolIndex[last]);
}

void TBitmapFont::DrawWithFrame(std::int32_t X, std::int32_t Y, TColor Color, const TPreparedText& Prepared,
                                const TRect& ABound) {
  const auto lines = static_cast<std::int32_t>(Prepared.LineEndSymbolIndex.size());
  if (Prepared.SymbolsCount == 0 || lines == 0) return;
  const std::int32_t lineHeight = std::max(LineHeight(), 1);
  // The bottom edge of the text in the coordinates of ABound, in 64 bits so that many lines or a
  // large Y cannot overflow.
  const std::int64_t fullHeight = Y + static_cast<std::int64_t>(lines) * lineHeight;
  std::int64_t last = lines - 1;
  if (ABound.Bottom < fullHeight) last -= (fullHeight - ABound.Bottom) / lineHeight;
  std::int64_t first = 0;
  if (Y < ABound.Top) first = (static_cast<std::int64_t>(ABound.Top) - Y) / lineHeight;
  // last falls below 0 when the text starts under the frame, and first passes last when it ends
  // above it.
  if (last < 0 || first > last) return;
  const std::int32_t firstGlyph = first == 0 ? 0 : Prepared.LineEndSymbolIndex[first - 1];
  DrawGlyphs(X, Y, Color, Prepared, firstGlyph, Prepared.LineEndSymbolIndex[last]);
}

// X and Y are relative to the text's top-left corner. The by-index layout gives line ends as
// positions in the UTF-16 text, which is what a caret needs, while missing glyphs are measured
// with the default width.
TTextPosition TBitmapFont::GetCursorPosition(const TTextData& AText, std::int32_t X, std::int32_t Y) {
  if (AText.Text.empty()) return {};
  std::int32_t fontSpace = 0;
  const TBitmapCharBlock* defaultBlock = GetDefaultCharInfo(fontSpace);
  if (!defaultBlock) return {};
  const std::int32_t defaultWidth = defaultBlock->Width[DefaultChar() & 0xFF];
  const std::u16string text = UTF8ToUTF16(AText.Text);
  TTextInfo info;
  GetTextInfoByIndex(text, info, AText.WordWrap, TextAlign(AText.Alignment), AText.MaxWidth, fontSpace,
                     defaultWidth);
  const auto lastLine = static_cast<std::int32_t>(info.LineEndSymbolIndex.size()) - 1;
  // A point above the text goes to the first line and one below it to the last. Layout adds at
  // least one line, so lastLine is not negative.
  const std::int32_t line = std::clamp(Y / std::max(LineHeight(), 1), 0, lastLine);
  const std::int32_t end = info.LineEndSymbolIndex[line];
  std::int32_t index = line == 0 ? 0 : info.LineEndSymbolIndex[line - 1] + 1;
  std::int32_t pen = info.LinesAlignment[line].OffsetX;
  // Counts code points, so a surrogate pair adds one here while index moves by two.
  std::int32_t inLine = 0;
  const auto at = [&](std::int32_t ASymbol) { return TTextPosition{ASymbol, line, inLine, pen, line * LineHeight()}; };
  // The by-index OffsetX does not skip leading spaces, so they are walked here. The caret goes to
  // the first edge to the right of X: among three leading spaces 4 wide from offset 0, X 5 gives
  // index 2 at pen 8.
  while (index <= end && text[index] == kFontSpace) {
    if (X < pen) return at(index);
    pen += fontSpace;
    ++index;
    ++inLine;
  }
  while (index <= end) {
    const char16_t unit = text[index];
    std::size_t next = static_cast<std::size_t>(index);
    std::int32_t advance = 0;
    if (unit == kFontCR || unit == kFontLF) ++next;
    else if (unit == kFontSpace) advance = info.LinesAlignment[line].SpaceWidth, ++next;
    else advance = Advance(NextCodePoint(text, next), defaultWidth);
    // Compares X with the middle of the character. For pen 10 and advance 7 the limit is 10 + 7 -
    // 3 = 14: X 14 puts the caret before the character, X 15 goes on to the next one.
    if (pen + advance - advance / 2 >= X) return at(index);
    pen += advance;
    index = static_cast<std::int32_t>(next);
    ++inLine;
  }
  return at(end + 1);
}

TTextPosition TBitmapFont::GetCursorPosition(const TTextData& AText, std::int32_t Index) {
  if (AText.Text.empty()) return {};
  std::int32_t fontSpace = 0;
  const TBitmapCharBlock* defaultBlock = GetDefaultCharInfo(fontSpace);
  if (!defaultBlock) return TTextPosition{Index, 0, Index, 0, 0};
  const std::int32_t defaultWidth = defaultBlock->Width[DefaultChar() & 0xFF];
  const std::u16string text = UTF8ToUTF16(AText.Text);
  TTextInfo info;
  GetTextInfoByIndex(text, info, AText.WordWrap, TextAlign(AText.Alignment), AText.MaxWidth, fontSpace,
                     defaultWidth);
  const std::vector<std::int32_t>& ends = info.LineEndSymbolIndex;
  auto found = std::find_if(ends.begin(), ends.end(), [&](std::int32_t AEnd) { return AEnd >= Index - 1; });
  if (found == ends.end()) {
    found = ends.end() - 1;
    // An Index beyond the text is pulled back to the position after the last character.
    Index = *found + 1;
  }
  const auto line = static_cast<std::int32_t>(found - ends.begin());
  const std::int32_t end = ends[line];
  std::int32_t index = line == 0 ? 0 : ends[line - 1] + 1;
  std::int32_t pen = info.LinesAlignment[line].OffsetX;
  std::int32_t inLine = 0;
  bool onlySpaces = true;
  while (index <= end) {
    // Tests for at least Index, not equality, because an Index inside a surrogate pair is stepped
    // over: for a pair at 3 and 4, Index 4 yields position 5.
    if (index >= Index) return TTextPosition{index, line, inLine, pen, line * LineHeight()};
    const char16_t unit = text[index];
    std::size_t next = static_cast<std::size_t>(index);
    if (unit == kFontCR || unit == kFontLF) {
      ++next;
    } else if (unit == kFontSpace) {
      pen += onlySpaces ? fontSpace : info.LinesAlignment[line].SpaceWidth;
      ++next;
    } else {
      onlySpaces = false;
      pen += Advance(NextCodePoint(text, next), defaultWidth);
    }
    index = static_cast<std::int32_t>(next);
    ++inLine;
  }
  return TTextPosition{end + 1, line, inLine, pen, line * LineHeight()};
}

// Empty text has no lines and so measures 0 by 0. The result is also 0 by 0, with false, while the
// default glyph is not rendered.
bool TBitmapFont::GetSizes(const TTextData& AInfo, TPoint& ASize) {
  TTextInfo info;
  const bool complete =
      GetTextInfo(UTF8ToUTF16(AInfo.Text), info, AInfo.WordWrap, TextAlign(AInfo.Alignment), AInfo.MaxWidth);
  ASize = TPoint(info.MaxWidth, CheckedMul(static_cast<std::int32_t>(info.LineEndSymbolIndex.size()), LineHeight()));
  return complete;
}

// ---- TTextObject ----

void TTextObject::InnerFreeContext(TCGContextBase* AContext) {
  FPrepared.FreeContext();
  FPrepared = TPreparedText();
  // Prepared again on the next context.
  FReady = false;
}

// Has to run before drawing, because it fills FPrepared. While glyphs are missing, each call frees
// the old buffers and lays the text out anew.
void TTextObject::ActualizeContext() {
  if (FReady) return;
  FPrepared.FreeContext();
  FPrepared = TPreparedText();
  FReady = FFont->PrepareText(FText, FPrepared);
}

void TTextObject::Draw(std::int32_t X, std::int32_t Y) {
  DebugLogOutputAllErrors("TTextObject", Format("Draw before [%d]", FFont->LineHeight()));
  FFont->Draw(X, Y, FText.Color, FPrepared);
  DebugLogOutputAllErrors("TTextObject", Format("Draw [%d]", FFont->LineHeight()));
}

void TTextObject::DrawFrame(std::int32_t X, std::int32_t Y, const TRect& ARect) {
  DebugLogOutputAllErrors("TTextObject", Format("DrawFrame before [%d]", FFont->LineHeight()));
  FFont->DrawWithFrame(X, Y, FText.Color, FPrepared, ARect);
  DebugLogOutputAllErrors("TTextObject", Format("DrawFrame [%d]", FFont->LineHeight()));
}

void TTextObject::DrawWithSize(TPoint Pos, TSize Size) {
  DebugLogOutputAllErrors("TTextObject", Format("DrawWithSize before [%d]", FFont->LineHeight()));
  FFont->DrawWithSize(Pos.X, Pos.Y, FText.Color, FPrepared, Size);
  DebugLogOutputAllErrors("TTextObject", Format("DrawWithSize [%d]", FFont->LineHeight()));
}

void TTextObject::DrawFigure(TPoint Pos, std::span<const TPoint> APonts) {
  throw ENotImplemented("TTextObject.DrawFigure");
}

// The extra pixel matches the one TCustomFontGenerator::GetSizes adds, so measured and prepared
// sizes agree.
std::int32_t TTextObject::GetHeight() {
  return static_cast<std::int32_t>(FPrepared.LineEndSymbolIndex.size()) * FFont->LineHeight() + 1;
}

std::int32_t TTextObject::GetWidth() { return FPrepared.MaxWidth + 1; }

// ---- TCustomFontGenerator ----

namespace {

// The replacement glyph, then the characters whose pages a font backend renders first.
std::u16string StartLayers(const std::string& ACharPages) { return u"\uFFFD" + UTF8ToUTF16(ACharPages); }

}  // namespace

TCustomFontGenerator::TCustomFontGenerator(const TFont& AFont, const std::string& CharPages) {
  TV_ASSERT(MaxTextureSize > 0, "Максимальный размер текстуры не проинициализирован");
  // The atlas has a fixed width of half the limit and may grow in height up to the limit: a limit
  // of 4096 allows 2048 by 4096. StartLayers puts U+FFFD first because the base takes the first
  // character as its default glyph.
  FGenerator = std::make_unique<TBitmapFont>(TFontData(AFont), StartLayers(CharPages), MaxTextureSize / 2,
                                             MaxTextureSize);
}

void PrepareCustomFontGenerator(const TFont& AFont, const std::string& CharPages) {
  // Uses the same StartLayers as the constructor, so the glyphs prepared early are from the set
  // the font will ask for first.
  const std::u16string layers = StartLayers(CharPages);
  std::u32string codes;
  for (std::size_t pos = 0; pos < layers.size();) codes += NextCodePoint(layers, pos);
  PrepareFontGlyphs(TFontData(AFont).Face(), codes);
}

TRef<TSimple2DText> TCustomFontGenerator::GenerateText(const TTextData& AInfo) {
  return TRef<TSimple2DText>(new TTextObject(FGenerator.get(), AInfo));
}

bool TCustomFontGenerator::GetSizes(const TTextData& AInfo, TPoint& ASize) {
  const bool complete = FGenerator->GetSizes(AInfo, ASize);
  ASize.X += 1;
  ASize.Y += 1;
  return complete;
}
