// Why the module converts numbers itself instead of calling printf("%.4f"):
// C libraries round halfway cases to even (0.03125 -> "0.0312"), write every
// integer digit of a huge value exactly, honour the locale's decimal
// separator, and are slow. The model file wants halves away from zero after
// a reduction to 17 significant digits, a '.' always, and the same bytes on
// every platform.
//
// The fast path covers every value widened from a float and most doubles
// with plain 64-bit integer arithmetic. What it cannot hold (doubles with
// more than 50 fraction bits, or of 1e12 and more that are not integers, or
// integers of 2^64 and more) takes the exact path: the full decimal expansion
// in a small big number, rounded digit by digit.
#include "rwx/number_format.h"

#include <bit>
#include <cstring>

namespace quarnel::rwx {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPowersOf10[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};

// Digits of `value` in decimal; 1 for zero.
int countDigits(std::uint64_t value) {
    int digits = 1;
    while (digits < 20 && value >= kPowersOf10[digits]) ++digits;
    return digits;
}

// Writes `value` in decimal without leading zeros; returns the length.
std::size_t writeUnsigned(std::uint64_t value, char *out) {
    const int length = countDigits(value);
    char *cursor = out + length;
    while (value >= 100) {
        const auto pair = static_cast<unsigned>(value % 100);
        value /= 100;
        cursor -= 2;
        std::memcpy(cursor, kDigitPairs + 2 * pair, 2);
    }
    if (value >= 10) {
        cursor -= 2;
        std::memcpy(cursor, kDigitPairs + 2 * value, 2);
    } else {
        *--cursor = static_cast<char>('0' + value);
    }
    return static_cast<std::size_t>(length);
}

// Writes `tenThousandths` (the value times 10^4, already rounded) as
// "integer.dddd"; returns the length.
std::size_t writeScaled(std::uint64_t tenThousandths, char *out) {
    std::size_t length = writeUnsigned(tenThousandths / 10000, out);
    const auto decimals = static_cast<unsigned>(tenThousandths % 10000);
    out[length] = '.';
    std::memcpy(out + length + 1, kDigitPairs + 2 * (decimals / 100), 2);
    std::memcpy(out + length + 3, kDigitPairs + 2 * (decimals % 100), 2);
    return length + 5;
}

// Rounds an integer to 17 significant digits, halves away from zero.
std::uint64_t roundTo17Digits(std::uint64_t value) {
    const int digits = countDigits(value);
    if (digits <= 17) return value;
    const std::uint64_t unit = kPowersOf10[digits - 17];
    return (value + unit / 2) / unit * unit;
}

// Value times 10^4, rounded as the format requires, for |value| = mantissa *
// 2^-fractionBits with 1 <= fractionBits <= 50 and |value| < 1e12. Returns
// false when the result would reach 10^16, which the exact path handles.
bool scaleFraction(std::uint64_t mantissa, int fractionBits, std::uint64_t *result) {
    const std::uint64_t integerPart = mantissa >> fractionBits;
    if (integerPart >= 1000000000000ULL) return false;
    const std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
    const std::uint64_t scaledFraction = (mantissa & fractionMask) * 10000;  // < 2^64
    std::uint64_t scaled = integerPart * 10000 + (scaledFraction >> fractionBits);
    if (scaled >= 10000000000000000ULL) return false;
    const std::uint64_t remainder = scaledFraction & fractionMask;
    const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
    bool roundUp = remainder >= half;
    if (!roundUp) {
        // The reduction to 17 significant digits rounds to a unit of
        // 10^-t times the last kept decimal, with t = 17 - digits(scaled).
        // It lifts a remainder that lies within half that unit below the
        // halfway point onto the halfway point, which then rounds up.
        const int t = scaled == 0 ? 17 : 17 - countDigits(scaled);
        roundUp = half - remainder <= half / kPowersOf10[t];
    }
    *result = scaled + (roundUp ? 1 : 0);
    return true;
}

// ---- Exact path -------------------------------------------------------------

// A non-negative integer in base 10^9, least significant limb first. 90
// limbs hold the 767 digits of the longest expansion (53-bit mantissa times
// 5^1074).
struct BigDecimal {
    std::uint32_t limbs[90];
    int count;
};

// Precondition: factor * 10^9 + carry fits in 64 bits (factor <= 2^33).
void multiply(BigDecimal &number, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < number.count; ++i) {
        const std::uint64_t product = std::uint64_t{number.limbs[i]} * factor + carry;
        number.limbs[i] = static_cast<std::uint32_t>(product % 1000000000);
        carry = product / 1000000000;
    }
    while (carry != 0) {
        number.limbs[number.count++] = static_cast<std::uint32_t>(carry % 1000000000);
        carry /= 1000000000;
    }
}

// Writes the digits of `number` most significant first; returns the count.
int toDigits(const BigDecimal &number, char *digits) {
    int length = 0;
    char limbText[9];
    for (int i = number.count - 1; i >= 0; --i) {
        std::uint32_t limb = number.limbs[i];
        for (int k = 8; k >= 0; --k) {
            limbText[k] = static_cast<char>('0' + limb % 10);
            limb /= 10;
        }
        int skip = 0;
        if (i == number.count - 1)
            while (skip < 8 && limbText[skip] == '0') ++skip;
        std::memcpy(digits + length, limbText + skip, static_cast<std::size_t>(9 - skip));
        length += 9 - skip;
    }
    return length;
}

