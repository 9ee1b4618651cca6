/*
 * Builds three fixed-size information pages on a common base and opens web addresses for the
 * clickable pictures on two of them. TProjectPage supplies the title, the back button and the Esc
 * key; each page adds its own widgets in its DesignLayout and fills them in Inicialization. Both
 * the base layout and the page's own must have run before Inicialization, which uses their
 * pointers unchecked. A click on a picture ends in OpenWebPage, which reports failure by throwing
 * EOSError.
 */
#include "UnitsForm/ProjectPages.h"

#include <cerrno>
#include <string>

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "core/Format.h"
#include "core/SysUtils.h"
#include "services/OSUtils.h"

void OpenWebPage(const std::string& AAddress) {
  // The result is an errno value, with 0 for success. ENOENT gets a text of its own; other errors
  // fall through to the general message.
  const int error = ShellExecuteSilence("open", AAddress);
  // The opener is a program of the desktop; the address is not what was missing.
  if (error == ENOENT) throw EOSError(FormatDataText(GetTextFromFile("[Window_ErrorMsg].NoWebOpener"), AAddress));
  // Gives the address, a colon and the system's text for the error number.
  if (error != 0) throw EOSError(AAddress + ": " + SysErrorMessage(error));
}

// Each pointer is passed to CreateScreen by its factory and cleared by the destructor of its page.
TForm_Credits* Form_Credits = nullptr;
TForm_OtherProjects* Form_OtherProjects = nullptr;
TForm_HelpProject* Form_HelpProject = nullptr;

namespace {

constexpr std::int32_t kWidth = TProjectPage::kWidth;
constexpr TColor kRoleColour = 0xB0D8F0;
constexpr std::int32_t kMargin = 60;

// Styles the label and returns the same pointer, so that creating, styling and storing fit in one
// expression. Auto-sizing goes off before the bounds are set, so the box given here stays the area
// for alignment and wrapping.
TCGLabel* TextLabel(TCGLabel* ALabel, TCGFontGenerator* AFont, const TRect& ABounds, TAlignment AAlignment,
                    TColor AColour, bool AWordWrap) {
  ALabel->SetAutoSize(false);
  ALabel->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  ALabel->SetFontGenerator(AFont);
  ALabel->SetAlignment(AAlignment);
  ALabel->SetColor(AColour);
  ALabel->SetWordWrap(AWordWrap);
  return ALabel;
}

// The video authors: picture under ":active:\" and playlist; the captions are the texts of
// "[Form_HelpProject].Video1" to "Video5".
struct TVideoAuthor {
  const char* Picture;
  const char* Playlist;
};
// The index in this table ties everything together: it is the tag of the picture, and index + 1 is
// the number of the caption text. Keep as many entries as Img_Videos has, because Inicialization
// reads the table without a range check.
constexpr TVideoAuthor kAuthors[5] = {
    {"gfx\\Videos\\author1.png", "https://video.tessvar.example/playlist/1"},
    {"gfx\\Videos\\author2.png", "https://video.tessvar.example/playlist/2"},
    {"gfx\\Videos\\author3.png", "https://video.tessvar.example/playlist/3"},
    {"gfx\\Videos\\author4.png", "https://video.tessvar.example/playlist/4"},
    {"gfx\\Videos\\author5.png", "https://video.tessvar.example/playlist/5"},
};

}  // namespace

// ---- the common page ----

void TProjectPage::DesignLayout() {
  SetBounds(0, 0, kWidth, kHeight);
  L_Form = TextLabel(Design<TCGLabel>("L_Form", this), DesignReference<TCGFontGenerator>("fMain.fgCGBoldBig"),
                     Bounds(0, 28, kWidth, 52), taCenter, clWhite, false);
  BTN_Back = Design<TCGButton>("BTN_Back", this);
  // Centred near the lower edge: left is (1000 - 200) / 2 = 400 and top is 620 - 80 = 540. Page
  // content has to end above 540.
  BTN_Back->SetBounds((kWidth - 200) / 2, kHeight - 80, 200, 50);
  StyleButton(*BTN_Back, DesignReference<TCGFontGenerator>("fMain.fgBtns"));
  BTN_Back->OnClick = Handler(&TProjectPage::BTN_BackClick);
  OnKeyUp = Handler(&TProjectPage::CGFrameKeyUp);
}

