/*
 * Renders pages of 256 glyphs into an atlas on a background task and measures and breaks text with
 * the widths found there. Two glyph tables are kept: the main thread reads the current one while
 * the task fills the spare. A lookup that finds no page leads to a request, the next
 * ActualizeState starts a task for it, and a later ActualizeState uploads the result and swaps the
 * tables. New glyphs therefore appear only if ActualizeState keeps being called, with the GL
 * context current. The canvas is shared by both threads and is used under its own lock.
 */
#include "OpenGLTools/BitmapFontBase.h"

#include <algorithm>
#include <bit>

#include "OpenGLTools/GLFunctions.h"
#include "core/Format.h"
#include "core/StrUtils.h"
#include "core/Threads.h"

namespace {


// The atlas height for a cell height: the power of two above four cells.
std::int32_t FirstAtlasHeight(std::int32_t AHeight) {
  // For a cell of 20, 80 rounds down to 64 and doubles to 128; for 16, 64 also becomes 128, so the
  // result is strictly above four cells. The lower bound of 1 makes a zero cell height give 2
  // instead of 0.
  const auto fourCells = static_cast<std::uint32_t>(std::max(4 * AHeight, 1));
  return static_cast<std::int32_t>(std::bit_floor(fourCells) * 2);
}

}  // namespace

// APos must be inside AText. A valid surrogate pair is joined: D83D DE00 becomes 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600. An unpaired surrogate is returned as it is, so the position moves on
// in either case and loops over the text end.
char32_t NextCodePoint(std::u16string_view AText, std::size_t& APos) {
  const char16_t unit = AText[APos++];
  if (unit >= 0xD800 && unit < 0xDC00 && APos < AText.size() && AText[APos] >= 0xDC00 &&
      AText[APos] < 0xE000)
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (AText[APos++] - 0xDC00);
  return unit;
}

// ---- Glyph tables ----

void TBitmapFontData::Clear() {
  for (auto& block : CharTable) block.reset();
  TexWidth = TexHeight = XOffset = YOffset = 0;
  TexData = {};
}

// The blocks are copied, not shared, because growing the atlas rewrites texture coordinates in the
// spare table while the main thread still reads the current one. TexData is left empty: it
// describes one upload, not the table.
void TBitmapFontData::CopyFrom(const TBitmapFontData& ASource) {
  Clear();
  TexWidth = ASource.TexWidth;
  TexHeight = ASource.TexHeight;
  XOffset = ASource.XOffset;
  YOffset = ASource.YOffset;
  for (std::size_t page = 0; page < kCharPagesCount; ++page)
    if (ASource.CharTable[page]) CharTable[page] = std::make_unique<TBitmapCharBlock>(*ASource.CharTable[page]);
}

std::vector<std::uint32_t> TBitmapFontData::Pages() const {
  std::vector<std::uint32_t> pages;
  for (std::uint32_t page = 0; page < kCharPagesCount; ++page)
    if (CharTable[page]) pages.push_back(page);
  return pages;
}

// ---- Creation and destruction ----

TBitmapFontBase::TBitmapFontBase(const TFontData& AFont, std::u16string_view ADefaultCharAndStartLayers,
                                 std::int32_t AMaxTextureSize, std::int32_t AMaxTextureHeight,
                                 bool AStartRendering)
    : FFont(AFont), FMaxTextureSize(AMaxTextureSize), FMaxTextureHeight(AMaxTextureHeight) {
  FFont.SetColor(clWhite);
  FRasterizer = CreateFontRasterizer(FFont.Face());
  const TFontMetrics metrics = FRasterizer->Metrics();
  FHeight = metrics.Height;
  // Cells are FHeight high, while rows, both in the atlas and in laid-out text, are FLineHeight
  // apart.
  FLineHeight = metrics.Height + metrics.ExternalLeading;

  std::size_t pos = 0;
  if (!ADefaultCharAndStartLayers.empty()) FDefaultChar = NextCodePoint(ADefaultCharAndStartLayers, pos);
  std::uint32_t page = FDefaultChar >> 8;
  AddNewLayer(page);
  while (pos < ADefaultCharAndStartLayers.size()) {
    const std::uint32_t next = NextCodePoint(ADefaultCharAndStartLayers, pos) >> 8;
    // Filters out just the neighbouring repeats; Initialize drops a page that comes back later.
    if (next != page) AddNewLayer(next);
    page = next;
  }
  if (AStartRendering) StartRenderTask();
}

