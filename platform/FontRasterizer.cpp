/*
 * Turns a requested font into glyph widths and 8-bit coverage. CreateFontRasterizer calls the
 * installed maker, or the FreeType one when none is installed; that one searches the registered
 * faces before it asks fontconfig. PrepareFontGlyphs queues whole pages for pool tasks, and a
 * rasterizer later created for an equal face takes that set and draws from it. The maker, the
 * registered faces and the prepared sets each have their own mutex, no two of these are held
 * together, and glyphs are rendered outside them.
 */
#include "platform/FontRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <sched.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "core/Format.h"
#include "core/Sanitizers.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/Threads.h"

namespace {

// ---- The installed maker ----

std::mutex GMakerLock;
// Empty means the FreeType rasterizer; MakeRasterizer makes that choice.
TFontRasterizerMaker GMaker;

// ---- Private fonts ----

struct TPrivateFace {
  // Faces of one collection share this block, and each rasterizer made from it holds a reference
  // of its own.
  std::shared_ptr<const std::string> Bytes;  // FreeType reads the face from these bytes
  long Index = 0;
  std::string Family;
  bool Bold = false;
  bool Italic = false;
};

std::mutex GPrivateLock;
std::vector<TPrivateFace> GPrivateFaces;

// Where a face's data comes from: a file, or bytes registered by the game.
struct TFaceSource {
  // Empty for a registered face. For a system face it is set even when Bytes is present, and it is
  // what gets opened when Bytes is null.
  std::string Path;
  std::shared_ptr<const std::string> Bytes;
  long Index = 0;
};

// The registered face of AFace's family whose style matches best.
bool FindPrivateFace(const TFontFace& AFace, TFaceSource& ASource) {
  std::lock_guard lock(GPrivateLock);
  // Starting below zero lets a face that matches in neither style still win, so a registered
  // family is preferred to the system's whatever its styles.
  int best = -1;
  for (const TPrivateFace& face : GPrivateFaces) {
    if (!SameText(face.Family, AFace.Name)) continue;
    // Weight counts for more than slant. Asked for bold italic, a regular face scores 0, an italic
    // 1, a bold 2 and a bold italic 3.
    const int score = (face.Bold == AFace.Bold ? 2 : 0) + (face.Italic == AFace.Italic ? 1 : 0);
    // On a tie the face registered first stays.
    if (score <= best) continue;
    best = score;
    ASource = TFaceSource{{}, face.Bytes, face.Index};
  }
  return best >= 0;
}

// The bytes of a system font file, read once while any face uses them: every font of the game
// at every size then reads one copy instead of mapping the file again. Empty when unreadable.
std::shared_ptr<const std::string> SharedFontFile(const std::string& APath) {
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<const std::string>> files;
  // Held during the read as well, so two threads that want the same file do not both load it.
  std::lock_guard guard(lock);
  // The map holds weak references: the bytes go away with the last face that uses them, while the
  // entry stays and is filled again on the next request.
  std::weak_ptr<const std::string>& cached = files[APath];
  if (std::shared_ptr<const std::string> bytes = cached.lock()) return bytes;
  std::string bytes;
  try {
    bytes = ReadFileToString(APath);
  } catch (const std::exception&) {
    // Null is not an error here: the rasterizer's constructor then lets FreeType open the path
    // itself. The entry stays expired, so a later call tries the read again.
    return nullptr;
  }
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  cached = shared;
  return shared;
}

// fontconfig's best file for the family, trying DejaVu Sans after it.
TFaceSource MatchSystemFace(const TFontFace& AFace) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  // fontconfig keeps its configuration and font caches for the life of the process, and its
  // parser loses two small blocks while it reads the configuration (fontconfig 2.14). Loaded
  // here, once, so that the leak checker passes over the load alone: what a match allocates is
  // ours to free.
  static const bool configured = [] {
    const TLibrarySetUpLeaks setUp;
    return FcInit() == FcTrue;
  }();
  (void)configured;  // without it, the match below finds no file and says so
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) throw EFontError("fontconfig: out of memory");
  if (!AFace.Name.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(AFace.Name.c_str()));
  // Families are tried in the order they were added, so this one must come after the requested
  // name.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcPatternAddInteger(pattern, FC_WEIGHT, AFace.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, AFace.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions have to be applied to the pattern before FcFontMatch, which expects a
  // completed one.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  TFaceSource source;
  FcChar8* file = nullptr;
  int index = 0;
  // The string belongs to the match, so it is copied into the source before the match is
  // destroyed.
  const bool found = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (found) {
    source.Path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) source.Index = index;
  }
  if (match) FcPatternDestroy(match);
  // Thrown after both patterns have been released, so a failed match leaks neither.
  if (!found) throw EFontError(Format("No font file found for \"%s\"", AFace.Name));
  source.Bytes = SharedFontFile(source.Path);
  return source;
}

