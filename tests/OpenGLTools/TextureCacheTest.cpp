// The texture cache over a file manager in a temporary folder and the fake driver: one data
// object per file however it is named, errors that name their file, the life of an entry
// (file changes from any thread, the last reference), GIF and ".agr" animations, and the
// pictures named in "Interface.ini".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/TextureCache.h"
#include "platform/FakePlatform.h"
#include "tests/FileManagerUtils/IniFixture.h"
#include "tests/OpenGLTools/FakeGL.h"
#include "tests/OpenGLTools/FakeTextures.h"
#include "tests/platform/PictureFixtures.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// A PNG of one colour (0xRRGGBB).
std::string Png(std::int32_t AWidth, std::int32_t AHeight, std::uint32_t AColour) {
  std::vector<std::uint8_t> rows;
  // Three bytes per pixel in the order red, green, blue, without row padding: 0xFF0000 gives 255,
  // 0, 0.
  for (std::int32_t i = 0; i < AWidth * AHeight; ++i)
    rows.insert(rows.end(), {static_cast<std::uint8_t>(AColour >> 16), static_cast<std::uint8_t>(AColour >> 8),
                             static_cast<std::uint8_t>(AColour)});
  return EncodePng(MakePicture(AWidth, AHeight, TPixelForm::pfRGB, rows));
}

// A 2 × 1 GIF of red and green, then (with two frames) blue over its right pixel; the frames'
// delays in hundredths of a second.
std::string Gif(std::vector<int> ADelaysCs) {
  TGifSpec gif;
  gif.Width = 2;
  gif.Height = 1;
  gif.Palette = {0xFF0000, 0x00FF00, 0x0000FF};
  // Delays past the second are ignored, as there are only two frames to give them to.
  for (std::size_t i = 0; i < ADelaysCs.size() && i < 2; ++i) {
    TGifFrame frame;
    // Frame 0 starts at column 0 and is two pixels wide; frame 1 starts at column 1 and is one
    // pixel wide.
    frame.Left = static_cast<int>(i);
    frame.Width = 2 - frame.Left;
    frame.Height = 1;
    frame.Indexes = i == 0 ? "01" : "2";
    // Disposal 1 leaves the frame in place, so the second frame is drawn over the first and shows
    // red, blue.
    frame.Disposal = 1;
    frame.DelayCs = ADelaysCs[i];
    gif.Frames.push_back(frame);
  }
  return MakeGif(gif);
}

