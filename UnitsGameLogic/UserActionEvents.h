#pragma once
// The actions one fraction takes on its own government and economy: advisor, ideology, hiring
// and dismissing units, re-equipping a rank, buying an upgrade, adopting a rule. Each is
// created through the event factory, filled by its creator, checked with CheckResources (an
// empty text allows it) and applied on the lobby's event thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "SharedGame/GameConstants.h"
#include "UnitsGameLogic/GameEvents.h"

class TReceipt;
class TZoneData;

// Adds AReason to a refusal text as a new line ("\r" between reasons).
void AddRefusal(std::string& AResult, std::string_view AReason);
// The shortage reason for AName ("Money", "Comands", a recruit rank or a good's identifier).
void AddShortage(std::string& AResult, std::string_view AName);

// The base of every action on one zone of the acting fraction; set the creator first.
class TOnZoneEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TOnZoneEvent, TOnePlayerEvent)

public:
  TZoneData* Zone() const { return FZone; }
  // A zone the creator does not own fails an assertion.
  void SetZone(TZoneData* Value);
  // Adds "Zone".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;

protected:
  TZoneData* FZone = nullptr;  // not owned
};

// Appoints the advisor FAdvisor for command points.
class TAdvisorSetEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TAdvisorSetEvent, TOnePlayerEvent)

public:
  const std::string& Advisor() const { return FAdvisor; }
  void SetAdvisor(std::string Value) { FAdvisor = std::move(Value); }

  // Adds "Advisor".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;

protected:
  std::string FAdvisor;
};

// Changes the fraction's ideology for command points.
class TIdeologySetEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TIdeologySetEvent, TOnePlayerEvent)

public:
  const std::string& Ideology() const { return FIdeology; }
  void SetIdeology(std::string Value) { FIdeology = std::move(Value); }
  std::int32_t Cost() const { return FCost; }

  // Command points for AFraction to take up the ideology AIdeology (identifier); at least 1.
  static std::int32_t GetCost(const TFractionData& AFraction, std::string_view AIdeology);

  // 1 for the active player's own change, else 2.
  std::int32_t GetDetailLevel() const override;
  // Adds "Cost".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Ideology".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // The detail level, and under fog of war only the creator.
  bool NeedAddToLog() const override;
  std::string CheckResources() override;
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  std::string FIdeology;
  std::int32_t FCost = 0;
};

// Hires one unit of rank FUnit in the zone.
class TBuyUnitEvent : public TOnZoneEvent {
  TV_EVENT_CLASS(TBuyUnitEvent, TOnZoneEvent)

public:
  TTypeRecruit UnitRank() const { return FUnit; }
  void SetUnitRank(TTypeRecruit Value) { FUnit = Value; }

  // Adds "Unit".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;

protected:
  TTypeRecruit FUnit = TTypeRecruit::trNovice;
};

// Dismisses one unit of rank FUnit from the zone; its weapon and armour go back to stock.
class TDisbandUnitEvent : public TBuyUnitEvent {
  TV_EVENT_CLASS(TDisbandUnitEvent, TBuyUnitEvent)

public:
  void DoProcess() override;
  // " " (a refusal without a reason) when the zone has no unit of the rank.
  std::string CheckResources() override;
  std::string GetMessage() const override;
};

// Re-equips every unit of rank FUnit with new armour and weapon and gives the rank a new picture.
class TRearmEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TRearmEvent, TOnePlayerEvent)

public:
  const std::string& Armor() const { return FArmor; }
  void SetArmor(std::string Value) { FArmor = std::move(Value); }
  const std::string& Weapon() const { return FWeapon; }
  void SetWeapon(std::string Value) { FWeapon = std::move(Value); }
  const std::string& Face() const { return FFace; }
  void SetFace(std::string Value) { FFace = std::move(Value); }
  TTypeRecruit UnitType() const { return FUnit; }
  void SetUnitType(TTypeRecruit Value) { FUnit = Value; }
  std::int32_t UnitCount() const { return FUnitCount; }
  std::int32_t Cost() const { return FCost; }

  // Command points for AFraction to re-equip AUnitCount units; at least 1.
  static std::int32_t GetCost(const TFractionData& AFraction, std::int32_t AUnitCount);

  // Adds "UnitCount" and "Cost".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Armor", "Weapon", "Face", "Unit".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  // Only in debug mode, at the right detail level.
  bool NeedAddToLog() const override;
  std::string CheckResources() override;
  void PostProcess() override;
  std::string GetMessage() const override;

protected:
  std::string FArmor;   // empty: keep
  std::string FWeapon;  // empty: keep
  std::string FFace;
  TTypeRecruit FUnit = TTypeRecruit::trNovice;
  std::int32_t FUnitCount = 0;  // units of the rank in all the fraction's zones
  std::int32_t FCost = 0;
};

// Buys the upgrade FTech for money and command points.
class TTechnologyUpgrade : public TOnePlayerEvent {
  TV_EVENT_CLASS(TTechnologyUpgrade, TOnePlayerEvent)

public:
  const std::string& Tech() const { return FTech; }
  void SetTech(std::string Value) { FTech = std::move(Value); }

  // Adds "Tech".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;

protected:
  std::string FTech;
};

// Adopts rule FRule (1 to 20): level (FRule - 1) div 5 + 1, branch (FRule - 1) mod 5 + 1.
class TFractionRules : public TOnePlayerEvent {
  TV_EVENT_CLASS(TFractionRules, TOnePlayerEvent)

public:
  std::int32_t Rule() const { return FRule; }
  void SetRule(std::int32_t Value) { FRule = Value; }
  std::int32_t Level() const { return (FRule - 1) / 5 + 1; }
  std::int32_t Branch() const { return (FRule - 1) % 5 + 1; }