// The part of the initialisation common to the pages; each page's Inicialization calls it first
// with the name of its background.
void TProjectPage::InicializationPage(const char* AKey) {
  SetBackground(GetInterfaceImage("Graphics", AKey).Get());
  StandardButtonPictures(*BTN_Back);
  BTN_Back->SetCaption(GetTextFromFile("[Buttons].BTN_Back.Text"));
}

void TProjectPage::BTN_BackClick(TObject*) {
  PlayClickSound();
  Close();
}

void TProjectPage::CGFrameKeyUp(TObject*, std::uint16_t& Key, TShiftState) {
  // Esc takes the same path as the button, click sound included, but only while the page takes
  // keys.
  if (Key == VK_ESCAPE && TakesKeys()) BTN_BackClick(this);
}

// ---- credits ----

TForm_Credits::~TForm_Credits() {
  // The comparison keeps a newer page's pointer intact if an older page is destroyed later.
  if (Form_Credits == this) Form_Credits = nullptr;
}

void TForm_Credits::DesignLayout() {
  TCGFontGenerator* font = DesignReference<TCGFontGenerator>("fMain.fg14");
  // Sixteen labels form eight rows of two. An even index is a role on the left, an odd one the
  // name beside it: i = 5 gives row 2, right column, top 110 + 2 * 50 = 210.
  for (std::size_t i = 0; i < L_Texts.size(); ++i) {
    const std::int32_t row = static_cast<std::int32_t>(i / 2);
    const bool role = i % 2 == 0;
    // Roles span 60 to 480 and align right, names span 520 to 940 and align left, so each pair
    // meets across a 40-wide gap in the middle. The last row ends at 500, above the back button.
    const TRect bounds = role ? Bounds(kMargin, 110 + row * 50, kWidth / 2 - kMargin - 20, 40)
                              : Bounds(kWidth / 2 + 20, 110 + row * 50, kWidth / 2 - kMargin - 20, 40);
    L_Texts[i] = TextLabel(Design<TCGLabel>("L_Text" + std::to_string(i + 1), this), font, bounds,
                           role ? taRightJustify : taLeftJustify, role ? kRoleColour : clWhite, false);
  }
}

void TForm_Credits::Inicialization() {
  InicializationPage("Credits-Fon");
  L_Form->SetCaption(GetTextFromFile("[Form_Credits].TitleText"));
  // Texts count from 1, so odd numbers are roles and even numbers are names.
  for (std::size_t i = 0; i < L_Texts.size(); ++i)
    L_Texts[i]->SetCaption(GetTextFromFile("[Form_Credits].Text" + std::to_string(i + 1)));
}

// ---- the other project ----

TForm_OtherProjects::~TForm_OtherProjects() {
  if (Form_OtherProjects == this) Form_OtherProjects = nullptr;
}

void TForm_OtherProjects::DesignLayout() {
  Img_OtherProject = Design<TCGImage>("Img_OtherProject", this);
  Img_OtherProject->SetBounds(kMargin, 110, 400, 400);
  // Together with the next line, fits the picture into the 400 by 400 box with its proportions
  // kept.
  Img_OtherProject->SetStretch(true);
  Img_OtherProject->SetProportional(true);
  Img_OtherProject->SetCursor(crHandPoint);
  Img_OtherProject->OnClick = Handler(&TForm_OtherProjects::Img_OtherProjectClick);
  // Starts at 500, 40 to the right of the picture, and is 440 wide, which leaves the same margin
  // of 60 at the right edge.
  L_OtherProject = TextLabel(Design<TCGLabel>("L_OtherProject", this), DesignReference<TCGFontGenerator>("fMain.fg14"),
                             Bounds(kMargin + 440, 110, kWidth - 2 * kMargin - 440, 400), taLeftJustify, clWhite, true);
}

void TForm_OtherProjects::Inicialization() {
  InicializationPage("OtherProjects-Fon");
  Img_OtherProject->SetPicture(GetTexture("gfx\\OtherProject.png", {}, ":active:\\").Get());
  L_Form->SetCaption(GetTextFromFile("[Form_OtherProjects].TitleText"));
  L_OtherProject->SetCaption(GetTextFromFile("[Form_OtherProjects].ProjectText"));
}