// "Class: message" of what AAction raises; "" when it raises nothing.
template <typename TAction>
std::string ErrorOf(TAction&& AAction) {
  // Only Exception and its descendants become text; anything else passes through to the caller.
  try {
    AAction();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "";
}

// The cache, the global program generator, MaxTextureSize and the error list outlive a single
// lookup, so the fixture sets them up and clears them around each test. Files are laid first and
// then mounted as ":active:\", and lookups go through that name. Scope refers to Platform and is
// declared after it, so it ends before the platform it installed is destroyed.
class TextureCacheTest : public IniTest {
protected:
  void SetUp() override {
    IniTest::SetUp();
    RegisterBackendPatterns(ProgramGenerator());
  }
  // The cache goes first, then the programs, then the generator itself. The fake driver is a
  // member and outlives this method, so deletions made here still have a driver to go to.
  // MaxTextureSize is global, and a limit left by one test would reject pictures in the next.
  void TearDown() override {
    FreeTextureCache();
    ProgramGenerator().FreeContext();
    FinalizeProgramGenerator();
    MaxTextureSize = 0;
    IniTest::TearDown();
  }
  // A file of the folder mounted at ":active:\".
  void Lay(const std::string& AName, const std::string& AContent) { Write("default/" + AName, AContent); }
  // The rows the driver received for the texture a drawable samples now.
  std::vector<std::uint8_t> Texels(TBilboardObject& APicture) {
    return Fake.Textures.at(APicture.GetActiveTexture().Texture).Pixels;
  }

  TFakeGL Fake;
  TFakePlatform Platform;
  TPlatformScope Scope{Platform};
};

TEST_F(TextureCacheTest, OneFileIsOneDataObjectHoweverItsNameIsSpelt) {
  Lay("pics/red.png", Png(2, 1, 0xFF0000));
  Mount();
  // A bare lookup returns a plain pointer and holds no reference; GetTexture returns an object
  // that does.
  TTextureData* data = GetTextureData(":active:\\pics\\red.png");
  ASSERT_NE(dynamic_cast<TStaticTextureData*>(data), nullptr);
  // Letter case and the direction of slashes do not matter, because names are brought to one form
  // before the cache is searched.
  EXPECT_EQ(GetTextureData(":ACTIVE:/Pics/Red.PNG"), data);

  // The last argument is the folder that the name is added to, so this too leads to the same
  // entry.
  TRef<TBilboardObject> picture = GetTexture("Pics/RED.png", {toGray}, ":active:\\");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Texture(), data);
  EXPECT_EQ(picture->TexturingOptions(), TTexturingOptions{toGray});
  EXPECT_EQ(picture->GetWidth(), 2);
  picture->InitContext();
  // The grey option does not alter the uploaded pixels: they are still pure red. One data object
  // can therefore serve pictures with different options.
  EXPECT_EQ(Texels(*picture), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0}));
  picture->FreeContext(nullptr);
  EXPECT_THAT(FErrors, IsEmpty());
}

// Mod pictures show their transparency as they always have: by the picture library's table,
// not by everything the PNG declares.
TEST_F(TextureCacheTest, PngTransparencyShowsAsThePictureLibraryShowsIt) {
  // A 2 × 2 palette picture: red is transparent by its chunk, blue sits at the bottom left.
  const std::vector<std::uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF};
  // The fourth number of a spec is the PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with
  // alpha, 6 RGB with alpha. The expected bytes show that only type 6 keeps its own alpha.
  // Transparency declared for grey or RGB is ignored, and grey alpha is dropped. A palette picture
  // with a transparency chunk gets alpha 0 for the colour of its bottom left pixel, here blue,
  // while red, the colour the chunk names, stays opaque.
  const struct {
    const char* Name;
    TPngSpec Spec;
    std::vector<std::uint8_t> Texels;  // as uploaded, rows top first
  } cases[] = {
      {"grey with a transparent level", {2, 1, 8, 0, false, {0x40, 0x80}, {}, std::string("\x00\x40", 2)}, {0x40, 0x80}},
      {"grey with alpha", {2, 1, 8, 4, false, {0x40, 0, 0x80, 0x7F}, {}, {}}, {0x40, 0x80}},
      {"rgb with a transparent colour", {2, 1, 8, 2, false, {1, 2, 3, 4, 5, 6}, {}, std::string("\x00\x01\x00\x02\x00\x03", 6)},
       {1, 2, 3, 4, 5, 6}},
      {"rgb with alpha", {2, 1, 8, 6, false, {1, 2, 3, 0, 4, 5, 6, 0x80}, {}, {}}, {1, 2, 3, 0, 4, 5, 6, 0x80}},
      {"palette", {2, 2, 8, 3, false, {0, 1, 2, 0}, palette, {}}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0}},
      {"palette with transparency", {2, 2, 8, 3, false, {0, 1, 2, 0}, palette, std::string("\x00", 1)},
       {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255}},
  };
  Mount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = std::string("pics/") + c.Name + ".png";
    Write("mod/" + name, MakePng(c.Spec));
    // The picture is written before its folder is connected, and the folder is disconnected at the
    // end of the turn, so each case connects anew with its own file in place.
    Manager().ConnectDirectoryAs("mod", ":active:\\");
    TRef<TBilboardObject> picture = GetTexture(name, {}, ":active:\\");
    ASSERT_TRUE(picture);
    picture->InitContext();
    EXPECT_EQ(Texels(*picture), c.Texels);
    picture->FreeContext(nullptr);
    Manager().DisconnectDirectory("mod", ":active:\\");
  }
  EXPECT_THAT(FErrors, IsEmpty());
}

