#pragma once
// The end of a fraction's turn as one engine step: what the world screen's end-turn button runs
// on the lobby's task thread, and what computer players and games without screens call.

#include <functional>
#include <memory>
#include <string>

class TFractionData;
class TLobbyBase;
class TOnePlayerEvent;
class TZoneData;

// Makes the event that sets AFraction's main base in AZone (the zone actions' main-base
// event); installed during module initialisation. Without it no main base is set
// automatically.
using TMakeMainBaseEvent = std::function<std::unique_ptr<TOnePlayerEvent>(TFractionData& AFraction, TZoneData& AZone)>;
void SetMakeMainBaseEvent(TMakeMainBaseEvent AMake);

// The autosave of ALobby's kind of game: "\:userData\saves\autosave" with ".qors" for a local
// game, ".qorms" for a network one.
std::string AutosaveFileName(const TLobbyBase& ALobby);

// Ends the turn of the game's current fraction, in this order:
// 1. a fraction without main base whose scenario allows an automatic one gets it at its best
//    place, awaited; a refusal is shown ("[Other].Exception_67" and the reasons);
// 2. the line "[GameLog].FT_4" (blue, detail level 1), awaited;
// 3. the autosave (AutosaveFileName); a failed one is shown and the turn still ends;
// 4. the fraction's end of turn (TFractionEndRoundEventBase), queued without waiting: the turn
//    cycle then starts whoever plays next.
// The fraction is the game's current one; none when the active slot is a lone spectator, who
// opens each day's turns this way. A fraction that a player slot holds must be the active
// slot's ("Expected %d, actual %d"): a player ends only the own turn. After the end of the
// game it does nothing. Any thread but the event thread, holding no lock of the lobby; the
// lobby's task thread as a rule.
void EndTurn(TLobbyBase& ALobby);
