#pragma once
// The network forms of tessvar-sim's play: a host lobby on TCP that waits for its players, and a
// client lobby that joins it. Each plays its own slot's fraction by ending every turn of it at
// once; the computer plays the other fractions on the host. tools/sim only.

#include <memory>
#include <string>

#include "tools/sim/GamePlay.h"

class TConnectionList;
class TLobbyBase;

// The host's addresses for --join: "a.b.c.d:port", "[v6]:port" or a connection code (with or
// without the link prefix). ESimUsage when the text is none of them.
std::unique_ptr<TConnectionList> SimJoinAddresses(const std::string& AText);

// Whether AText, shown in the error box during a network game, is a notice about the players
// (one left, was lost, came back, was removed) or about a failed try to reach the lost host
// again, rather than an error.
bool IsNetworkNotice(const std::string& AText);

namespace GamePlay {

// The lobbies of the network forms, made, installed in the engine holder and opened: the host
// listening (its port told as a note), the client connecting.
TLobbyBase& PrepareHostGame(TSimGame::TRun& ARun);
TLobbyBase& PrepareJoinGame(TSimGame::TRun& ARun);

// Shared with the local form: the scenario of a new game chosen, and its options set.
void ChooseNewGame(TSimGame::TRun& ARun);
void SetNewGameOptions(TLobbyBase& ALobby, const TSimOptions& AOptions);
// Task thread, in the new day: counts the day whose round is over; false when the turn cycle
// stops here.
bool EndSimDay(TLobbyBase& ALobby, TSimGame::TRun& ARun);

}  // namespace GamePlay