// ---- FreeType ----

std::int32_t Ceil26(FT_Pos AValue) { return static_cast<std::int32_t>((AValue + 63) >> 6); }
// Both helpers convert 26.6 fixed point, 64 units to a pixel. 65 units give 2 from Ceil26 but 1
// here; 96 units, a pixel and a half, give 2 from both.
std::int32_t Round26(FT_Pos AValue) { return static_cast<std::int32_t>((AValue + 32) >> 6); }

// Each instance owns a FreeType library and face, so separate instances can work on separate
// threads. The face has a single glyph slot, which every Load overwrites: finish with one glyph
// before loading the next.
class TFreeTypeRasterizer final : public TFontRasterizer {
public:
  TFreeTypeRasterizer(const TFontFace& AFace, TFaceSource ASource);
  ~TFreeTypeRasterizer() override;

  TFontMetrics Metrics() const override { return FMetrics; }
  std::string FamilyName() const override { return FFace->family_name ? FFace->family_name : ""; }
  TGlyphABC ABCWidths(char32_t ACode) override;
  TGlyphCoverage Render(char32_t ACode) override;

private:
  // Loads, styles and renders ACode into the glyph slot.
  FT_GlyphSlot Load(char32_t ACode);
  // Must run before ReadMetrics, which reads the scale this sets.
  void SetSize(std::int32_t AHeight);
  void ReadMetrics();

  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
  std::shared_ptr<const std::string> FBytes;  // kept while the face reads them
  // These two are set when the style was asked for and the face found lacks it; Load then imitates
  // it on the outline.
  bool FEmbolden = false;
  bool FOblique = false;
  TFontMetrics FMetrics;
};

TFreeTypeRasterizer::TFreeTypeRasterizer(const TFontFace& AFace, TFaceSource ASource)
    : FBytes(std::move(ASource.Bytes)) {
  if (FT_Init_FreeType(&FLibrary) != 0) throw EFontError("FreeType cannot start");
  const FT_Error error =
      FBytes ? FT_New_Memory_Face(FLibrary, reinterpret_cast<const FT_Byte*>(FBytes->data()),
                                  static_cast<FT_Long>(FBytes->size()), ASource.Index, &FFace)
             : FT_New_Face(FLibrary, ASource.Path.c_str(), ASource.Index, &FFace);
  // A constructor that throws gets no destructor call, so the handler below releases the face and
  // library itself. The open error is checked inside the block for the same reason.
  try {
    if (error != 0)
      throw EFontError(Format("Cannot read the font \"%s\" (FreeType error %d)",
                              ASource.Path.empty() ? AFace.Name : ASource.Path, static_cast<int>(error)));
    FEmbolden = AFace.Bold && !(FFace->style_flags & FT_STYLE_FLAG_BOLD);
    FOblique = AFace.Italic && !(FFace->style_flags & FT_STYLE_FLAG_ITALIC);
    SetSize(AFace.Height);
    ReadMetrics();
  } catch (...) {
    if (FFace) FT_Done_Face(FFace);
    FT_Done_FreeType(FLibrary);
    throw;
  }
}

TFreeTypeRasterizer::~TFreeTypeRasterizer() {
  // The face goes before its library, and both before FBytes, which is released after this body.
  FT_Done_Face(FFace);
  FT_Done_FreeType(FLibrary);
}