// The wait comes first because the task works on members of this object. The texture is not
// deleted here, since that needs a current GL context; FreeContext has to be called before
// destruction.
TBitmapFontBase::~TBitmapFontBase() {
  WaitForRenderTask();
  if (!FTextures.Textures().empty())
    LogOutput("TBitmapFontBase", "Destroy", "Assertion failure: the atlas texture was not released");
}

// The destructors of a derived font and of this class both call this in turn, so the event must
// stay set after the first wait.
void TBitmapFontBase::WaitForRenderTask() {
  if (!FRenderTask) return;
  // A task the pool cancelled at shut-down never runs, so it never signals.
  while (FRenderTaskDone->WaitFor(50) != TWaitResult::wrSignaled)
    if (FRenderTask->Status() == TTaskStatus::Canceled) return;
}

// ---- Glyph lookup ----

void TBitmapFontBase::AddNewLayer(std::uint32_t ALayer) { FNeededLayers.Push(ALayer); }

// Null means the page is not rendered yet. U+1F600 is looked up as page 0x1F6, and a value past
// the last Unicode code point throws before it can index outside the table.
const TBitmapCharBlock* TBitmapFontBase::GetCharInfo(char32_t AChar) const {
  if (AChar >= 0x110000) throw ERangeError();
  return Current().CharTable[AChar >> 8].get();
}

const TBitmapCharBlock* TBitmapFontBase::GetDefaultCharInfo(std::int32_t& ASpaceWidth) const {
  const TBitmapCharBlock* block = GetCharInfo(FDefaultChar);
  if (!block) return nullptr;
  const TBitmapCharBlock* page0 = Current().CharTable[0].get();
  // Until page 0 is there, the default glyph's width stands in for the space, so line widths can
  // change once that page arrives. ASpaceWidth is left untouched when null is returned.
  ASpaceWidth = page0 ? page0->Width[kFontSpace] : block->Width[FDefaultChar & 0xFF];
  return block;
}

// ---- Layout ----

bool TBitmapFontBase::GetTextInfo(std::u16string_view AText, TTextInfo& AInfo, bool Wrap, TTextAlign AAlign,
                                  std::int32_t MaxWidth, std::int32_t SpaceWidth, std::int32_t DefaultWidth) {
  return Layout(AText, AInfo, Wrap, AAlign, MaxWidth, SpaceWidth, DefaultWidth, false);
}

bool TBitmapFontBase::GetTextInfoByIndex(std::u16string_view AText, TTextInfo& AInfo, bool Wrap,
                                         TTextAlign AAlign, std::int32_t MaxWidth, std::int32_t SpaceWidth,
                                         std::int32_t DefaultWidth) {
  return Layout(AText, AInfo, Wrap, AAlign, MaxWidth, SpaceWidth, DefaultWidth, true);
}

bool TBitmapFontBase::GetTextInfo(std::u16string_view AText, TTextInfo& AInfo, bool Wrap, TTextAlign AAlign,
                                  std::int32_t MaxWidth) {
  AInfo = TTextInfo();
  if (AText.empty()) return true;
  std::int32_t spaceWidth = 0;
  const TBitmapCharBlock* defaultChar = GetDefaultCharInfo(spaceWidth);
  if (!defaultChar) return false;
  const bool laidOut = Layout(AText, AInfo, Wrap, AAlign, MaxWidth, spaceWidth,
                              defaultChar->Width[FDefaultChar & 0xFF], false);
  if (GetCharInfo(0)) return laidOut;
  AddNewLayer(0);
  return false;
}

