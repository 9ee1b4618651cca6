#pragma once
// The host's refusals of a joining player. Each goes on the wire ("LOBBY_Error") as the fixed
// text below, whatever the host's language, since peers show or compare that text; a client
// shows a refusal it knows by its own key, in its player's language, and any other text as
// it came. A refusal may carry whole numbers: its wire text holds them where it says "%d", and
// the key's text takes them in the same order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TLobbyRefusal {
  const char* Wire;  // the text the host sends; "%d" stands for a number it fills in
  const char* Key;   // the text a client shows, with the same numbers
};

inline constexpr TLobbyRefusal RefusalBanned{"Вас забанил сервер.", "[Window_ErrorMsg].Multiplayer_Refused_Banned"};
inline constexpr TLobbyRefusal RefusalStarted{"Игра уже запущена, присоединение невозможно!",
                                              "[Window_ErrorMsg].Multiplayer_Refused_Started"};
inline constexpr TLobbyRefusal RefusalRemoved{"Вас исключили из игры.", "[Window_ErrorMsg].Multiplayer_Refused_Removed"};
inline constexpr TLobbyRefusal RefusalRetry{"Что-то пошло не так, попробуйте ещё раз.",
                                            "[Window_ErrorMsg].Multiplayer_Refused_Retry"};
inline constexpr TLobbyRefusal RefusalFull{"Кол-во игроков превышено!", "[Window_ErrorMsg].Multiplayer_Refused_Full"};
// A returning player whose game does not fit a message: its size and the most a message holds.
inline constexpr TLobbyRefusal RefusalRejoinTooLarge{
    "Игра стала слишком большой, чтобы отправить её вам (%d байт при пределе %d), поэтому вернуться в неё нельзя. "
    "Вашу фракцию ведёт компьютер.",
    "[Window_ErrorMsg].Multiplayer_RejoinTooLarge"};
// A returning player whose game could not be packed for another reason.
inline constexpr TLobbyRefusal RefusalRejoinFailed{
    "Игру не удалось отправить вам, поэтому вернуться в неё нельзя. Вашу фракцию ведёт компьютер.",
    "[Window_ErrorMsg].Multiplayer_RejoinFailed"};

// Every refusal a client knows.
inline constexpr TLobbyRefusal KnownRefusals[] = {RefusalBanned, RefusalStarted, RefusalRemoved, RefusalRetry,
                                                  RefusalFull,   RefusalRejoinTooLarge, RefusalRejoinFailed};

// The largest number a refusal carries: nine digits at most on the wire.
inline constexpr std::int64_t MaxRefusalNumber = 999'999'999;

// The wire's text of ARefusal with ANumbers, one for each "%d", each from 0 to
// MaxRefusalNumber (a number out of that range goes as its nearest bound).
std::string RefusalWire(const TLobbyRefusal& ARefusal, std::span<const std::int64_t> ANumbers = {});

// A refusal a client knows, read from the host's error text, with its numbers.
struct TReadRefusal {
  const TLobbyRefusal* Refusal = nullptr;
  std::vector<std::int64_t> Numbers;
};
// AWire read as a known refusal: its fixed parts as they stand and, for each "%d", a number
// of one to nine digits without a leading zero (so it is written back the same). None for any
// other text.
std::optional<TReadRefusal> ReadRefusal(std::string_view AWire);

// What the player reads for the host's error text AWire: a known refusal in the player's
// language, any other text as it came.
std::string RefusalText(const std::string& AWire);