void TFreeTypeRasterizer::SetSize(std::int32_t AHeight) {
  if (!FT_IS_SCALABLE(FFace)) throw EFontError(Format("The font \"%s\" cannot be sized", FamilyName()));
  // A positive height is the cell (ascent plus descent), as the Windows metrics define it.
  double em = AHeight < 0 ? -AHeight : AHeight == 0 ? 12 : AHeight;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
  if (AHeight > 0) {
    // The font's own cell height in design units. With 1000 units per em and a cell of 1250, a
    // requested height of 20 becomes an em of 20 * 1000 / 1250 = 16 pixels.
    const double cell = os2 && os2->usWinAscent + os2->usWinDescent > 0
                            ? os2->usWinAscent + os2->usWinDescent
                            : FFace->ascender - FFace->descender;
    if (cell > 0) em = AHeight * static_cast<double>(FFace->units_per_EM) / cell;
  }
  const auto size = static_cast<FT_F26Dot6>(std::lround(em * 64));
  // At 72 dpi a point is a pixel, so the em passes as pixels in 26.6 form: 16 becomes 1024.
  // Anything smaller is raised to 64, one pixel.
  if (FT_Set_Char_Size(FFace, 0, std::max<FT_F26Dot6>(size, 64), 72, 72) != 0)
    throw EFontError(Format("The font \"%s\" cannot be sized", FamilyName()));
}

void TFreeTypeRasterizer::ReadMetrics() {
  const FT_Size_Metrics& size = FFace->size->metrics;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_HHEA));
  // The same choice of tables as in SetSize, so the cell comes out near the requested height. Each
  // part is rounded up separately: 15.2 and 3.8 give 16 + 4 = 20 for a cell of 19.
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    FMetrics.Ascent = Ceil26(FT_MulFix(os2->usWinAscent, size.y_scale));
    FMetrics.Descent = Ceil26(FT_MulFix(os2->usWinDescent, size.y_scale));
  } else {
    FMetrics.Ascent = Ceil26(size.ascender);
    // FreeType gives the descender as negative below the baseline; Descent is a positive distance.
    FMetrics.Descent = Ceil26(-size.descender);
  }
  FMetrics.Height = FMetrics.Ascent + FMetrics.Descent;
  if (hhea && os2) {
    // The gap the horizontal header asks for beyond the cell the Windows metrics describe.
    const FT_Long gap = hhea->Line_Gap - ((os2->usWinAscent + os2->usWinDescent) -
                                          (hhea->Ascender - hhea->Descender));
    // A line gap of 100 units, with a Windows cell of 1200 and a header span of 1150, leaves 50
    // units to scale. A negative remainder becomes 0.
    FMetrics.ExternalLeading = std::max(0, Round26(FT_MulFix(gap, size.y_scale)));
  } else {
    FMetrics.ExternalLeading = std::max(0, Round26(size.height) - FMetrics.Height);
  }
}

FT_GlyphSlot TFreeTypeRasterizer::Load(char32_t ACode) {
  // Embedded bitmaps are refused because the slant and emboldening below need an outline. A code
  // the face does not map loads its missing-glyph shape rather than failing.
  if (FT_Load_Char(FFace, ACode, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
    throw EFontError(fmt::format("Cannot load the glyph of U+{:04X}", static_cast<unsigned>(ACode)));
  FT_GlyphSlot slot = FFace->glyph;
  if (FOblique) FT_GlyphSlot_Oblique(slot);
  if (FEmbolden) FT_GlyphSlot_Embolden(slot);
  // Rendering comes last: once the slot holds pixels, the outline can no longer be styled.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    throw EFontError(fmt::format("Cannot render the glyph of U+{:04X}", static_cast<unsigned>(ACode)));
  return slot;
}

TGlyphABC TFreeTypeRasterizer::ABCWidths(char32_t ACode) {
  // Renders the glyph in full just to measure it, so that A and B agree with the bitmap Render
  // returns.
  const FT_GlyphSlot slot = Load(ACode);
  TGlyphABC abc;
  abc.A = slot->bitmap_left;
  abc.B = slot->bitmap.width;
  // With an advance of 10 pixels, A = 1 and B = 8, C is 1. It goes negative when the black box
  // reaches past the next pen position.
  abc.C = Round26(slot->advance.x) - abc.A - static_cast<std::int32_t>(abc.B);
  return abc;
}

TGlyphCoverage TFreeTypeRasterizer::Render(char32_t ACode) {
  const FT_GlyphSlot slot = Load(ACode);
  FT_Bitmap grey;
  // Initialised even if no conversion follows, because FT_Bitmap_Done below runs either way.
  FT_Bitmap_Init(&grey);
  const FT_Bitmap* bitmap = &slot->bitmap;
  if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) {
    // One-bit strikes: spread to 0 and 255.
    if (FT_Bitmap_Convert(FLibrary, bitmap, &grey, 1) != 0)
      throw EFontError(fmt::format("Cannot render the glyph of U+{:04X}", static_cast<unsigned>(ACode)));
    // The conversion leaves set pixels as small values, not full coverage, so they are raised
    // here.
    for (unsigned i = 0; i < grey.rows * static_cast<unsigned>(std::abs(grey.pitch)); ++i)
      if (grey.buffer[i]) grey.buffer[i] = 255;
    bitmap = &grey;
  }
  TGlyphCoverage glyph;
  glyph.Left = slot->bitmap_left;
  // bitmap_top counts upwards from the baseline, Top downwards from the cell's top: an ascent of
  // 16 and a bitmap_top of 12 give 4. A glyph taller than the cell gets a negative Top.
  glyph.Top = FMetrics.Ascent - slot->bitmap_top;
  glyph.Width = static_cast<std::int32_t>(bitmap->width);
  glyph.Height = static_cast<std::int32_t>(bitmap->rows);
  glyph.Pixels.resize(static_cast<std::size_t>(glyph.Width) * glyph.Height);
  const int pitch = std::abs(bitmap->pitch);
  for (std::int32_t y = 0; y < glyph.Height; ++y) {
    // A negative pitch means the bottom row is stored first: of three rows, y = 0 then reads
    // stored row 2. Copying Width bytes per row also drops the padding.
    const int row = bitmap->pitch >= 0 ? y : glyph.Height - 1 - y;
    std::copy_n(bitmap->buffer + static_cast<std::ptrdiff_t>(row) * pitch, glyph.Width,
                glyph.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * glyph.Width);
  }
  FT_Bitmap_Done(FLibrary, &grey);
  return glyph;
}

}  // namespace