// Adds one unit at digits[last], carrying leftwards. Returns true when the
// carry leaves the first digit (all were 9), which the caller turns into a
// new leading 1.
bool incrementDigits(char *digits, int last) {
    for (int i = last; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Exact conversion of |value| = mantissa * 2^exponent.
std::size_t formatExact(std::uint64_t mantissa, int exponent, char *out) {
    BigDecimal number{};
    number.limbs[0] = static_cast<std::uint32_t>(mantissa % 1000000000);
    number.limbs[1] = static_cast<std::uint32_t>(mantissa / 1000000000 % 1000000000);
    number.limbs[2] = static_cast<std::uint32_t>(mantissa / 1000000000 / 1000000000);
    number.count = 3;
    while (number.count > 1 && number.limbs[number.count - 1] == 0) --number.count;

    // mantissa * 2^-f == mantissa * 5^f / 10^f: the digits of mantissa * 5^f
    // with f of them after the decimal point.
    int fractionDigits = 0;
    for (int left = exponent; left > 0; left -= 28)
        multiply(number, std::uint32_t{1} << (left < 28 ? left : 28));
    for (int left = -exponent; left > 0; left -= 13) {
        std::uint32_t power = 1;
        for (int k = 0; k < (left < 13 ? left : 13); ++k) power *= 5;
        multiply(number, power);
    }
    if (exponent < 0) fractionDigits = -exponent;

    // One spare zero in front takes a carry into a new leading digit; more
    // zeros in front give a value below 1 its integer digit. The longest
    // text is a subnormal's: 1074 fraction digits, the zero and 4 decimals.
    char digits[1 + 1074 + 4 + 1];
    digits[0] = '0';
    int length = 1 + toDigits(number, digits + 1);
    if (const int missing = fractionDigits + 1 - length; missing > 0) {
        std::memmove(digits + missing, digits, static_cast<std::size_t>(length));
        std::memset(digits, '0', static_cast<std::size_t>(missing));
        length += missing;
    }

    int firstSignificant = 0;
    while (firstSignificant < length && digits[firstSignificant] == '0') ++firstSignificant;
    const int cut17 = firstSignificant + 17;
    if (cut17 < length) {
        if (digits[cut17] >= '5') incrementDigits(digits, cut17 - 1);
        std::memset(digits + cut17, '0', static_cast<std::size_t>(length - cut17));
    }

    const int integerDigits = length - fractionDigits;
    const int cut4 = integerDigits + 4;
    if (cut4 < length && digits[cut4] >= '5') incrementDigits(digits, cut4 - 1);
    while (length < cut4) digits[length++] = '0';

    int start = 0;
    while (start < integerDigits - 1 && digits[start] == '0') ++start;
    std::size_t written = 0;
    for (int i = start; i < integerDigits; ++i) out[written++] = digits[i];
    out[written++] = '.';
    std::memcpy(out + written, digits + integerDigits, 4);
    return written + 4;
}

}  // namespace

std::size_t formatFixed4(double value, char *out) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);

    if (biasedExponent == 0x7FF) {
        if (mantissa != 0) {
            std::memcpy(out, "nan", 3);
            return 3;
        }
        if (negative) {
            std::memcpy(out, "-inf", 4);
            return 4;
        }
        std::memcpy(out, "inf", 3);
        return 3;
    }
    if (biasedExponent == 0 && mantissa == 0) {
        std::memcpy(out, "0.0000", 6);
        return 6;
    }

    std::size_t length = 0;
    if (negative) out[length++] = '-';

    int exponent;
    if (biasedExponent == 0) {
        exponent = 1 - 1075;
    } else {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biasedExponent - 1075;
    }
    const int trailingZeros = std::countr_zero(mantissa);
    mantissa >>= static_cast<unsigned>(trailingZeros);
    exponent += trailingZeros;

    if (exponent >= 0) {
        if (static_cast<int>(std::bit_width(mantissa)) + exponent <= 64) {
            const std::uint64_t integer = roundTo17Digits(mantissa << static_cast<unsigned>(exponent));
            length += writeUnsigned(integer, out + length);
            std::memcpy(out + length, ".0000", 5);
            return length + 5;
        }
        return length + formatExact(mantissa, exponent, out + length);
    }

    // Below 2^-15 (about 3.05e-5) the value rounds to zero in both steps.
    if (static_cast<int>(std::bit_width(mantissa)) + exponent <= -15) {
        std::memcpy(out + length, "0.0000", 6);
        return length + 6;
    }
    std::uint64_t scaled;
    if (-exponent <= 50 && scaleFraction(mantissa, -exponent, &scaled))
        return length + writeScaled(scaled, out + length);
    return length + formatExact(mantissa, exponent, out + length);
}

std::size_t formatInteger(std::int32_t value, char *out) {
    if (value >= 0) return writeUnsigned(static_cast<std::uint64_t>(value), out);
    out[0] = '-';
    return 1 + writeUnsigned(static_cast<std::uint64_t>(-std::int64_t{value}), out + 1);
}

}  // namespace quarnel::rwx
