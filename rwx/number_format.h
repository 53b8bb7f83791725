// The two number formats of the model file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel::rwx {

// Longest text of formatFixed4: a sign, the 309 integer digits of the largest
// double, a full stop and four decimals.
inline constexpr std::size_t kFixedFormatMaxLength = 1 + 309 + 1 + 4;
// Longest text of formatFixed4 for a value widened from a float: 39 integer
// digits at most.
inline constexpr std::size_t kFixedFormatMaxFloatLength = 1 + 39 + 1 + 4;
// Longest text of formatInteger: "-2147483648".
inline constexpr std::size_t kIntegerFormatMaxLength = 11;

// Writes `value` with exactly four decimals and returns the length; `out` has
// room for kFixedFormatMaxLength bytes. No terminating zero is written.
//
// Rounding: the exact binary value is first reduced to 17 significant digits,
// then to four decimals, halfway cases going away from zero both times.
// Integer digits past the 17th are written as 0. A negative value that
// rounds to zero is written "-0.0000", minus zero itself "0.0000". There is
// never an exponent, and the decimal separator is always '.'.
// Not-a-number is "nan", infinities "inf" and "-inf".
std::size_t formatFixed4(double value, char *out);

// The same text as formatFixed4 gives for the float widened to a double, in
// less work; `out` has room for kFixedFormatMaxFloatLength bytes.
std::size_t formatFloatFixed4(float value, char *out);

// A tab and then formatFloatFixed4's text, for each of x, y and z; returns
// the end of the text. `out` has room for 3 * (1 + kFixedFormatMaxFloatLength)
// bytes, and the two bytes after the end may be overwritten.
char *appendTabbedFloatsFixed4(float x, float y, float z, char *out);

// Writes `value` in decimal, with '-' when negative; returns the length.
// `out` has room for kIntegerFormatMaxLength bytes, and the bytes of that
// room after the text may be overwritten.
std::size_t formatInteger(std::int32_t value, char *out);

}  // namespace quarnel::rwx
