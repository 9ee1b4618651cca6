#pragma once
// The diplomacy screen: the relation between the active player's fraction and another, both
// fractions' enemies and allies, and the actions the status allows (neutrality, alliance, war,
// breaking an alliance, sending and asking for money). Filled differently, it is the window in
// which the diplomacy events show themselves, with Accept and Reject for an offer or a money
// request that reaches its addressee. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/ScenarioTypes.h"
#include "UnitsForm/Fraction/FractionScreen.h"

class TCGImage;
class TCGPanel;
class TCGStackPanel;
class TDiplomacyDowngrade;
class TDiplomacyOffer;
class TDiplomacyReply;
class TDiplomacyReplyMoney;
class TDiplomacyRequestMoney;
class TGameHistoryLog;

// The language key of the status text of AStatus ("[Form_Diplomacy].FT_1" ...).
std::string DiplomacyStatusKey(TDiplomacyStatus AStatus);
// Which of the status buttons the status from the active player to the other allows.
struct TDiplomacyStatusButtons {
  bool War = false;
  bool Neutral = false;
  bool Alliance = false;
  bool BreakAlliance = false;
  bool operator==(const TDiplomacyStatusButtons&) const = default;
};
TDiplomacyStatusButtons DiplomacyStatusButtons(TDiplomacyStatus AStatus);
// What ACreator sent AOther in its present turn that waits for AOther's answer.
struct TDiplomacySent {
  bool Offer = false;                 // an offer (one a turn)
  std::vector<std::int32_t> Requests;  // the amounts of money asked for, the latest first
};
// The history searched backwards from its end to the first event of ADay, stopping at
// ACreator's start of the turn.
TDiplomacySent DiplomacySentThisTurn(TGameHistoryLog& AHistory, std::int32_t ADay, const TFractionData* ACreator,
                                     const TFractionData* AOther);
// The entries of AStatuses the active player may see: all of them for the own array
// (AUnrestricted), otherwise only the entry on AActiveFraction under fog of war.
std::vector<TFractionDiplomacyStatus> VisibleDiplomacyStatuses(const std::vector<TFractionDiplomacyStatus>& AStatuses,
                                                              bool AUnrestricted, bool AFogOfWar,
                                                              std::int32_t AActiveFraction);

class TForm_Diplomacy : public TFractionScreen {
public:
  using inherited = TFractionScreen;
  using TFractionScreen::TFractionScreen;
  ~TForm_Diplomacy() override;
  void DesignLayout();

  // The status icons, one per fraction of the game, in every list: once per game.
  void InicializeFractions();
  void Inicialization();
  void InicializationStatic();
  // The action mode for the active player and AOtherFraction.
  void InicializationDynamicDependenceObj(const TFractionData* AOtherFraction);
  void InicializationDynamicDoOffer(TDiplomacyOffer& AEvent);
  void InicializationDynamicDoRequestMoney(TDiplomacyRequestMoney& AEvent);
  void InicializationDynamicDoReply(TDiplomacyReply& AEvent);
  void InicializationDynamicDoReplyMoney(TDiplomacyReplyMoney& AEvent);
  void InicializationDynamicDoDiplomacyDowngrade(TDiplomacyDowngrade& AEvent);
  // Shows the screen for an event and stops the voice once it closed.
  void ShowEventModal(const std::string& AVoice);

