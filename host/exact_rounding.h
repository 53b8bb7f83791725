// An independent check of the coordinates in a written file: the text is
// parsed back and compared, in exact rational arithmetic, with the value the
// module promises for the float it was handed. It shares no code with the
// module's own conversion, so a fault there shows here.
#pragma once

#include <string_view>

namespace quarnel::host {

// True when `text` is what the module's file format promises for the
// finite `value`: an optional '-' (exactly when the value is below zero),
// decimal digits, a full stop and four decimals, whose value is the exact
// value rounded first to 17 significant digits and then to four decimals,
// halves away from zero both times. For every float below 10^17 in
// magnitude this is the correctly rounded four-decimal value: the first
// rounding cannot move a float across a halfway point of the second.
bool isFourDecimalRounding(float value, std::string_view text);

}  // namespace quarnel::host