// A picture named by data that climbs out of the data root is not found, even where a file lies.
TEST_F(TextureCacheTest, APictureOutsideTheDataIsNotFound) {
  FDir.WriteFile("outside.png", Png(1, 1, 0xFF0000));
  Mount();
  // ":active:\" lies two levels below the test folder, so two steps up reach the file just
  // written. The second lookup names the same file by its full path; both are refused with the
  // same text, which gives the place relative to the data root.
  EXPECT_FALSE(GetTexture("..\\..\\outside.png", {}, ":active:\\"));
  EXPECT_EQ(GetTextureData((FDir.Path() / "outside.png").string()), nullptr);
  EXPECT_THAT(FErrors, ElementsAre("Файл ..\\outside.png не найден!", "Файл ..\\outside.png не найден!"));
}

TEST_F(TextureCacheTest, AMissingFileIsShownAndGivesNothing) {
  Mount();
  // A missing file is not an exception: the user sees "File ... not found!" with the name in its
  // lower-case form, and the caller gets an empty reference.
  EXPECT_FALSE(GetTexture("Missing.png", {}, ":active:\\"));
  EXPECT_THAT(FErrors, ElementsAre("Файл :active:\\missing.png не найден!"));
}

TEST_F(TextureCacheTest, APictureThatCannotBeUsedNamesItsFileAndIsTriedAgainLater) {
  // Sets the limit just below the 65 pixels of wide.png; one side over it is enough to refuse the
  // picture.
  MaxTextureSize = 64;
  Lay("pic.tga", "TGA");
  Lay("bad.png", "\x89PNG but not really");
  Lay("wide.png", Png(65, 2, 0));
  Mount();
  // Unusable pictures raise instead of being shown, and the text ends with the file's name, since
  // the decoder's own message would not tell which picture it was.
  EXPECT_EQ(ErrorOf([] { GetTextureData(":active:\\Pic.tga"); }),
            "EInvalidGraphic: Unknown picture file extension (.tga) File: :active:\\pic.tga");
  EXPECT_THAT(ErrorOf([] { GetTextureData(":active:\\bad.png"); }),
              testing::AllOf(StartsWith("EInvalidGraphic: "), testing::EndsWith(" File: :active:\\bad.png")));
  EXPECT_EQ(ErrorOf([] { GetTextureData(":active:\\wide.png"); }),
            "EInvalidGraphic: Picture of 65 x 2 is larger than the limit of 64 File: :active:\\wide.png");
  EXPECT_THAT(FErrors, IsEmpty());

  // A failed load must leave no entry behind, so once a layer brings a good file of the same name,
  // the next lookup loads it.
  Write("mod/bad.png", Png(3, 1, 0));
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  TTextureData* data = GetTextureData(":active:\\bad.png");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Width(), 3);
}