// One pass that measures and breaks lines. AByIndex chooses the unit of the line ends: exclusive
// glyph counts for building quads, or inclusive text positions for the caret. For "ab cd ef" with
// one word per line the ends are 2, 4, 6 as glyph counts and 2, 5, 7 as positions; there the space
// that caused the break belongs to the line above.
bool TBitmapFontBase::Layout(std::u16string_view AText, TTextInfo& AInfo, bool Wrap, TTextAlign AAlign,
                             std::int32_t MaxWidth, std::int32_t SpaceWidth, std::int32_t DefaultWidth,
                             bool AByIndex) {
  AInfo = TTextInfo();
  bool complete = true;
  std::int32_t pen = 0;
  std::int32_t glyphs = 0;
  std::int32_t spaceRunStart = 0;  // the pen where the last run of spaces began
  bool lastSpace = false, noGlyph = true, lastCR = false;
  bool hasWord = false;            // the line has a space, so a word can move down
  std::int32_t wordStart = 0;      // the pen after the last space
  std::int32_t wordGlyphs = 0;     // glyphs before that word
  std::int32_t wordIndex = 0;      // text position of that word
  std::int32_t leading = 0;        // width of the spaces before the line's first glyph
  std::int64_t requested = -1;     // the page requested for the current run of missing glyphs

  const auto addLine = [&](std::int32_t AWidth, std::int32_t AEnd) {
    AInfo.LineEndSymbolIndex.push_back(AEnd);
    AInfo.MaxWidth = std::max(AInfo.MaxWidth, AWidth);
    // By glyph, the offset skips leading spaces, because the quad builder starts at the first
    // glyph; by index, the caret code walks those spaces itself. For right alignment with MaxWidth
    // 100, line width 30 and 8 of leading spaces, the offsets are 78 and 70.
    std::int32_t offset = AByIndex ? 0 : leading;
    if (AAlign == taRight) offset = MaxWidth + offset - AWidth;
    else if (AAlign == taCenterAlinment) offset = (MaxWidth - AWidth) / 2;
    AInfo.LinesAlignment.push_back(TLineInfo::Create(offset, SpaceWidth));
  };
  // noGlyph is deliberately not touched: after a wrap the new line already holds a glyph, while a
  // hard break sets the flag itself. spaceRunStart may keep its old value, since it is read only
  // after a space on the new line has set it.
  const auto startLine = [&] {
    pen = 0;
    hasWord = false;
    wordStart = 0;
    leading = 0;
    lastSpace = false;
  };

  std::size_t pos = 0;
  while (pos < AText.size()) {
    const auto at = static_cast<std::int32_t>(pos);
    const char16_t unit = AText[pos];
    if (unit == kFontCR || unit == kFontLF) {
      ++pos;
      const bool followsCR = lastCR;
      lastCR = unit == kFontCR;
      // CR LF ends one line, because the LF straight after a CR is skipped; LF CR ends two.
      if (followsCR) continue;
      // Trailing spaces do not count towards the width. By index the line ends before the break
      // character, which then opens the next line.
      addLine(lastSpace ? spaceRunStart : pen, AByIndex ? at - 1 : glyphs);
      startLine();
      noGlyph = true;
      continue;
    }
    lastCR = false;
    if (unit == kFontSpace) {
      ++pos;
      // Set at the first space of a run only, so the width of a line that ends in several spaces
      // excludes the whole run.
      if (!lastSpace) spaceRunStart = pen;
      pen += SpaceWidth;
      if (noGlyph) leading += SpaceWidth;
      // A space is where the line can be broken. The values below move on with further spaces, so
      // the word starts after the last one.
      hasWord = true;
      wordStart = pen;
      wordGlyphs = glyphs;
      wordIndex = static_cast<std::int32_t>(pos);
      lastSpace = true;
      continue;
    }
    // Control sequences move the position without counting as glyphs; PrepareText has to skip them
    // with the same function or its quads would no longer match the line ends.
    if (SkipControlSymbols(AText, pos)) continue;
    const char32_t code = NextCodePoint(AText, pos);
    std::int32_t advance;
    if (const TBitmapCharBlock* block = GetCharInfo(code)) {
      advance = block->Width[code & 0xFF];
      requested = -1;
    } else {
      advance = DefaultWidth;
      complete = false;
      if (requested != code >> 8) AddNewLayer(code >> 8);
      requested = code >> 8;
    }
    pen += advance;
    ++glyphs;
    lastSpace = false;
    noGlyph = false;
    // A glyph that just reaches MaxWidth wraps too. With glyphs 10 wide, spaces 5 and MaxWidth 50,
    // "abc de" reaches 55 at the last letter: the first line gets width 30 and three glyphs, and
    // the word moves down with pen 55 - 35 = 20.
    if (Wrap && pen >= MaxWidth) {
      if (hasWord) {
        addLine(spaceRunStart, AByIndex ? wordIndex - 1 : wordGlyphs);
        const std::int32_t rest = pen - wordStart;
        startLine();
        pen = rest;
      } else {
        // Without a space the break falls before the current glyph, which becomes the first one on
        // the new line.
        addLine(pen - advance, AByIndex ? at - 1 : glyphs - 1);
        startLine();
        pen = advance;
      }
    }
  }
  // Runs for any input, so there is at least one line and text that ends in a break gets an empty
  // last line. The caret code relies on that when it takes the last entry.
  addLine(lastSpace ? spaceRunStart : pen, AByIndex ? static_cast<std::int32_t>(AText.size()) - 1 : glyphs);
  AInfo.SymbolsCount = AByIndex ? static_cast<std::int32_t>(AText.size()) : glyphs;
  return complete;
}

