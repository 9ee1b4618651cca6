#pragma once
// The advisor screen: the advisors the active fraction may appoint, one at a time, and the
// appointment for command points. Main thread only.

#include <cstdint>
#include <vector>

#include "UnitsForm/Fraction/ChoiceScreen.h"

class TAdvisorInfo;
class TFractionData;

class TForm_Advisor : public TChoiceScreen {
public:
  using inherited = TChoiceScreen;
  using TChoiceScreen::TChoiceScreen;
  ~TForm_Advisor() override;
  void DesignLayout();

  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();
  // Shows the candidate at FaceAdvisor (moved into the list first).
  void ChangeFotoAdvisor();
  // Appoints the candidate shown; a refusal is shown and the screen stays.
  void BTN_AppointClick(TObject* Sender);

  std::int32_t CandidateCount() const override { return static_cast<std::int32_t>(ListAdvisors.size()); }
  std::int32_t FaceAdvisor() const { return FPosition; }

  TCGImage* Face_Advisor = nullptr;
  TCGLabel* L_NameAdvisor = nullptr;
  TCGLabel* L_Cost_Advisor = nullptr;
  TCGButton* BTN_Appoint = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGLabel* L_Text3 = nullptr;

  std::vector<const TAdvisorInfo*> ListAdvisors;

protected:
  void ShowAt(std::int32_t APosition) override;
  void ShowNone() override;
};

// The advisors of AFraction that this game makes available, in the scenario's order. When
// the walk meets the fraction's current advisor (available or not), APosition becomes the
// place of the last advisor taken so far; otherwise it keeps its value.
std::vector<const TAdvisorInfo*> AdvisorCandidates(const TFractionData& AFraction, std::int32_t& APosition);

extern TForm_Advisor* Form_Advisor;

TForm_Advisor* CreateAdvisor(TComponent* AOwner);