std::unique_ptr<TFontRasterizer> CreateFreeTypeRasterizer(const TFontFace& AFace) {
  TFaceSource source;
  // Any registered face of the family ends the search, even in another style; the constructor then
  // imitates what is missing.
  if (!FindPrivateFace(AFace, source)) source = MatchSystemFace(AFace);
  return std::make_unique<TFreeTypeRasterizer>(AFace, std::move(source));
}

namespace {

TFontRasterizerMaker InstalledMaker() {
  std::lock_guard lock(GMakerLock);
  // Returns a copy, so the maker runs without the lock and may itself create rasterizers.
  return GMaker;
}

std::unique_ptr<TFontRasterizer> MakeRasterizer(const TFontRasterizerMaker& AMaker, const TFontFace& AFace) {
  return AMaker ? AMaker(AFace) : CreateFreeTypeRasterizer(AFace);
}

// ---- Glyphs rendered ahead ----

// The glyphs of some pages of one face, rendered once by whichever thread comes first.
class TPreparedGlyphs {
public:
  struct TGlyph {
    bool Ready = false;  // rendered; the coverage is moved out when first drawn
    // Set by the first draw, which empties Coverage; ABC stays valid afterwards.
    bool Drawn = false;
    TGlyphABC ABC;
    TGlyphCoverage Coverage;
  };

  TPreparedGlyphs(TFontRasterizerMaker AMaker, TFontFace AFace, std::vector<std::uint32_t> APages)
      : FMaker(std::move(AMaker)), FFace(std::move(AFace)) {
    // FPages does not change size after this, which keeps the pointers from Find valid for the
    // life of the set.
    for (const std::uint32_t page : APages) FPages.emplace_back().Number = page;
  }
  const TFontFace& Face() const { return FFace; }

  // Never raises: what fails stays unprepared.
  void Render() {
    // A second caller blocks here until the first has finished, so the glyphs can then be read
    // without a lock.
    std::call_once(FOnce, [this] {
      std::unique_ptr<TFontRasterizer> rasterizer;
      try {
        rasterizer = MakeRasterizer(FMaker, FFace);
      } catch (const std::exception&) {
        // Still counts as the one run: nothing is Ready, and every glyph falls to the rasterizer
        // that took the set.
        return;
      }
      for (TPage& page : FPages)
        for (std::uint32_t i = 0; i < page.Glyphs.size(); ++i) {
          // Page 4 with i = 0x10 is U+0410; Find splits a code the same way.
          const char32_t code = page.Number << 8 | i;
          TGlyph& glyph = page.Glyphs[i];
          try {
            glyph.ABC = rasterizer->ABCWidths(code);
            glyph.Coverage = rasterizer->Render(code);
            glyph.Ready = true;
          } catch (const std::exception&) {
            // Clears widths that may have been stored before the drawing failed.
            glyph = TGlyph();
          }
        }
    });
  }

