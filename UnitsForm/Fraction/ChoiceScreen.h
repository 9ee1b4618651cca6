#pragma once
// The common frame of the advisor and ideology screens: one candidate at a time with its
// picture, name, description and price in commands, arrows to the previous and the next
// candidate, a confirm button, two side panels and a hint line. Main thread only.

#include <cstdint>
#include <string>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;

class TChoiceScreen : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  void DesignLayout();

  // Play the click and show the previous or the next candidate.
  void BTN_Left_FotoClick(TObject* Sender);
  void BTN_Right_FotoClick(TObject* Sender);

  // The number of candidates and the one shown (kept within them by ShowCandidate).
  virtual std::int32_t CandidateCount() const = 0;
  std::int32_t Position() const { return FPosition; }

  TCGLabel* L_Text1 = nullptr;
  TCGButton* BTN_Left_Foto = nullptr;
  TCGButton* BTN_Right_Foto = nullptr;
  TCGImage* Resource_Commands = nullptr;
  TCGLabel* L_Hint2 = nullptr;
  TCGLabel* L_Hint = nullptr;

protected:
  // The screen's own controls under their names: the candidate's picture, its name, its price,
  // the confirm button and the two side panels.
  struct TChoiceControls {
    TCGImage* Picture;
    TCGLabel* Name;
    TCGLabel* Cost;
    TCGButton* Confirm;
    TCGLabel* LeftPanel;
    TCGLabel* RightPanel;
  };
  TChoiceControls DesignChoice(const char* APicture, const char* AName, const char* ACost, const char* AConfirm,
                               const char* ALeftPanel, const char* ARightPanel);
  // Background, arrows and confirm button pictures, confirm caption and the commands picture.
  void InicializationChoice(const char* ABackgroundKey, TCGButton& AConfirm, const std::string& AConfirmKey);
  // Moves the position into the candidates (none: nothing is shown) and shows that one:
  // the arrows where there is an earlier or a later one, then ShowAt.
  void ShowCandidate(std::int32_t APosition);
  // Fills the controls for the candidate at APosition (within the candidates).
  virtual void ShowAt(std::int32_t APosition) = 0;
  // Nothing to show: the screen's controls emptied.
  virtual void ShowNone() = 0;

  std::int32_t FPosition = 0;
};