TEST_F(TextureCacheTest, AChangedFileIsLoadedAgainWhileShownPicturesKeepTheirOwn) {
  Lay("pic.png", Png(2, 2, 0xFF0000));
  Write("mod/pic.png", Png(4, 1, 0x0000FF));
  Mount();
  TRef<TBilboardObject> shown = GetTexture("pic.png", {}, ":active:\\");
  ASSERT_TRUE(shown);

  // Connecting a layer that holds the same file takes the entry out of the cache. The picture
  // already shown keeps its reference to the old data, which lives on outside the cache.
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  EXPECT_EQ(shown->GetWidth(), 2);
  TRef<TBilboardObject> replaced = GetTexture("pic.png", {}, ":active:\\");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->GetWidth(), 4);
  EXPECT_EQ(GetTextureData(":active:\\pic.png"), replaced->Texture());

  // The entry for the upper layer goes as well, and the lookup reads the 2 x 2 file again, while
  // the picture made from the upper layer stays 4 wide.
  Manager().DisconnectDirectory("mod", ":active:\\");
  EXPECT_EQ(GetTextureData(":active:\\pic.png")->Width(), 2) << "the layer below again";
  EXPECT_EQ(replaced->GetWidth(), 4);

  Manager().DisconnectDirectory("default", ":active:\\");
  EXPECT_EQ(GetTextureData(":active:\\pic.png"), nullptr) << "gone with its layer";
  EXPECT_THAT(FErrors, ElementsAre("Файл :active:\\pic.png не найден!"));
}

TEST_F(TextureCacheTest, DataStaysCachedUntilItsLastReferenceOrItsFileGoes) {
  Lay("pic.png", Png(2, 2, 0));
  Lay("loose.png", Png(2, 2, 0));
  Write("mod/loose.png", Png(5, 1, 0));
  Mount();
  TRef<TBilboardObject> held = GetTexture("pic.png", {}, ":active:\\");
  // Changed behind the file manager's back: no notice, the cached data stays.
  FDir.WriteFile("Data/default/pic.png", Png(4, 1, 0));
  // These lookups return the held data without counting as references, so the reset below still
  // releases the last one.
  EXPECT_EQ(GetTextureData(":active:\\pic.png"), held->Texture());
  EXPECT_EQ(GetTextureData(":active:\\pic.png")->Width(), 2);
  // With the last reference gone the entry goes too, and the next lookup reads the file as it is
  // on disk now, 4 wide.
  held.reset();
  EXPECT_EQ(GetTextureData(":active:\\pic.png")->Width(), 4) << "the last reference took the entry with it";

  // Never referenced: cached until its file changes, then freed by the main thread.
  TTextureData* loose = GetTextureData(":active:\\loose.png");
  EXPECT_EQ(GetTextureData(":active:\\loose.png"), loose);
  // The pointer in loose must not be used from here on: nothing holds a reference to that data, so
  // it is freed once its file has changed.
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  EXPECT_EQ(GetTextureData(":active:\\loose.png")->Width(), 5);
}

TEST_F(TextureCacheTest, FileNoticesFromAnotherThreadOnlyTakeEntriesOut) {
  Lay("pic.png", Png(2, 2, 0xFF0000));
  Write("mod/pic.png", Png(4, 1, 0x0000FF));
  Mount();
  std::atomic<bool> done{false};
  // Each round takes the entry out twice, once for the new layer and once for its removal, while
  // the main thread keeps looking up.
  std::thread layers([&] {
    for (int i = 0; i < 500; ++i) {
      Manager().ConnectDirectoryAs("mod", ":active:\\");
      Manager().DisconnectDirectory("mod", ":active:\\");
    }
    done = true;
  });
  int lookups = 0;
  // Runs for as long as the other thread works, and at least 100 times should that thread finish
  // early.
  for (; !done || lookups < 100; ++lookups) {
    TRef<TBilboardObject> picture = GetTexture("pic.png", {}, ":active:\\");
    EXPECT_TRUE(picture);
    // Leaves the loop rather than the test: returning with the thread still running would end the
    // whole process, because a joinable std::thread must not be destroyed.
    if (!picture) break;
    // The layer may change at any moment, so either size is right; a lookup must only never fail
    // or give something in between.
    EXPECT_THAT(picture->GetWidth(), testing::AnyOf(2, 4));
    picture->InitContext();
    picture->FreeContext(nullptr);
    // Lookups that hit while the other thread takes entries out; also left unreferenced.
    for (int i = 0; i < 4; ++i) GetTextureData(":active:\\pic.png");
  }
  layers.join();
  // The thread's last step was to disconnect, so the lower 2 x 2 picture must be found.
  EXPECT_EQ(GetTextureData(":active:\\pic.png")->Width(), 2);

  // The same once more in a fixed order: the join makes sure the notice has arrived before the
  // lookup, so the result is certain.
  TRef<TBilboardObject> shown = GetTexture("pic.png", {}, ":active:\\");
  std::thread([&] { Manager().ConnectDirectoryAs("mod", ":active:\\"); }).join();
  EXPECT_EQ(GetTextureData(":active:\\pic.png")->Width(), 4);
  EXPECT_EQ(shown->GetWidth(), 2);
  EXPECT_THAT(FErrors, IsEmpty());
}