  void BTN_Send_NeutralClick(TObject* Sender);
  void BTN_Send_AllianceClick(TObject* Sender);
  void BTN_Send_WarClick(TObject* Sender);
  void BTN_Break_AlliaceClick(TObject* Sender);
  void BTN_Send_MoneyClick(TObject* Sender);
  void BTN_Request_MoneyClick(TObject* Sender);
  void BTN_AcceptClick(TObject* Sender);
  void BTN_RejectClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender) override;

  TDiplomacyOffer* FOffer = nullptr;                // owned by the history
  TDiplomacyRequestMoney* FRequestMoney = nullptr;  // owned by the history

  TCGLabel* L_Text1 = nullptr;
  TCGLabel* L_Status = nullptr;
  TCGLabel* L_Group_Your = nullptr;
  TCGImage* Img_Face_Leader_Your = nullptr;
  TCGImage* Img_Logo_Group_Your = nullptr;
  TCGLabel* L_Group_Other = nullptr;
  TCGImage* Img_Face_Leader_Other = nullptr;
  TCGImage* Img_Logo_Group_Other = nullptr;
  TCGLabel* L_Your_Enemy = nullptr;
  TCGLabel* L_Your_Alliance = nullptr;
  TCGLabel* L_Other_Enemy = nullptr;
  TCGLabel* L_Other_Alliance = nullptr;
  TCGStackPanel* spYourEnemy = nullptr;
  TCGStackPanel* spYourAlliance = nullptr;
  TCGStackPanel* spOtherEnemy = nullptr;
  TCGStackPanel* spOtherAlliance = nullptr;
  TCGLabel* L_Hint = nullptr;
  TCGPanel* cgpOffer = nullptr;
  TCGLabel* L_Text2 = nullptr;
  TCGImage* Resources_Comands = nullptr;
  TCGLabel* L_Count = nullptr;
  TCGLabel* L_Text3 = nullptr;
  TCGButton* BTN_Send_War = nullptr;
  TCGButton* BTN_Send_Neutral = nullptr;
  TCGButton* BTN_Send_Alliance = nullptr;
  TCGButton* BTN_Break_Alliace = nullptr;
  TCGButton* BTN_Send_Money = nullptr;
  TCGButton* BTN_Request_Money = nullptr;
  TCGPanel* cgpMessage = nullptr;
  TCGLabel* L_Text4 = nullptr;
  TCGLabel* L_Message = nullptr;
  TCGButton* BTN_Reject = nullptr;
  TCGButton* BTN_Accept = nullptr;

private:
  enum class TSide : std::uint8_t { sdYour, sdOther };
  void FillSide(TSide ASide, const TFractionData& AFraction);
  void LoadStatuses(const std::vector<TFractionDiplomacyStatus>& AStatuses, bool AUnrestricted, TSide ASide);
  void ChangeInterfaceForDiplomacyForm(const TFractionData& AOther, TDiplomacyStatus AStatus);
  // The actions for the status with AOther as it stands, after an action the history holds.
  void ShowActionsNow(const TFractionData& AOther);
  // Offers AOffered to the other fraction.
  void Offer(TDiplomacyStatus AOffered);
  // Declares war (AResult dsWar) or breaks the alliance (dsNeutral) with the other fraction; the
  // other's reaction shows when the computer plays it.
  void Downgrade(TDiplomacyStatus AResult);
  // The fraction whose index the Tag of L_Group_Other holds.
  TFractionData* OtherFraction() const;
  // Accept and Reject shown (AAnswer) or Back alone.
  void SetAnswerButtons(bool AAnswer);
  // Back alone, and the offer's creator's reaction to the answer AAccepted, with its voice, when
  // the computer plays the creator.
  void ShowOfferOutcome(bool AAccepted);
  // The caption over a shown event's words names AFraction, whose words they are.
  void ShowSpeaker(const TFractionData& AFraction);
  // Esc leaves; Enter closes a shown event that has Back alone.
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  // Both sides of a shown event, with the lists of each side's fraction.
  void FillEventSides(const TFractionData& ALeft, const std::vector<TFractionDiplomacyStatus>& ALeftStatuses,
                      const TFractionData& ARight, const std::vector<TFractionDiplomacyStatus>& ARightStatuses);

  // The icons of each status list, icon i standing for fraction i: your enemies, your allies,
  // the other's enemies, the other's allies.
  std::array<std::vector<TCGImage*>, 4> FStatusIcons;
};

extern TForm_Diplomacy* Form_Diplomacy;

TForm_Diplomacy* CreateDiplomacy(TComponent* AOwner);