// An EOSError from OpenWebPage is not caught here and leaves the handler.
void TForm_OtherProjects::Img_OtherProjectClick(TObject*) { OpenWebPage(kOtherProjectUrl); }

// ---- how to help ----

TForm_HelpProject::~TForm_HelpProject() {
  if (Form_HelpProject == this) Form_HelpProject = nullptr;
}

void TForm_HelpProject::DesignLayout() {
  L_Intro = TextLabel(Design<TCGLabel>("L_Intro", this), DesignReference<TCGFontGenerator>("fMain.fg14"),
                      Bounds(kMargin, 92, kWidth - 2 * kMargin, 48), taCenter, kRoleColour, true);
  TCGFontGenerator* font = DesignReference<TCGFontGenerator>("fMain.fgMin");
  // Five lines of 48 each from 150 down; the last ends at 386, clear of the pictures at 410.
  for (std::size_t i = 0; i < L_Ways.size(); ++i) {
    L_Ways[i] = TextLabel(Design<TCGLabel>("L_Way" + std::to_string(i + 1), this), font,
                          Bounds(kMargin + 40, 150 + static_cast<std::int32_t>(i) * 48, kWidth - 2 * kMargin - 40, 44),
                          taLeftJustify, clWhite, true);
  }
  TCGFontGenerator* captions = DesignReference<TCGFontGenerator>("fMain.fg10");
  // Five equal columns between the margins: (1000 - 120) / 5 = 176.
  constexpr std::int32_t pitch = (kWidth - 2 * kMargin) / 5;
  for (std::size_t i = 0; i < Img_Videos.size(); ++i) {
    const std::int32_t left = kMargin + static_cast<std::int32_t>(i) * pitch;
    Img_Videos[i] = Design<TCGImage>("Img_Video" + std::to_string(i + 1), this);
    // Centres the picture in its column: (176 - 128) / 2 = 24, so the third one starts at 60 + 2 *
    // 176 + 24 = 436.
    Img_Videos[i]->SetBounds(left + (pitch - 128) / 2, 410, 128, 72);
    Img_Videos[i]->SetStretch(true);
    Img_Videos[i]->SetCursor(crHandPoint);
    // Img_VideoClick reads this back as the index into kAuthors.
    Img_Videos[i]->SetTag(static_cast<std::intptr_t>(i));
    Img_Videos[i]->OnClick = Handler(&TForm_HelpProject::Img_VideoClick);
    // A caption wider than its picture's column takes a second line.
    L_Videos[i] = TextLabel(Design<TCGLabel>("L_Video" + std::to_string(i + 1), this), captions,
                            Bounds(left, 488, pitch, 40), taCenter, kRoleColour, true);
  }
}

void TForm_HelpProject::Inicialization() {
  InicializationPage("HelpProject-Fon");
  L_Form->SetCaption(GetTextFromFile("[Form_HelpProject].TitleText"));
  L_Intro->SetCaption(GetTextFromFile("[Form_HelpProject].IntroText"));
  for (std::size_t i = 0; i < L_Ways.size(); ++i)
    L_Ways[i]->SetCaption(GetTextFromFile("[Form_HelpProject].Way" + std::to_string(i + 1)));
  for (std::size_t i = 0; i < Img_Videos.size(); ++i) {
    Img_Videos[i]->SetPicture(GetTexture(kAuthors[i].Picture, {}, ":active:\\").Get());
    L_Videos[i]->SetCaption(GetTextFromFile("[Form_HelpProject].Video" + std::to_string(i + 1)));
  }
}

void TForm_HelpProject::Img_VideoClick(TObject* Sender) {
  const auto* image = static_cast<TCGImage*>(Sender);
  // A negative tag turns into a huge unsigned number, so the single comparison below rejects it as
  // well as an index past the end; such a click does nothing.
  const auto index = static_cast<std::size_t>(image->Tag());
  if (index < std::size(kAuthors)) OpenWebPage(kAuthors[index].Playlist);
}

// ---- factories ----

TForm_Credits* CreateCredits(TComponent* AOwner) { return CreateScreen(AOwner, Form_Credits, "Form_Credits"); }

TForm_OtherProjects* CreateOtherProjects(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_OtherProjects, "Form_OtherProjects");
}

TForm_HelpProject* CreateHelpProject(TComponent* AOwner) {
  return CreateScreen(AOwner, Form_HelpProject, "Form_HelpProject");
}
