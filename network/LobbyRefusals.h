#pragma once
// The host's refusals of a joining player. Each goes on the wire ("LOBBY_Error") as the fixed
// text below, whatever the host's language, since peers show or compare that text; a client
// shows a refusal it knows by its own key, in its player's language, and any other text as
// it came.

#include <string>

struct TLobbyRefusal {
  const char* Wire;  // the text the host sends
  const char* Key;   // the text a client shows
};

inline constexpr TLobbyRefusal RefusalBanned{"Вас забанил сервер.", "[Window_ErrorMsg].Multiplayer_Refused_Banned"};
inline constexpr TLobbyRefusal RefusalStarted{"Игра уже запущена, присоединение невозможно!",
                                              "[Window_ErrorMsg].Multiplayer_Refused_Started"};
inline constexpr TLobbyRefusal RefusalRemoved{"Вас исключили из игры.", "[Window_ErrorMsg].Multiplayer_Refused_Removed"};
inline constexpr TLobbyRefusal RefusalRetry{"Что-то пошло не так, попробуйте ещё раз.",
                                            "[Window_ErrorMsg].Multiplayer_Refused_Retry"};
inline constexpr TLobbyRefusal RefusalFull{"Кол-во игроков превышено!", "[Window_ErrorMsg].Multiplayer_Refused_Full"};

// What the player reads for the host's error text AWire: a known refusal in the player's
// language, any other text as it came.
std::string RefusalText(const std::string& AWire);
