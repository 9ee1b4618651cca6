/*
 * Throwing ends of the header's inline checks, kept out of line.
 */
#include "core/Checked.h"

void RaiseIntOverflow() { throw EIntOverflow(); }
void RaiseRangeError() { throw ERangeError(); }