TEST_F(TextureCacheTest, OnlyTheMainThreadMayLookUp) {
  Lay("pic.png", Png(2, 2, 0));
  Mount();
  std::string error;
  // The exception is caught inside the thread, since one that leaves a thread function ends the
  // process. The text is read only after the join. The message means "Call only in the main
  // thread".
  std::thread([&] { error = ErrorOf([] { GetTextureData(":active:\\pic.png"); }); }).join();
  EXPECT_THAT(error, StartsWith("EAssertionFailed: Вызывать только в основном потоке"));
}

TEST_F(TextureCacheTest, AGifOfOneImageIsStillAndOfSeveralAnAnimationWithItsOwnDelays) {
  Lay("still.gif", Gif({10}));
  Lay("anim.gif", Gif({10, 20}));
  Mount();
  // The number of images decides the class, not the extension: a GIF with a single image needs no
  // clock.
  EXPECT_NE(dynamic_cast<TStaticTextureData*>(GetTextureData(":active:\\still.gif")), nullptr);
  auto* data = dynamic_cast<TGIFAnimatedTextureData*>(GetTextureData(":active:\\anim.gif"));
  ASSERT_NE(data, nullptr);
  // GIF delays count hundredths of a second and are kept in milliseconds, so 10 and 20 become 100
  // and 200.
  EXPECT_EQ(data->Delays(), (std::vector<std::uint32_t>{100, 200}));

  TRef<TBilboardObject> picture = GetTexture("anim.gif", {}, ":active:\\");
  ASSERT_NE(dynamic_cast<TAnimatedTexture*>(picture.Get()), nullptr);
  // The animation counts from the tick at which its context is made. The first frame lasts from
  // 1000 to 1099, the second from 1100 to 1299, and at 1300 the cycle of 300 ms starts over.
  Platform.Ticks = 1000;
  picture->InitContext();
  struct TStep {
    std::uint32_t Ticks;
    std::vector<std::uint8_t> Texels;
  };
  // The second image covers only the right pixel; the red one on the left remains from the first.
  const std::vector<std::uint8_t> first = {255, 0, 0, 0, 255, 0}, second = {255, 0, 0, 0, 0, 255};
  for (const TStep& step : {TStep{1099, first}, TStep{1100, second}, TStep{1299, second}, TStep{1300, first}}) {
    SCOPED_TRACE(step.Ticks);
    Platform.Ticks = step.Ticks;
    picture->ActualizeContext();
    EXPECT_EQ(Texels(*picture), step.Texels);
  }
  picture->FreeContext(nullptr);
}

