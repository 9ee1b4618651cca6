// One frame holding every control of the toolkit, drawn by the OpenGL backend on the real
// driver and written as toolkit-demo.png in the build folder. Each control must show on it:
// its text in its colour, its pictures and brushes.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "CustomGraphicVCL/CGEdits.h"
#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "CustomGraphicVCL/CGLists.h"
#include "CustomGraphicVCL/CGScrollBox.h"
#include "CustomGraphicVCL/SceneComponents.h"
#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/Drawables.h"
#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLLoader.h"
#include "platform/MessageLoop.h"
#include "platform/Picture.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/OpenGLTools/RealGL.h"

namespace {

// Builds a scene with the toolkit's controls, paints it with the real driver and judges the result
// by counting pixels. SetUp starts the backend, the test creates the scene, then the font and
// button templates, then the controls that use them. Settle repaints until ReadFrame returns the
// same picture often enough; that picture is saved as a PNG, and Count looks for each control's
// colours inside its own rectangle. Controls and components are created with FRoot as their owner,
// and FScene must be set before Component is used.
constexpr int kWidth = 640;
constexpr int kHeight = 360;

// A picture of ARgba(x, y) pixels.
template <class F>
TBilboardObject* Picture(int AWidth, int AHeight, F ARgba) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const std::uint32_t rgba = ARgba(x, y);
      // Takes the value as 0xRRGGBBAA, highest byte first: 0xFF2020FF becomes FF, 20, 20, FF, an
      // opaque red. TColor has the opposite order and no alpha.
      for (int shift : {24, 16, 8, 0}) pixels.push_back(static_cast<std::uint8_t>(rgba >> shift));
    }
  return new TBilboardObject(new TFakePicture(AWidth, AHeight, pixels), TTexturingOptions{});
}

// A new brush; the control it is given to holds the first reference.
TGeneric2DObject* Brush(TColor AColor) { return new TSolidBrush(AColor, 1.0f); }

// 0x00BBGGRR as the bytes a frame holds.
std::array<std::uint8_t, 3> Rgb(TColor AColor) {
  // The casts keep the low byte of each shift, so 0x402820 gives 20, 28, 40 in the order red,
  // green, blue.
  const auto value = static_cast<std::uint32_t>(AColor);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16)};
}

// Surrounds the test with backend start and shutdown, and supplies the helpers that create
// controls and read the frame back.
class ToolkitDemoTest : public testing::Test {
protected:
  void SetUp() override {
    // Saved before the backend starts, so that TearDown can put back the function table as it was.
    FSaved = GL;
    InitializeOpenGLBackend();
  }
  void TearDown() override {
    // Goes first, so that the scene and its controls are destroyed while the program generator and
    // the registered classes are still there. FScene dangles from here on.
    FRoot.reset();
    FinalizeProgramGenerator();
    SetContextClass(nullptr);
    SetDefaultFontGeneratorClass(nullptr);
    SetSolidBrushClass(nullptr);
    MaxTextureSize = 0;
    TRealGL::Get().Use();
    // Comes last, so that the table ends up as SetUp found it whatever the steps above put there.
    GL = FSaved;
  }

  template <class T>
  T* Add(TWinControl* AParent, const TRect& ABounds) {
    T* control = new T(FRoot.get());
    // SetBounds wants a width and a height, whereas TRect stores right and bottom edges. The
    // bounds are set before the parent, so the control joins it already in place.
    control->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    control->SetParent(AParent);
    return control;
  }
  template <class T>
  T* Component() {
    T* component = new T(FRoot.get());
    component->SetScene(FScene);
    return component;
  }

