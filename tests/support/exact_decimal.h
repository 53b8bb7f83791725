// The four-decimal text that a finite value must be written as, worked out
// from its exact binary value with decimal digit arithmetic: no floating-point
// conversion of the module's or of the C library takes part, so a fault in
// either cannot agree with it by accident.
#pragma once

#include <string>

namespace quarnel::testing {

// The text of `value` (finite) in the model file's fixed format: the exact
// value rounded to 17 significant digits, then to four decimals, halfway
// cases away from zero both times; "-" where a negative value rounds to
// zero, none for minus zero.
std::string exactFixed4(double value);

// Parses `text` as a four-decimal number and checks that it is exactly the
// rounding of `value` described above. Returns "" when it is, otherwise what
// is wrong.
std::string checkFixed4(const std::string &text, double value);

}  // namespace quarnel::testing