// Delays that are all 0 would never end a frame.
TEST_F(TextureCacheTest, AnAnimationWhoseDelaysAreAllZeroStaysOnItsFirstFrame) {
  Lay("red.png", Png(1, 1, 0xFF0000));
  Lay("blue.png", Png(1, 1, 0x0000FF));
  Lay("still.agr", ":active:\\red.png,0\r\n:active:\\blue.png,0\r\n");
  Lay("still.gif", Gif({0, 0}));
  Mount();
  for (const char* name : {"still.agr", "still.gif"}) {
    SCOPED_TRACE(name);
    TRef<TBilboardObject> picture = GetTexture(name, {}, ":active:\\");
    ASSERT_NE(dynamic_cast<TAnimatedTexture*>(picture.Get()), nullptr);
    // Sets the clock back for the second file, since the first one leaves it at 4000000000.
    Platform.Ticks = 0;
    picture->InitContext();
    const std::vector<std::uint8_t> first = Texels(*picture);
    // The last value lies beyond the range of a signed 32-bit number, so it also covers ticks
    // handled with the wrong sign.
    for (const std::uint32_t ticks : {1u, 500u, 4000000000u}) {
      Platform.Ticks = ticks;
      picture->ActualizeContext();
      EXPECT_EQ(static_cast<TAnimatedTexture&>(*picture).LastFrame(), 0);
      EXPECT_EQ(Texels(*picture), first);
    }
    picture->FreeContext(nullptr);
  }
}

TEST_F(TextureCacheTest, AnAgrAnimationShowsItsCachedFramesInFileOrderForTheirTimes) {
  Lay("frames/a.png", Png(2, 2, 0xFF0000));
  Lay("frames/b.png", Png(2, 2, 0x00FF00));
  Lay("frames/c.png", Png(2, 2, 0x0000FF));
  // Frame names are virtual file names of their own, not relative to the animation.
  Lay("anims/walk.agr", "\xEF\xBB\xBF\r\n :active:\\frames\\a.png , 100, ignored\r\n\r\n\r\n"
                        ":active:\\frames\\b.png,200\n\n:active:\\frames\\c.png,  50\r\n");
  Mount();
  auto* data = dynamic_cast<TTXTAnimatedTextureData*>(GetTextureData(":active:\\anims\\walk.agr"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Delays(), (std::vector<std::uint32_t>{100, 200, 50}));
  EXPECT_EQ(data->Width(), 2);

  struct TStep {
    std::uint32_t Time;
    std::int32_t Frame;
    std::uint32_t Start;  // when that frame began
  };
  // The frames last 100, 200 and 50 ms. At 250 the first frame is over and the second, begun at
  // 100, has run 150 of its 200 ms. At 350 the third, begun at 300, is over as well, and the first
  // starts again.
  for (const TStep& step : {TStep{0, 0, 0}, TStep{99, 0, 0}, TStep{100, 1, 100}, TStep{250, 1, 100},
                            TStep{299, 1, 100}, TStep{300, 2, 300}, TStep{350, 0, 350}}) {
    SCOPED_TRACE(step.Time);
    // The start time goes in as 0 and comes back as the start of the frame found, so it has to be
    // reset for each step.
    std::uint32_t lastTime = 0;
    EXPECT_EQ(data->GetActualFrameIndex(0, lastTime, step.Time), step.Frame);
    EXPECT_EQ(lastTime, step.Start);
  }

  // The frames are the cached pictures themselves.
  TRef<TBilboardObject> picture = GetTexture("anims\\walk.agr", {}, ":active:\\");
  Platform.Ticks = 0;
  picture->InitContext();
  const auto* second = static_cast<TStaticTextureData*>(GetTextureData(":active:\\frames\\b.png"));
  // 150 ms falls into the second frame, which lasts from 100 to 299.
  Platform.Ticks = 150;
  picture->ActualizeContext();
  // Compares the driver's texture, not just the pixels: the animation must sample the texture of
  // the cached picture and not upload a copy.
  EXPECT_EQ(picture->GetActiveTexture().Texture, second->ContextData().Texture);
  EXPECT_EQ(Texels(*picture), (std::vector<std::uint8_t>{0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0}));
  picture->FreeContext(nullptr);
  // A target of 0 marks a context that is not initialised.
  EXPECT_EQ(second->ContextData().Target, 0u) << "the animation gave back the frames it initialised";
}

TEST_F(TextureCacheTest, AnAgrAnimationWithABadLineNamesItself) {
  Lay("a.png", Png(2, 2, 0));
  Lay("wider.png", Png(3, 2, 0));
  Lay("anim.gif", Gif({10, 10}));
  struct TCase {
    const char* Text;
    const char* Error;
  };
  // The position of a case matters: its number becomes the file name, and the entry that names
  // case7.agr has to stay at index 7 so that it refers to itself. Even that ends in an error
  // instead of endless loading. A delay may have blanks before it but not after it. A missing
  // delay or a negative one is a range error, and the remaining cases are an empty animation,
  // frames of unequal size, and frames that are not still pictures.
  const TCase cases[] = {
      {"\r\n\r\n", "EInvalidGraphic: Анимация не имеет кадров"},
      {":active:\\a.png", "ERangeError: Range check error"},
      {":active:\\a.png,10 ", "EConvertError: '10 ' is not a valid integer value"},
      {":active:\\a.png, 1x", "EConvertError: ' 1x' is not a valid integer value"},
      {":active:\\a.png,-5", "ERangeError: Range check error"},
      {":active:\\a.png,10\r\n:active:\\wider.png,10", "EInvalidGraphic: Изображения в анимации должны быть одинакового размера"},
      {":active:\\anim.gif,10", "EInvalidGraphic: Анимированные текстуры поддерживают только статические кадры"},
      {":active:\\case7.agr,10", "EInvalidGraphic: Анимированные текстуры поддерживают только статические кадры"},
      {":active:\\missing.png,10", "EInvalidGraphic: Анимированные текстуры поддерживают только статические кадры"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) Lay("case" + std::to_string(i) + ".agr", cases[i].Text);
  Mount();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Text);
    const std::string name = ":active:\\case" + std::to_string(i) + ".agr";
    // The error ends with the name of the animation, also where a frame is the cause, because that
    // is the file to correct.
    EXPECT_EQ(ErrorOf([&] { GetTextureData(name); }), std::string(cases[i].Error) + " File: " + name);
  }
  // The missing frame is shown once by its own lookup, in addition to the error raised for the
  // animation; the other cases show nothing.
  EXPECT_THAT(FErrors, ElementsAre("Файл :active:\\missing.png не найден!"));
}