// ---- The render task ----

void TBitmapFontBase::StartRenderTask() {
  // Does nothing while a task is present, even a finished one, until TakeOverFinishedTask has
  // collected it; after a failure no further task starts.
  if (FRenderTask || FFailed || FNeededLayers.IsEmpty()) return;
  // Set before the task is started, so it cannot overwrite the outcome of a task that finishes at
  // once.
  FRenderState.store(TRenderState::rsRunning, std::memory_order_relaxed);
  // The task holds its own reference to the event, because the font may be destroyed as soon as
  // the wait returns, while SetEvent is still finishing.
  FRenderTaskDone = std::make_shared<TEvent>(true, false);
  FRenderTask = TTask::Run([this, done = FRenderTaskDone](TTask&) {
    TRenderState outcome;
    try {
      outcome = Initialize() ? TRenderState::rsShouldToggle : TRenderState::rsNothingNew;
    } catch (...) {
      // Logged once: no later task starts, and the pages made so far stay in use.
      LogOutput("TBitmapFontBase", "Initialize", DescribeException(std::current_exception()).Message);
      outcome = TRenderState::rsFailed;
    }
    // The release store pairs with the acquire load in TakeOverFinishedTask, making the finished
    // spare table visible to the main thread. It precedes the notice, so a handler that reacts to
    // it finds the outcome in place.
    FRenderState.store(outcome, std::memory_order_release);
    if (outcome == TRenderState::rsShouldToggle) ReadyToToggle();
    done->SetEvent();  // the font may go from here on
  });
}

