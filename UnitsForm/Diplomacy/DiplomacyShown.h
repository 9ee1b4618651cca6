#pragma once
// The diplomacy events as the diplomacy screen shows them: each replaces its logic base in the
// event factory and overrides only how it shows itself. An offer or a money request shown to its
// addressee during the replay records both fractions' statuses at that moment and is rejected
// when the addressee closes the screen without answering. Main thread only.

#include "UnitsGameLogic/DiplomacyEvents.h"

class TDiplomacyOffer : public TDiplomacyOfferBase {
  TV_EVENT_CLASS(TDiplomacyOffer, TDiplomacyOfferBase)

public:
  void TryShow() override;
  // Only on the addressee's turn here.
  void AutoPlay() override;
  virtual void ShowInfo(bool AIsAutoPlay);
};

class TDiplomacyDowngrade : public TDiplomacyDowngradeBase {
  TV_EVENT_CLASS(TDiplomacyDowngrade, TDiplomacyDowngradeBase)

public:
  // Shown to the other fraction on its turn with both fractions' statuses as they stand then,
  // as an offer is, so the windows the replay shows in a row agree.
  void AutoPlay() override;
  void ShowInfo(bool AIsAutoPlay) override;
};

class TDiplomacyReply : public TDiplomacyReplyBase {
  TV_EVENT_CLASS(TDiplomacyReply, TDiplomacyReplyBase)

public:
  void ShowInfo(bool AIsAutoPlay) override;
};

class TDiplomacyRequestMoney : public TDiplomacyRequestMoneyBase {
  TV_EVENT_CLASS(TDiplomacyRequestMoney, TDiplomacyRequestMoneyBase)

public:
  void TryShow() override;
  // Only on the addressee's turn here.
  void AutoPlay() override;
  virtual void ShowInfo(bool AIsAutoPlay);
};

class TDiplomacyReplyMoney : public TDiplomacyReplyMoneyBase {
  TV_EVENT_CLASS(TDiplomacyReplyMoney, TDiplomacyReplyMoneyBase)

public:
  void ShowInfo(bool AIsAutoPlay) override;
};

// The module "fDiplomacy": installs the five classes in place of their bases, in this order:
// offer, downgrade, reply, money request, money reply.
void DiplomacyInitialize();