// Adds an "interface.ini" that maps identifiers to picture files by section, with borders under
// [MultiTexture]. Two files are deliberately damaged, bad.png as a picture and zone_border.png as
// a border, so the tests can tell the two failures apart. Everything is laid before the mount.
class InterfacePicturesTest : public TextureCacheTest {
protected:
  void SetUp() override {
    TextureCacheTest::SetUp();
    Lay("interface.ini",
        "[Graphics-BTN-Active]\r\nOk=buttons\\ok_on.png\r\n[Graphics-BTN-Standart]\r\nOk=buttons\\ok.png\r\n"
        "[MultiTexture]\r\nFaceBorder=face_border.png\r\nZoneBorder=zone_border.png\r\n");
    Lay("buttons/ok_on.png", Png(4, 2, 0));
    Lay("buttons/ok.png", Png(2, 2, 0));
    Lay("face.png", Png(8, 8, 0));
    Lay("face_border.png", Png(8, 8, 0));
    Lay("bad.png", "not a picture");
    Lay("zone.png", Png(16, 8, 0));
    Lay("zone_border.png", "not a picture either");
    Mount();
  }
};

// The flag picks the section, and the widths 4 and 2 tell which file was loaded. An identifier or
// section that is not in the file gives an empty reference without an error, so callers must check
// for it.
TEST_F(InterfacePicturesTest, ButtonPicturesComeFromTheirSectionOrAreNone) {
  TRef<TFloatBilboard> active = GetImgForBTNEngine(true, "Ok");
  TRef<TFloatBilboard> standard = GetImgForBTNEngine(false, "Ok");
  ASSERT_TRUE(active && standard);
  EXPECT_EQ(active->GetWidth(), 4);
  EXPECT_EQ(standard->GetWidth(), 2);
  EXPECT_FALSE(GetImgForBTNEngine(true, "Cancel"));
  EXPECT_FALSE(GetInterfaceImage("NoSection", "Ok"));
  EXPECT_THAT(FErrors, IsEmpty());
}