bool TBitmapFontBase::Initialize() {
  TBitmapFontData& spare = Spare();
  const TBitmapFontData& current = Current();
  // The spare is the older table, so it first catches up with the current one; new pages are then
  // added after the glyphs already placed.
  spare.CopyFrom(current);
  {
    std::lock_guard lock(FBMP);
    // Done by the first task only. Later tasks keep the canvas and its size, and with them the
    // glyphs drawn so far.
    if (!FBMP.IsInitialized()) {
      FBMP.Initialize();
      FBMP.SetFont(FRasterizer.get());
      spare.TexWidth = FMaxTextureSize;
      spare.TexHeight = std::min(FirstAtlasHeight(FHeight), FMaxTextureHeight);
      FBMP.SetBound(spare.TexWidth, spare.TexHeight);
    }
  }
  // Also picks up pages requested while the task is running. Pages out of range or already in the
  // table are dropped.
  while (!FNeededLayers.IsEmpty()) {
    const std::uint32_t page = FNeededLayers.Pop();
    if (page >= kCharPagesCount || spare.CharTable[page]) continue;
    // Locked per page, so a main thread that needs the canvas for an upload can get in between
    // pages.
    std::lock_guard lock(FBMP);
    RenderPage(spare, page);
  }
  // Placing a page moves the drawing position, so equal offsets mean nothing was rendered and no
  // swap is needed.
  if (spare.XOffset == current.XOffset && spare.YOffset == current.YOffset) return false;
  std::lock_guard lock(FBMP);
  // The row at current.YOffset may have been only partly filled and can have gained glyphs, so
  // copying starts there. If the size changed, the texture must be allocated again and 0 selects
  // the full upload. With 100 used rows and a start at 60, 40 rows are copied.
  const std::int32_t startRow =
      FBMP.GetWidth() == current.TexWidth && FBMP.GetHeight() == current.TexHeight ? current.YOffset : 0;
  spare.TexWidth = FBMP.GetWidth();
  spare.TexHeight = FBMP.GetHeight();
  // A whole atlas is uploaded straight from the canvas; only changed rows are copied out.
  spare.TexData.clear();
  if (startRow > 0) {
    const auto width = static_cast<std::size_t>(spare.TexWidth);
    const auto first = FBMP.Pixels() + static_cast<std::size_t>(startRow) * width;
    spare.TexData.assign(first, first + static_cast<std::size_t>(spare.UsedRows(FLineHeight) - startRow) * width);
  }
  return true;
}

// The caller holds the canvas lock. The block joins the table only at the end, so a failure
// part-way leaves no half-filled page there.
void TBitmapFontBase::RenderPage(TBitmapFontData& ATable, std::uint32_t APage) {
  auto block = std::make_unique<TBitmapCharBlock>();
  const char32_t first = APage << 8;
  for (std::uint32_t i = 0; i < 256; ++i) block->ABC[i] = FRasterizer->ABCWidths(first + i);
  std::int32_t x = ATable.XOffset;
  std::int32_t y = ATable.YOffset;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const TGlyphABC& abc = block->ABC[i];
    const auto blackBox = static_cast<std::int32_t>(abc.B);
    // The full advance; A and C are the side bearings and may be negative. With A 1, B 6 and C 1
    // the pen moves by 8.
    block->Width[i] = abc.A + blackBox + abc.C;
    // Asks for the black box plus two pixels of spacing, otherwise a new row is begun.
    if (FBMP.GetWidth() < x + blackBox + 2) {
      x = 0;
      y += FLineHeight;
    }
    while (FBMP.GetHeight() < y + FHeight) {
      // The atlas doubles; coordinates placed so far keep their pixels.
      const std::int32_t height = FBMP.GetHeight() * 2;
      // Doubling a zero height gives 0 again, so the second test prevents an endless loop. The
      // exception ends the task as failed; the spare table is then not swapped in and the current
      // one stays valid.
      if (height > FMaxTextureHeight || height <= 0)
        throw EOutOfMemory(Format("The glyph atlas is full at %d x %d pixels", FBMP.GetWidth(), FBMP.GetHeight()));
      FBMP.SetBound(FBMP.GetWidth(), height);
      // T is a fraction of the height: pixel row 64 is 0.5 of 128 but 0.25 of 256. S needs no
      // change because the width is fixed.
      const auto halve = [](std::array<TTexPoint, 4>& ACorners) {
        for (TTexPoint& corner : ACorners) corner.T /= 2;
      };
      for (auto& placed : ATable.CharTable)
        if (placed)
          for (auto& corners : placed->TexCoord) halve(corners);
      // The page being built is not in the table yet, so its finished glyphs are adjusted
      // separately.
      for (std::uint32_t done = 0; done < i; ++done) halve(block->TexCoord[done]);
    }
    // Shifted left by A, so that the black box, not the pen position, starts at x.
    FBMP.TextOut(first + i, x - abc.A, y);
    const float width = static_cast<float>(FBMP.GetWidth());
    const float height = static_cast<float>(FBMP.GetHeight());
    // One pixel of margin on either side. With x 20 and B 6 the glyph spans 19 to 27; the next one
    // has x 28 and starts at 27, so neighbours touch without overlapping.
    const float left = static_cast<float>(x - 1) / width;
    const float right = static_cast<float>(x + blackBox + 1) / width;
    const float top = static_cast<float>(y) / height;
    const float bottom = static_cast<float>(y + FHeight) / height;
    block->TexCoord[i] = {TTexPoint{right, top}, TTexPoint{left, top}, TTexPoint{left, bottom},
                          TTexPoint{right, bottom}};
    x += blackBox + 2;
  }
  ATable.XOffset = x;
  ATable.YOffset = y;
  ATable.CharTable[APage] = std::move(block);
}

