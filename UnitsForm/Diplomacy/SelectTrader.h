#pragma once
// The trader-selection screen: the portraits of the traders offered today, those that deal with
// the active fraction marked; a click contacts the trader (command points, a chance), and a
// successful contact opens the market. Main thread only.

#include <cstdint>
#include <string>

#include "UnitsForm/Fraction/FractionScreen.h"
#include "UnitsGameLogic/UserActionEvents.h"

class TCGImage;
class TCGScrollBox;

// The contact as the selection screen shows its result.
class TConnectWithTrader : public TConnectWithTraderBase {
  TV_EVENT_CLASS(TConnectWithTrader, TConnectWithTraderBase)

public:
  // After the contact was applied: the market when it succeeded, else why not.
  void ProcessResult();
};

class TForm_SelectTrader : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  explicit TForm_SelectTrader(TComponent* AOwner);
  ~TForm_SelectTrader() override;
  void DesignLayout();
  void ChangeScale(std::int32_t M, std::int32_t D) override;

  // The traders for a contact from zone AZone (1-based), shown modally.
  void Show(std::int32_t AZone);
  void InicializationStatic();
  void InicializationDynamic();
  // Contacts ATrader (a section of the trader file, "YourGroup" or "OtherGroup") from zone AZone.
  void SelectedTrader(const std::string& ATrader, std::int32_t AZone);

  void FaceMouseEnter(TObject* Sender);
  void FaceMouseLeave(TObject* Sender);
  void FaceClick(TObject* Sender);

  std::int32_t FZone = 0;
  std::int32_t FPortraitSize = 200;
  std::int32_t FCheckBoxSize = 25;

  TCGScrollBox* cgsbTop = nullptr;
  TCGScrollBox* cgsbBottom = nullptr;
  TCGLabel* L_Text = nullptr;
  TCGLabel* L_TraderName = nullptr;
  TCGLabel* L_Need = nullptr;
  TCGImage* Resources_Comands = nullptr;
  TCGLabel* L_Comands = nullptr;

private:
  // The trader of the list position in the sender's tag; empty when out of range.
  std::string TraderOf(TObject* Sender) const;
  void AddPortrait(TCGScrollBox& ABox, std::int32_t AIndex, const std::string& ATrader, std::int32_t X,
                   std::int32_t Y, const std::string& ACheckMark);
};

// The display name of a trader ("[Traders.<trader>].Name").
std::string TraderDisplayName(const std::string& ATrader);

extern TForm_SelectTrader* Form_SelectTrader;

TForm_SelectTrader* CreateSelectTrader(TComponent* AOwner);

// The module "fSelectTrader": installs TConnectWithTrader in place of its base.
void SelectTraderInitialize();