  // Draws frames until the picture stays the same (the glyph pages take a few), then reads it.
  // The deadline only ends a frame that never settles: under the thread sanitizer on two busy
  // cores the software renderer needs well over twenty seconds to settle the frame.
  TPicture Settle() {
    // Starts empty, so the first frame never counts as a repeat.
    TPicture previous;
    int same = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    for (int frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
      // Invalidate only asks for a repaint; the paint runs when ProcessMessages handles the
      // request.
      FScene->Invalidate();
      TMessageLoop::ProcessMessages();
      TPicture current = ReadFrame();
      // A single differing frame sets the count back to 0, so the repeats must be consecutive.
      same = current.Pixels() == previous.Pixels() ? same + 1 : 0;
      // Ten repeats mean eleven equal frames in a row. Even a picture that is stable from frame 0
      // is returned only at frame 20, so an early pause before late glyphs is not taken for the
      // end.
      if (same >= 10 && frame >= 20) return current;
      previous = std::move(current);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The last frame is still returned, so the PNG gets written and the later checks can name the
    // controls that are missing.
    ADD_FAILURE() << "the frame did not settle";
    return previous;
  }
  // The frame as drawn (the scene draws single-buffered here), top row first.
  TPicture ReadFrame() {
    // GL calls act on the current context, so it is made current for the reading and released
    // again at the end.
    FScene->GraphicContext()->Activate();
    // Waits until the driver has carried out all the drawing, so the pixels read are those of a
    // finished frame.
    GL.glFinish();
    TPicture picture(kWidth, kHeight, TPixelForm::pfRGB);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * kHeight * 3);
    // The buffer is sized for rows without padding; alignment 1 keeps the driver to that layout
    // for any width.
    GL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // GL delivers the bottom row first, so picture row 0 is copied from row 359 of the buffer.
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(kHeight - 1 - y) * kWidth * 3, kWidth * 3,
                  picture.Row(y));
    FScene->GraphicContext()->Deactivate();
    return picture;
  }
  // Pixels inside ABounds within 16 steps of AColour in each channel (text edges blend).
  static int Count(const TPicture& AFrame, const TRect& ABounds, TColor AColour) {
    const auto rgb = Rgb(AColour);
    int count = 0;
    // Clipped to the frame, so a control reaching past its edge cannot lead to reads outside the
    // picture.
    for (int y = std::max(ABounds.Top, 0); y < std::min(ABounds.Bottom, kHeight); ++y)
      for (int x = std::max(ABounds.Left, 0); x < std::min(ABounds.Right, kWidth); ++x)
        count += std::equal(rgb.begin(), rgb.end(), AFrame.Row(y) + 3 * x,
                            [](std::uint8_t A, std::uint8_t B) { return std::abs(A - B) <= 16; });
    return count;
  }

  std::unique_ptr<TComponent> FRoot = std::make_unique<TComponent>(nullptr);
  // Does not own the scene, which belongs to FRoot.
  TCGScene* FScene = nullptr;

private:
  TGLFunctions FSaved;
};

