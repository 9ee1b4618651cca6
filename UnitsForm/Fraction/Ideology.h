#pragma once
// The ideology screen: the active fraction's ideology first, then the others it holds a
// share of, the largest share first, each with the price of changing to it. Main thread only.

#include <cstdint>
#include <vector>

#include "UnitsForm/Fraction/ChoiceScreen.h"

class TFractionData;
class TIdeologyInfo;

class TForm_Ideology : public TChoiceScreen {
public:
  using inherited = TChoiceScreen;
  using TChoiceScreen::TChoiceScreen;
  ~TForm_Ideology() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  // The candidates; the fraction's own ideology shown. A fraction without a share entry for
  // one of the scenario's ideologies raises EGameDataException and nothing is filled.
  void InicializationDynamic();
  void ChangeLogoIdeology();
  // Changes to the ideology shown; a refusal is shown and the screen stays.
  void BTN_AcceptClick(TObject* Sender);

  std::int32_t CandidateCount() const override { return static_cast<std::int32_t>(ListIdeologies.size()); }
  std::int32_t LogoIdeologyIndex() const { return FPosition; }

  TCGImage* Logo_Ideology = nullptr;
  TCGLabel* L_NameIdeology = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Percent = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGLabel* L_Cost_Ideology = nullptr;
  TCGButton* BTN_Accept = nullptr;
  TCGLabel* L_Text4 = nullptr;
  TCGLabel* L_Text5 = nullptr;

  std::vector<const TIdeologyInfo*> ListIdeologies;

protected:
  void ShowAt(std::int32_t APosition) override;
  void ShowNone() override;
};

// AFraction's ideology first, then, by share from the largest, every other ideology of the
// scenario it holds a share above 0 of (equal shares in the scenario's order).
std::vector<const TIdeologyInfo*> IdeologyCandidates(const TFractionData& AFraction);

extern TForm_Ideology* Form_Ideology;

TForm_Ideology* CreateIdeology(TComponent* AOwner);
