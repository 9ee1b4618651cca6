#pragma once
// Three pages opened from the main menu: the credits, the makers' other project, and how
// players can support the project. Main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "UnitsWindow/ScreenFrame.h"

class TCGButton;
class TCGImage;
class TCGLabel;

// Opens the web page AAddress in the desktop's browser. EOSError when nothing opens it: on a
// machine without a program to open web pages the text says so ("[Window_ErrorMsg].NoWebOpener");
// otherwise the address and the system's reason.
void OpenWebPage(const std::string& AAddress);

// The base of the three pages: a background, a title and the back button (Esc does the same).
class TProjectPage : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  void DesignLayout();

  void BTN_BackClick(TObject* Sender);

  TCGLabel* L_Form = nullptr;
  TCGButton* BTN_Back = nullptr;

  static constexpr std::int32_t kWidth = 1000;
  static constexpr std::int32_t kHeight = 620;

protected:
  // The background named by AKey and the back button's pictures and caption.
  void InicializationPage(const char* AKey);

private:
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

class TForm_Credits : public TProjectPage {
public:
  using inherited = TProjectPage;
  using TProjectPage::TProjectPage;
  ~TForm_Credits() override;
  void DesignLayout();

  void Inicialization();

  std::array<TCGLabel*, 16> L_Texts{};  // a role and who did it, by pairs
};

class TForm_OtherProjects : public TProjectPage {
public:
  using inherited = TProjectPage;
  using TProjectPage::TProjectPage;
  ~TForm_OtherProjects() override;
  void DesignLayout();

  void Inicialization();

  TCGImage* Img_OtherProject = nullptr;
  TCGLabel* L_OtherProject = nullptr;

  static constexpr const char* kOtherProjectUrl = "https://www.tessvar.example/other-project";

private:
  void Img_OtherProjectClick(TObject* Sender);
};

class TForm_HelpProject : public TProjectPage {
public:
  using inherited = TProjectPage;
  using TProjectPage::TProjectPage;
  ~TForm_HelpProject() override;
  void DesignLayout();

  void Inicialization();

  TCGLabel* L_Intro = nullptr;
  std::array<TCGLabel*, 5> L_Ways{};
  std::array<TCGImage*, 5> Img_Videos{};
  std::array<TCGLabel*, 5> L_Videos{};

private:
  void Img_VideoClick(TObject* Sender);
};

extern TForm_Credits* Form_Credits;
extern TForm_OtherProjects* Form_OtherProjects;
extern TForm_HelpProject* Form_HelpProject;

TForm_Credits* CreateCredits(TComponent* AOwner);
TForm_OtherProjects* CreateOtherProjects(TComponent* AOwner);
TForm_HelpProject* CreateHelpProject(TComponent* AOwner);
