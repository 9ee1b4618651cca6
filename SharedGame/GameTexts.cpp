/*
 * Looks up display texts by language key, each function handing its arguments straight to the
 * message helpers and keeping no state.
 */
#include "SharedGame/GameTexts.h"

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/Messages.h"

std::string GameTextOrEmpty(std::string_view AKey) { return TEngineSettings::Messages().GetMessagesStr(AKey); }

std::string GameText(std::string_view AKey) { return GetTextFromFile(AKey); }

std::string GameCountText(std::string_view AKey, std::int64_t ACount) { return GetCountTextFromFile(AKey, ACount); }
