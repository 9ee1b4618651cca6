#pragma once
// The main menu's version check: the version text published on the web against the running one.

#include <functional>
#include <string>
#include <string_view>

// True when the published text, without surrounding blanks and line breaks, is not empty and
// differs from ACurrent.
bool IsOtherVersionPublished(std::string_view APublished, std::string_view ACurrent);

// Reads the published version text from AURL (THTTPClient::Get) and, when it differs from
// GetCurrentExeVersionString, queues ANotify with it to the main thread. Every error is logged
// and swallowed: a failed check must never disturb the menu. Runs on the calling thread (the
// menu runs it as a pool task).
void CheckActualVersion(const std::string& AURL, std::function<void(const std::string& APublished)> ANotify);
