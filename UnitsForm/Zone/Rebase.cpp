/*
 * Asks for confirmation before the main base moves, showing the share of resources lost and the
 * price of the move. Show refreshes the texts, stores the zone and opens the screen; the button
 * then submits a TSetMainZoneBase event and closes.
 */
#include "UnitsForm/Zone/Rebase.h"

#include "CustomGraphicVCL/CGFonts.h"
#include "CustomGraphicVCL/CGLabels.h"
#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "UnitsGameLogic/EventFactory.h"
#include "UnitsGameLogic/Lobby.h"
#include "UnitsGameLogic/ZoneActionEvents.h"

TForm_Rebase* Form_Rebase = nullptr;

TForm_Rebase::~TForm_Rebase() {
  if (Form_Rebase == this) Form_Rebase = nullptr;
}

void TForm_Rebase::DesignLayout() { BTN_Rebase = ActionButton(); }

void TForm_Rebase::Show(std::int32_t AZone, bool AHideParent) {
  Inicialization();
  Zone = AZone;
  ShowModal(AHideParent);
}

void TForm_Rebase::Inicialization() {
  InicializationStatic();
  InicializationDynamic();
}

void TForm_Rebase::InicializationStatic() {
  InicializationCostScreen("Rebase-Fon", "[Form_Rebase].TitleText", "[Buttons].BTN_Rebase.Text",
                           "[Form_Rebase].Text2");
}

// Without a lobby or an active player the labels keep their former texts.
void TForm_Rebase::InicializationDynamic() {
  TLobbyBase* lobby = FractionLobby();
  if (!lobby) return;
  TLobbyReadLock lock(*lobby);
  TFractionData* player = lobby->GetActivePlayer();
  if (!player) return;
  L_Text1->SetCaption(KeyWith("[Form_Rebase].Text1", {player->GetPercentLostResources()}));
  // The event's own price: nothing while the fraction has no main base yet.
  TSetMainZoneBase probe;
  probe.SetEventCreator(player);
  TCGLabelHelper::SetValue(*L_Cost, probe.GetCost());
}

void TForm_Rebase::BTN_RebaseClick(TObject*) {
  PlayClickSound();
  SubmitAndClose(GetEventFactory().CreateEvent<TSetMainZoneBase>());
}

TForm_Rebase* CreateRebase(TComponent* AOwner) { return CreateScreen(AOwner, Form_Rebase, "Form_Rebase"); }