TEST_F(ToolkitDemoTest, AFrameOfEveryControlShowsEachOfThem) {
  // The colours must lie more than 16 steps apart in some channel, or Count would take one for
  // another. Scene and panel differ by 16, 24 and 32 in red, green and blue, so they stay
  // distinct.
  constexpr TColor kScene = 0x402820, kPanel = 0x604030, kText = clWhite, kCyrillic = clYellow;
  constexpr TColor kSelection = 0x0080FF, kHeader = 0x804000, kThumb = 0x00C000, kSpin = 0xC000C0;
  FScene = new TCGScene(FRoot.get());
  FScene->SetBounds(0, 0, kWidth, kHeight);
  FScene->SetClearMask(GL_COLOR_BUFFER_BIT);
  FScene->SetColor(kScene);
  // After a buffer swap the content of the back buffer is undefined, so ReadFrame could not rely
  // on it.
  FScene->SetDoubleBuffered(false);
  // Assigned before HandleNeeded below creates the context, or the handler would miss that moment.
  // Asking for the driver's limit needs a context.
  FScene->OnCreateContext = [](TObject*) {
    GL.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxTextureSize);
    // Caps the limit at 4096 even where the driver allows more.
    MaxTextureSize = std::min(MaxTextureSize, 4096);
  };
  FScene->OnPaint = [](TObject*) {
    // The glyphs and the pictures carry alpha; without blending their transparent parts would
    // cover what lies beneath.
    GL.glEnable(GL_BLEND);
    GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  };
  FScene->HandleNeeded();
  ASSERT_TRUE(FScene->IsRenderingContextAvailable());

  auto* font = Component<TCGFontGenerator>();
  TFont description;
  description.SetName("DejaVu Sans");
  description.SetHeight(-14);
  font->SetFont(description);
  font->SetCharSet("AЖ");
  FScene->SetFontGenerator(font);
  // One template serves the scroll box, the list and the grid, so its thumb colour is looked for
  // in more than one place.
  auto* bar = Component<TCGScrollBarTemplate>();
  bar->SetButtonSize(12);
  bar->SetButtonBackground(Brush(0x302010));
  bar->SetButtonUp(Brush(0x909090));
  bar->SetButtonDown(Brush(0x909090));
  bar->SetButtonPage(Brush(kThumb));
  auto* upDown = Component<TUpDownTemplate>();
  upDown->SetButtonWidth(16);
  upDown->SetButtonUp(Brush(kSpin));
  upDown->SetButtonDown(Brush(kSpin));

  auto* latin = Add<TCGLabel>(FScene, Bounds(16, 12, 260, 20));
  latin->SetCaption("Labels: Hello, world!");
  latin->SetColor(kText);
  auto* cyrillic = Add<TCGLabel>(FScene, Bounds(16, 36, 260, 20));
  cyrillic->SetCaption("Привет, мир! Съешь же ещё");
  cyrillic->SetColor(kCyrillic);

  // The shift by 17 adds 2y to the green byte. Over 30 rows it climbs from 0x60 to 0x9A, so it
  // never carries into red.
  const auto buttonFace = [](int, int y) { return 0x3060A0FFu + (static_cast<std::uint32_t>(y) << 17); };
  TRect buttonBounds[2] = {Bounds(16, 68, 110, 30), Bounds(140, 68, 110, 30)};
  const char* captions[2] = {"OK", "Отмена"};
  for (int i = 0; i < 2; ++i) {
    auto* button = Add<TCGButton>(FScene, buttonBounds[i]);
    button->SetCaption(captions[i]);
    button->SetColor(kText);
    button->SetDefaultPicture(Picture(110, 30, buttonFace));
  }

  auto* edit = Add<TCGEdit>(FScene, Bounds(16, 112, 234, 24));
  edit->SetBackground(Brush(kPanel));
  edit->SetText("Edit: текст");
  edit->SetColor(kText);
  auto* spin = Add<TCGSpinEdit>(FScene, Bounds(16, 148, 120, 24));
  spin->SetBackground(Brush(kPanel));
  // Set before the value, so that 42 is within the range when it arrives.
  spin->SetMaxValue(100);
  spin->SetValue(42);
  spin->SetColor(kText);
  spin->SetUpDown(upDown);

  auto* box = Add<TCGScrollBox>(FScene, Bounds(16, 188, 234, 156));
  box->SetBackground(Brush(kPanel));
  box->SetVerticalScrollBar(bar);
  // The last line starts at 4 + 24 x 7 = 172 and ends at 192, below the box's height of 156, so
  // there is something to scroll. Positions are relative to the box, their parent.
  for (int i = 0; i < 8; ++i) {
    auto* line = Add<TCGLabel>(box, Bounds(4, 4 + 24 * i, 200, 20));
    line->SetCaption("Scroll box line " + std::to_string(i + 1) + " · строка");
    line->SetColor(kText);
  }

  auto* list = Add<TCGListBox>(FScene, Bounds(280, 12, 170, 130));
  list->SetBackground(Brush(kPanel));
  list->SetColor(kText);
  list->SetVerticalScrollBar(bar);
  list->SetSelectionBackground(Brush(kSelection));
  list->SetItems({"List box", "Second line", "Третья строка", "Fourth", "Пятая", "Sixth", "Seventh", "Eighth"});
  list->SetItemIndex(2);

  auto* grid = Add<TCGStringGrid>(FScene, Bounds(280, 160, 344, 184));
  grid->SetBackground(Brush(kPanel));
  grid->SetColor(kText);
  grid->SetHeaderBackground(Brush(kHeader));
  grid->SetVerticalScrollBar(bar);
  // Three columns take 330 of the 344 pixels, which leaves 14 for the bar with its button size of
  // 12.
  grid->SetDefaultColWidth(110);
  grid->SetHeaderHeight(24);
  grid->SetColCount(3);
  const char* titles[3] = {"String grid", "Имя", "Score"};
  for (int col = 0; col < 3; ++col) grid->SetHeaderTitle(col, titles[col]);
  const char* rows[4][3] = {{"Ann", "Анна", "30"}, {"Boris", "Борис", "25"}, {"Clara", "Клара", "41"},
                            {"Dmitri", "Дмитрий", "17"}};
  // The table is stored by row, but SetCells takes the column first.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) grid->SetCells(col, row, rows[row][col]);

  auto* image = Add<TCGImage>(FScene, Bounds(470, 12, 150, 130));
  image->SetStretch(true);
  // A checkerboard of 6 x 5 pixels, stretched so that each covers 25 x 26 on screen. As TColor its
  // colours are 0x2020FF and 0xFFC020, the two looked for below.
  image->SetPicture(Picture(6, 5, [](int x, int y) { return (x + y) % 2 ? 0xFF2020FFu : 0x20C0FFFFu; }));

  const TPicture frame = Settle();
  {
    // Written before the colour checks, so the picture is there to look at when one of them fails.
    // The inner block closes the file.
    std::ofstream file(TV_BUILD_DIR "/toolkit-demo.png", std::ios::binary | std::ios::trunc);
    const std::string png = EncodePng(frame);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(file.good()) << "writing " TV_BUILD_DIR "/toolkit-demo.png";
  }

  EXPECT_GT(Count(frame, Bounds(0, 0, kWidth, kHeight), kScene), 0) << "the scene's own colour";
  struct TShown {
    const char* Name;
    TRect Bounds;
    TColor Colour;
  };
  // A control with several parts is listed once per part, with the same rectangle and another
  // colour, so a missing thumb or selection is reported by its own name.
  const TShown shown[] = {
      {"Latin label", latin->BoundsRect(), kText},
      {"Cyrillic label", cyrillic->BoundsRect(), kCyrillic},
      {"button OK", buttonBounds[0], kText},
      {"button Отмена", buttonBounds[1], kText},
      {"edit", edit->BoundsRect(), kText},
      {"spin edit", spin->BoundsRect(), kText},
      {"spin buttons", spin->BoundsRect(), kSpin},
      {"list box", list->BoundsRect(), kText},
      {"list selection", list->BoundsRect(), kSelection},
      {"list bar", list->BoundsRect(), kThumb},
      {"grid", grid->BoundsRect(), kText},
      {"grid header", grid->BoundsRect(), kHeader},
      {"scroll box text", box->BoundsRect(), kText},
      {"scroll box bar", box->BoundsRect(), kThumb},
      {"image", image->BoundsRect(), 0x2020FF},
      {"image's other colour", image->BoundsRect(), 0xFFC020},
  };
  for (const TShown& s : shown) EXPECT_GT(Count(frame, s.Bounds, s.Colour), 5) << s.Name;
  // The Cyrillic half of the label is drawn too, not only replacement glyphs.
  const TRect label = cyrillic->BoundsRect();
  // Skips the first 40 pixels, so the start of the caption alone cannot satisfy the check.
  EXPECT_GT(Count(frame, TRect(label.Left + 40, label.Top, label.Right, label.Bottom), kCyrillic), 20);

  // The generator's GL objects can be freed only while the context is current, so this happens
  // here, before TearDown destroys the scene.
  FScene->GraphicContext()->Activate();
  ProgramGenerator().FreeContext();
}

}  // namespace