TEST_F(InterfacePicturesTest, APortraitGetsItsBorderOrIsShownPlainWhenTheBorderIsMissing) {
  TRef<TFloatBilboard> framed = GetPortraitWithBorder("face.png", {toTiled, toGray});
  // With its border a portrait becomes a multi-texture; without one it is a plain picture object,
  // as the second half shows.
  ASSERT_NE(dynamic_cast<TMultyTexture*>(framed.Get()), nullptr);
  EXPECT_EQ(framed->GetWidth(), 8);
  EXPECT_THAT(FErrors, IsEmpty());

  TRef<TFloatBilboard> plain = GetImageWithBorder("face.png", "NoBorder", {toTiled, toGray});
  auto* picture = dynamic_cast<TBilboardObject*>(plain.Get());
  ASSERT_NE(picture, nullptr);
  // Grey was requested as well, but the plain picture keeps only the tiling option.
  EXPECT_EQ(picture->TexturingOptions(), TTexturingOptions{toTiled}) << "only tiling applies";
  // The message means "Could not load the border NoBorder"; the user sees it although the picture
  // itself is shown.
  EXPECT_THAT(FErrors, ElementsAre("Не удалось загрузить рамку NoBorder"));
}

TEST_F(InterfacePicturesTest, APictureWithABorderIsNoneWhenThePictureFails) {
  // An empty name gives nothing and reports nothing.
  EXPECT_FALSE(GetPortraitWithBorder(""));
  EXPECT_FALSE(GetPortraitWithBorder("bad.png"));
  EXPECT_THAT(FErrors, IsEmpty()) << "a damaged picture is not reported";
  // The file manager reports a missing file itself, so unlike the damaged picture this one reaches
  // the user.
  EXPECT_FALSE(GetPortraitWithBorder("missing.png"));
  EXPECT_THAT(FErrors, ElementsAre("Файл :active:\\missing.png не найден!"));
}

TEST_F(InterfacePicturesTest, AZonePictureWhoseBorderFailsIsLoggedWithItsStackAndShown) {
  struct TLine {
    std::string Class, Function, Message;
  };
  std::vector<TLine> log;
  const TOGLLogFunctionObj previous = SetLogFunction(
      [&](const std::string& C, const std::string& F, const std::string& M) { log.push_back({C, F, M}); });
  // The zone picture is good and only its border is damaged, yet the result is empty; a portrait
  // whose border is not listed is still shown plain.
  EXPECT_FALSE(GetZoneWithBorder("zone.png"));
  // Put back before the first ASSERT, which may leave the test early; the lambda writes to a local
  // vector and must not stay installed after it.
  SetLogFunction(previous);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Class, "EInvalidGraphic");
  EXPECT_EQ(log[0].Function, "GetZoneWithBorder");
  // The log entry names the border file that failed, while the message shown to the user names the
  // zone picture that was asked for.
  EXPECT_THAT(log[0].Message, HasSubstr(" File: :active:\\zone_border.png.\r\nStack:\r\n"));
  EXPECT_THAT(FErrors, ElementsAre("Неудалось загрузить изображение зоны: zone.png"));

  Write("mod/zone_border.png", Png(16, 8, 0));
  // Once a layer provides a good border, the same request succeeds: the earlier failure was not
  // remembered.
  Manager().ConnectDirectoryAs("mod", ":active:\\");
  TRef<TFloatBilboard> zone = GetZoneWithBorder("zone.png");
  ASSERT_NE(dynamic_cast<TMultyTexture*>(zone.Get()), nullptr);
  EXPECT_EQ(zone->GetWidth(), 16);
}

}  // namespace