void TBitmapFontBase::FillTextureFromCanvas(const TBitmapFontData& ATable) {
  // Held through the upload, since a running task may resize the canvas and so replace the pixels
  // being read.
  std::lock_guard lock(FBMP);
  // The canvas keeps its width and only grows, so its top rows are this table's atlas (a
  // running task may have added glyphs there that the table does not point at yet).
  TV_ASSERT(FBMP.GetWidth() == ATable.TexWidth && FBMP.GetHeight() >= ATable.TexHeight,
            "The glyph canvas does not hold the table's atlas");
  FillTexture(ATable, FBMP.Pixels());
}

// ---- The hand-over and the texture ----

void TBitmapFontBase::ActualizeState() {
  DebugLogOutputAllErrors("TBitmapFont", Format("ActualizeState before [%d]", FLineHeight));
  if (TakeOverFinishedTask() == TRenderState::rsShouldToggle) {
    TBitmapFontData& spare = Spare();
    const TBitmapFontData& current = Current();
    const bool sameSize = spare.TexWidth == current.TexWidth && spare.TexHeight == current.TexHeight;
    // The partial upload needs a texture of the same size that already holds the older rows. After
    // FreeContext there is none, and the other branch sends the whole canvas.
    if (sameSize && !FTextures.Textures().empty() && !spare.TexData.empty()) {
      BindTexture();
      // Rows are packed at one byte per pixel; the GL default alignment of 4 would skew images
      // whose width is not a multiple of 4.
      GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // current.YOffset is the row Initialize began copying from; it still holds, because the
      // tables are swapped only below. At width 2048, 81920 bytes make 40 rows.
      GL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, current.YOffset, spare.TexWidth,
                         static_cast<GLsizei>(spare.TexData.size() / static_cast<std::size_t>(spare.TexWidth)),
                         GL_RED, GL_UNSIGNED_BYTE, spare.TexData.data());
      DebugLogOutputAllErrors("TBitmapFontBase", Format("ActualizeState glTexSubImage2D [%d]", FLineHeight));
    } else {
      // Without a texture only a whole image can be uploaded.
      if (FTextures.Textures().empty()) GenerateTexture();
      BindTexture();
      FillTextureFromCanvas(spare);
    }
    spare.TexData = {};  // uploaded: the texture and the canvas hold these rows
    // The swap follows the upload, so texture coordinates are not used before their pixels are in
    // place. The old table becomes the spare and may be cleared by the task started below, so
    // block pointers obtained before this call must not be kept.
    FCurrentCharData = !FCurrentCharData;
  } else if (FTextures.Textures().empty() && Current().TexWidth > 0) {
    // The texture was released but the tables survived, so the image is rebuilt from the canvas
    // without rendering glyphs again.
    const TBitmapFontData& current = Current();
    GenerateTexture();
    BindTexture();
    FillTextureFromCanvas(current);
  }
  DebugLogOutputAllErrors("TBitmapFont", Format("ActualizeState [%d]", FLineHeight));
  // Last, so that the new task copies the table that has just become current.
  StartRenderTask();
}

