#include "network/LobbyRefusals.h"

#include "SharedGame/GameTexts.h"

std::string RefusalText(const std::string& AWire) {
  for (const TLobbyRefusal& refusal : {RefusalBanned, RefusalStarted, RefusalRemoved, RefusalRetry, RefusalFull})
    if (AWire == refusal.Wire) {
      // A language without the key still says why, as the host put it.
      std::string text = GameTextOrEmpty(refusal.Key);
      return text.empty() ? AWire : text;
    }
  return AWire;
}
