#pragma once
// Texts of the language files and mods filled with values for the screen: only through the
// checked formatter; a text that does not fit its values is shown as it stands and reported
// once in the error box (a translator's slip never stops the screen showing it).

#include <string>
#include <string_view>

#include "core/Format.h"
#include "core/SysUtils.h"

// Reports the text AFormat with AReport unless it was reported before in this run.
void ReportShownTextOnce(std::string_view AFormat, const std::string& AReport);
// "[Other].Exception_63" with AOwner and AKey: the owner's text AKey does not fit its values.
std::string ShownTextReport(std::string_view AOwner, std::string_view AKey);

template <typename... TArgs>
std::string FormatShownText(std::string_view AFormat, std::string_view AOwner, std::string_view AKey,
                            const TArgs&... AArgs) {
  try {
    return Format(AFormat, AArgs...);
  } catch (const EConvertError&) {
    ReportShownTextOnce(AFormat, ShownTextReport(AOwner, AKey));
    return std::string(AFormat);
  }
}
