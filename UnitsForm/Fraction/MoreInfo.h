#pragma once
// The fraction statistics screen: the active fraction's units and recruits by rank, its daily
// commands and food, its bonuses and costs; the hub to the advisor, ideology, rules and
// scenario information screens. Main thread only.

#include <array>
#include <cstdint>

#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TFractionData;

// The figures of the statistics screen for one fraction. Arithmetic raises on overflow.
struct TFractionStatistics {
  // How many statistics lines there are and the key of each (their labels are L_Stat_1 to
  // L_Stat_9 and L_Stat_20 to L_Stat_27 in this order).
  static constexpr std::size_t kStatCount = 17;

  std::array<std::int32_t, 4> Units{};     // by rank, novice to master
  std::array<std::int32_t, 4> Recruits{};  // expected per day, by rank
  std::int32_t Comands = 0;                // command points a day
  std::int32_t Food = 0;                   // food used a day
  std::array<std::int32_t, kStatCount> Stats{};
};
TFractionStatistics FractionStatistics(const TFractionData& AFraction);
// The language key of statistics line AIndex (0 to kStatCount - 1).
const char* FractionStatisticKey(std::size_t AIndex);

class TForm_MoreInfo : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_MoreInfo() override;
  void DesignLayout();

  // Static then dynamic set-up; also the refresh after the advisor, ideology or rules changed.
  void Inicialization();
  void InicializationStatic();
  void InicializationDynamic();

  void BTN_AdvisorClick(TObject* Sender);
  void BTN_IdeologyClick(TObject* Sender);
  void BTN_RulesClick(TObject* Sender);
  void BTN_TargetClick(TObject* Sender);

  std::array<TCGLabel*, 4> L_Count_Units{};     // L_Count_Unit1..4
  std::array<TCGLabel*, 4> L_Count_Recruits{};  // L_Count_Recruits1..4
  TCGLabel* L_Count_Comands = nullptr;
  TCGLabel* L_Count_Food = nullptr;
  TCGImage* Resource_Commands = nullptr;
  TCGImage* Resource_Food = nullptr;
  std::array<TCGImage*, 4> Img_MiniLogo_Units{};   // Img_MiniLogo_Unit1..4
  std::array<TCGImage*, 4> Img2_MiniLogo_Units{};  // Img2_MiniLogo_Unit1..4
  std::array<TCGLabel*, 4> L_Texts{};              // L_Text1..4
  std::array<TCGLabel*, TFractionStatistics::kStatCount> L_Stats{};  // in the order of the keys
  TCGLabel* L_Hint = nullptr;
  TCGButton* BTN_Advisor = nullptr;
  TCGButton* BTN_Ideology = nullptr;
  TCGButton* BTN_Rules = nullptr;
  TCGButton* BTN_Target = nullptr;
};

extern TForm_MoreInfo* Form_MoreInfo;

TForm_MoreInfo* CreateMoreInfo(TComponent* AOwner);