  // After Render: ACode's glyph when it was prepared.
  TGlyph* Find(char32_t ACode) {
    for (TPage& page : FPages)
      if (page.Number == ACode >> 8) {
        TGlyph& glyph = page.Glyphs[ACode & 0xFF];
        return glyph.Ready ? &glyph : nullptr;
      }
    return nullptr;
  }

private:
  struct TPage {
    std::uint32_t Number = 0;
    std::array<TGlyph, 256> Glyphs;
  };

  std::once_flag FOnce;
  TFontRasterizerMaker FMaker;  // the one installed when they were prepared
  TFontFace FFace;
  std::vector<TPage> FPages;
};

// Guards both lists and the task count. A set sits in both lists at first and leaves each
// independently.
std::mutex GPreparedLock;
std::vector<std::shared_ptr<TPreparedGlyphs>> GPrepared;  // not taken by a rasterizer yet
// Rendered in turn by as many tasks as the program has processors besides the one of the thread
// that prepares them, which is making the window meanwhile: seven tasks at once on two
// processors slowed it by up to half, one task on a busy machine of eight left the fonts late.
std::vector<std::shared_ptr<TPreparedGlyphs>> GToRender;
// Tasks started or about to start; raised by PrepareFontGlyphs and lowered by the task itself.
int GRenderers = 0;

int MaxRenderers() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors the calling thread may run on, not those installed. Eight give 7 tasks;
  // one, or a failed query, gives 1.
  const int processors = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
  return std::max(processors - 1, 1);
}

void RenderPreparedInTurn() {
  for (;;) {
    std::shared_ptr<TPreparedGlyphs> next;
    {
      std::lock_guard lock(GPreparedLock);
      if (GToRender.empty()) {
        // Lowered under the same lock that saw the queue empty. Otherwise a set queued in between
        // could count on this task and be left without one.
        --GRenderers;
        return;
      }
      next = std::move(GToRender.front());
      GToRender.erase(GToRender.begin());
    }
    // Outside the lock, so others can queue and take sets meanwhile. The local reference keeps the
    // set alive if it is dropped, and one already rendered by its rasterizer returns at once.
    next->Render();
  }
}

std::shared_ptr<TPreparedGlyphs> TakePreparedGlyphs(const TFontFace& AFace) {
  std::lock_guard lock(GPreparedLock);
  const auto found = std::find_if(GPrepared.begin(), GPrepared.end(),
                                  [&](const auto& APrepared) { return APrepared->Face() == AFace; });
  if (found == GPrepared.end()) return nullptr;
  std::shared_ptr<TPreparedGlyphs> prepared = std::move(*found);
  // Removed on taking, because coverage can be moved out once: a second rasterizer for the same
  // face gets another set or none.
  GPrepared.erase(found);
  return prepared;
}

// A rasterizer that draws the prepared glyphs and asks its own rasterizer for the rest.
class TPreparedRasterizer final : public TFontRasterizer {
public:
  TPreparedRasterizer(std::unique_ptr<TFontRasterizer> AOwn, std::shared_ptr<TPreparedGlyphs> APrepared)
      : FOwn(std::move(AOwn)), FPrepared(std::move(APrepared)) {}

  TFontMetrics Metrics() const override { return FOwn->Metrics(); }
  std::string FamilyName() const override { return FOwn->FamilyName(); }
  TGlyphABC ABCWidths(char32_t ACode) override {
    if (const TPreparedGlyphs::TGlyph* glyph = Prepared(ACode)) return glyph->ABC;
    return FOwn->ABCWidths(ACode);
  }
  TGlyphCoverage Render(char32_t ACode) override {
    TPreparedGlyphs::TGlyph* glyph = Prepared(ACode);
    // The first draw moves the prepared pixels out; repeated draws and unprepared codes go to the
    // own rasterizer.
    if (!glyph || std::exchange(glyph->Drawn, true)) return FOwn->Render(ACode);
    return std::move(glyph->Coverage);
  }

private:
  TPreparedGlyphs::TGlyph* Prepared(char32_t ACode) {
    // The first lookup waits for a running task or renders the pages on this thread. A plain flag
    // is enough, since a rasterizer is used by one thread at a time.
    if (!FRendered) {
      FPrepared->Render();
      FRendered = true;
    }
    return FPrepared->Find(ACode);
  }