TBitmapFontBase::TRenderState TBitmapFontBase::TakeOverFinishedTask() {
  if (!FRenderTask) return TRenderState::rsIdle;
  BeforeTakeOver();
  // Read once: the task may finish at any moment, and an outcome read again later could be a
  // table nobody takes over (its pages were popped, so no later task renders them).
  const TRenderState state = FRenderState.load(std::memory_order_acquire);
  if (state == TRenderState::rsRunning || state == TRenderState::rsIdle) return state;
  WaitForRenderTask();  // it has at most its notice left
  // Dropping the finished task is what lets StartRenderTask begin another.
  FRenderTask.reset();
  FRenderTaskDone.reset();
  FRenderState.store(TRenderState::rsIdle, std::memory_order_relaxed);
  if (state == TRenderState::rsFailed) FFailed = true;
  return state;
}

void TBitmapFontBase::GenerateTexture() {
  GLuint texture = 0;
  GL.glGenTextures(1, &texture);
  const TTextureBlock block{GL_TEXTURE0, TOGLTexture{GL_TEXTURE_2D, texture}};
  FTextures = TTexturesInfo(std::span<const TTextureBlock>(&block, 1));
}

void TBitmapFontBase::BindTexture() const { FTextures.Textures().front().Texture.Bind(); }

// Releases just the texture and can be called repeatedly. Tables and canvas remain, so the next
// ActualizeState can create the texture again.
void TBitmapFontBase::FreeContext() {
  if (FTextures.Textures().empty()) return;
  FTextures.Textures().front().Texture.FreeContext();
  FTextures = TTexturesInfo();
}

// Expects the target texture to be bound already. It allocates storage for the whole atlas, then
// sends only the used rows.
void TBitmapFontBase::FillTexture(const TBitmapFontData& ATable, const std::uint8_t* APixels) {
  const auto step = [&](const char* AStep) {
    DebugLogOutputAllErrors("TBitmapFontBase", Format("FillTexture %s [%d]", AStep, FLineHeight));
  };
  GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  step("GL_UNPACK_ALIGNMENT");
  GL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  step("GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE");
  // Repeating matters for a glyph at x 0, whose left edge lies at -1 and reads the last column.
  // The two pixels RenderPage reserves at the end of a row keep black boxes out of that column.
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  step("GL_TEXTURE_WRAP_S");
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  step("GL_TEXTURE_WRAP_T");
  // Quads are as large in pixels as their texture areas in texels, so nearest sampling reproduces
  // the rendered glyph without blur.
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  step("GL_TEXTURE_MAG_FILTER");
  GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  step("GL_TEXTURE_MIN_FILTER");
  GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, ATable.TexWidth, ATable.TexHeight, 0, GL_RED,
                  GL_UNSIGNED_BYTE, nullptr);
  // If the allocation reports an error, there is no storage to fill; the pages held are logged and
  // the upload is skipped.
  if (DebugLogOutputAllErrors("TBitmapFontBase", Format("FillTexture glTexImage2D [%d] W:%d H:%d", FLineHeight,
                                                        ATable.TexWidth, ATable.TexHeight))) {
    std::string pages;
    for (const std::uint32_t page : ATable.Pages()) pages += (pages.empty() ? "" : ", ") + IntToStr(page);
    LogOutput("TBitmapFontBase", "FillTexture", "Filled char pages: " + pages);
    return;
  }
  GL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, ATable.TexWidth, ATable.UsedRows(FLineHeight), GL_RED, GL_UNSIGNED_BYTE,
                     APixels);
  step("glTexSubImage2D");
}