  // Adds "Rule"; a number outside 1 to 20 read from a stream raises ERangeError.
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  std::string GetMessage() const override;

protected:
  std::int32_t FRule = 0;
};

// Applies a workshop receipt FProcessedCount times: takes its two inputs, adds its result and
// uses up workshop capacity of the round.
class TUpgradeItemEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TUpgradeItemEvent, TOnePlayerEvent)

public:
  std::int32_t ProcessedCount() const { return FProcessedCount; }
  void SetProcessedCount(std::int32_t Value) { FProcessedCount = Value; }
  const TReceipt* Receipt() const { return FReceipt; }
  void SetReceipt(const TReceipt* Value) { FReceipt = Value; }

  // Command points of an order, whatever its count.
  static std::int32_t CommandsCount();
  // Money of the order: the second input's cost times the scenario's factor and the count,
  // halves to even.
  std::int32_t GetCostForUpgrade() const;
  static std::int32_t GetCostForUpgrade(const TReceipt& AReceipt, std::int32_t ACount);
  // The operations AFraction's workshops can still do today: workshops times the productivity
  // per workshop less the operations done; EIntOverflow rather than wrap.
  static std::int32_t RemainingCapacity(const TFractionData& AFraction);

  // Adds "ProcessedCount" and "Receipt".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  bool NeedAddToLog() const override { return false; }
  std::string CheckResources() override;
  std::string GetMessage() const override { return {}; }

protected:
  std::int32_t FProcessedCount = 0;
  const TReceipt* FReceipt = nullptr;  // a scenario object
};

// Contacts the trader FTrader from the zone FZone for command points; whether the contact
// succeeds is drawn from the lobby's generator. Its message is the trader screen's, which
// installs a display subclass; the logic's own is empty, and the contact is never logged.
class TConnectWithTraderBase : public TOnePlayerEvent {
  TV_EVENT_CLASS(TConnectWithTraderBase, TOnePlayerEvent)

public:
  const std::string& Trader() const { return FTrader; }
  void SetTrader(std::string Value) { FTrader = std::move(Value); }
  TZoneData* Zone() const { return FZone; }
  void SetZone(TZoneData* Value) { FZone = Value; }
  bool IsLucky() const { return FIsLucky; }
  bool IsConditionsMet() const { return FIsConditionsMet; }
  TFractionData* FractionOfTrader() const { return FFractionOfTrader; }

  // Adds "IsLucky", "IsConditionsMet" and "FractionOfTrader".
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "Trader" and "Zone".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  // Nothing, both flags false, when the trader's "Need" zone is not the creator's.
  void DoProcess() override;
  bool NeedAddToLog() const override { return false; }
  std::string GetMessage() const override { return {}; }
  std::string CheckResources() override;
  // The owner of the zone now.
  void PostProcess() override;

protected:
  std::string FTrader;
  TZoneData* FZone = nullptr;  // not owned
  bool FIsLucky = false;
  bool FIsConditionsMet = false;
  TFractionData* FFractionOfTrader = nullptr;  // not owned
};

// Buys FCountGood of a good or resource from the trader FTrader, or sells it to him. The price
// is never stored: it is recomputed from the trader's data wherever the event is read.
class TTradeEvent : public TOnePlayerEvent {
  TV_EVENT_CLASS(TTradeEvent, TOnePlayerEvent)

public:
  const std::string& Trader() const { return FTrader; }
  void SetTrader(std::string Value) { FTrader = std::move(Value); }
  const std::string& NameResOrGood() const { return FNameResOrGood; }
  void SetNameResOrGood(std::string Value) { FNameResOrGood = std::move(Value); }
  std::int32_t Count() const { return FCountGood; }
  void SetCount(std::int32_t Value) { FCountGood = Value; }
  bool IsBuy() const { return FIsBuy; }
  void SetIsBuy(bool Value) { FIsBuy = Value; }
  std::int32_t Cost() const { return FCost; }

  // The price of the whole trade from the trader's coefficient for the good's category;
  // EIntOverflow or ERangeError when it does not fit.
  void CalcCost();

  // White for the active player's own trade, else light grey.
  TColor GetColor() const override;
  std::int32_t GetDetailLevel() const override { return 4; }
  // Recomputes the price; writes nothing.
  void ProcessProcessedData(TGameStream& AStream, bool IsRead) override;
  // Adds "NameResOrGood", "Trader", "CountGood", "IsBuy".
  void ProcessConvertation(TGameStream& AStream, bool IsRead) override;
  void DoProcess() override;
  std::string CheckResources() override;
  void PostProcess() override { CalcCost(); }
  std::string GetMessage() const override;

protected:
  // The trader screens' gates: the trader is active today, and for a player's fraction deals
  // with it and was met today; a purchase is of a good the trader sells. Empty when all hold.
  std::string TraderRefusal() const;
  // The creator's latest successful contact of FTrader today; null without one.
  const TConnectWithTraderBase* ContactToday() const;

  std::string FTrader;
  std::string FNameResOrGood;
  std::int32_t FCountGood = 0;
  bool FIsBuy = false;
  std::int32_t FCost = 0;  // money of the whole trade
};

// The module's start: registers the one-fraction actions, those on zones included, with the
// event factory.
void UserActionEventsInitialize();