  std::unique_ptr<TFontRasterizer> FOwn;
  std::shared_ptr<TPreparedGlyphs> FPrepared;
  bool FRendered = false;
};

}  // namespace

std::unique_ptr<TFontRasterizer> CreateFontRasterizer(const TFontFace& AFace) {
  // Made before the set is taken: if this raises, the prepared glyphs stay available for a later
  // attempt.
  std::unique_ptr<TFontRasterizer> own = MakeRasterizer(InstalledMaker(), AFace);
  std::shared_ptr<TPreparedGlyphs> prepared = TakePreparedGlyphs(AFace);
  if (!prepared) return own;
  return std::make_unique<TPreparedRasterizer>(std::move(own), std::move(prepared));
}

void PrepareFontGlyphs(const TFontFace& AFace, std::u32string_view ACodes) {
  std::vector<std::uint32_t> pages;
  // Reduces the codes to distinct pages: U+0041, U+0411 and U+0412 give pages 0 and 4. Values
  // beyond Unicode's last code point are skipped.
  for (const char32_t code : ACodes)
    if (code < 0x110000 && std::find(pages.begin(), pages.end(), code >> 8) == pages.end())
      pages.push_back(code >> 8);
  auto prepared = std::make_shared<TPreparedGlyphs>(InstalledMaker(), AFace, std::move(pages));
  {
    std::lock_guard lock(GPreparedLock);
    GPrepared.push_back(prepared);
    GToRender.push_back(std::move(prepared));
    // Enough tasks are running, and one of them will reach this set before it stops.
    if (GRenderers >= MaxRenderers()) return;
    // Counted before the task starts, so quick successive calls cannot exceed the limit.
    ++GRenderers;
  }
  TTask::Run([](TTask&) { RenderPreparedInTurn(); });
}

void DropPreparedFontGlyphs() {
  std::lock_guard lock(GPreparedLock);
  GPrepared.clear();
  // A set already taken but not yet started is then rendered by its rasterizer at the first
  // lookup. The task count is left alone, as each task lowers it on finding the queue empty.
  GToRender.clear();
}

TFontRasterizerScope::TFontRasterizerScope(TFontRasterizerMaker AMaker) {
  std::lock_guard lock(GMakerLock);
  // Scopes must end in the reverse order of their creation, or an older maker is put back over a
  // newer one. Sets already prepared keep the maker they were given.
  FPrevious = std::exchange(GMaker, std::move(AMaker));
}

TFontRasterizerScope::~TFontRasterizerScope() {
  std::lock_guard lock(GMakerLock);
  GMaker = std::move(FPrevious);
}

std::vector<std::string> AddPrivateFont(std::string AFontBytes) {
  const auto bytes = std::make_shared<const std::string>(std::move(AFontBytes));
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw EFontError("FreeType cannot start");
  std::vector<TPrivateFace> faces;
  // One is a provisional count; the first face opened reports how many the file holds.
  FT_Long count = 1;
  for (FT_Long index = 0; index < count; ++index) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes->data()),
                           static_cast<FT_Long>(bytes->size()), index, &face) != 0)
      break;
    count = face->num_faces;
    // Faces without a name could not be found, and those without outlines would be refused by
    // SetSize.
    if (face->family_name && FT_IS_SCALABLE(face))
      faces.push_back({bytes, index, face->family_name,
                       (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                       (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  // Also reached when faces were opened but none qualified.
  if (faces.empty()) throw EFontError("The font file cannot be read");
  std::vector<std::string> families;
  // Taken after parsing, so reading a large file does not hold up threads looking for a face.
  std::lock_guard lock(GPrivateLock);
  for (TPrivateFace& face : faces) {
    // A collection with a regular and a bold face of one family registers both but returns the
    // name once.
    if (std::find(families.begin(), families.end(), face.Family) == families.end())
      families.push_back(face.Family);
    GPrivateFaces.push_back(std::move(face));
  }
  return families;
}
