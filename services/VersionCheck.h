#pragma once
// The main menu's version check: the version text published on the web against the running one.

#include <functional>
#include <string>
#include <string_view>

// True when the published text, without surrounding blanks and line breaks, is not empty and
// differs from ACurrent.
bool IsOtherVersionPublished(std::string_view APublished, std::string_view ACurrent);

// Reads the published version text from AURL (THTTPClient::Get) and, when it differs from
// ACurrentVersion, queues ANotify with it to the main thread. Every error is swallowed: a
// failed check must never disturb the menu. Runs on the calling thread (a pool task).
void CheckActualVersion(const std::string& AURL, const std::string& ACurrentVersion,
                        std::function<void(const std::string& APublished)> ANotify);
