/*
 * Trims a text field to its first characters and puts the caret back.
 */
#include "UnitsForm/Lobby/EditLimit.h"

#include <algorithm>

#include "CustomGraphicVCL/CGEdits.h"
#include "UnitsForm/Lobby/NetworkRules.h"
#include "core/StrUtils.h"

void LimitEditText(TCGEdit& AEdit, std::size_t AMax, std::int32_t ACaret) {
  const std::string cut = FirstCharacters(AEdit.Text(), AMax);
  // An equal byte length means nothing was cut; this also ends the repeat call that SetText sets
  // off.
  if (cut.size() == AEdit.Text().size()) return;
  AEdit.SetText(cut);
  const auto length = static_cast<std::int32_t>(UTF16Length(cut));
  AEdit.SetSelLength(0);
  AEdit.SetSelStart(ACaret < 0 ? length : std::min(ACaret, length));
}
