// Why the module converts numbers itself instead of calling printf("%.4f"):
// C libraries round halfway cases to even (0.03125 -> "0.0312"), write every
// integer digit of a huge value exactly, honour the locale's decimal
// separator, and are slow. The model file wants halves away from zero after
// a reduction to 17 significant digits, a '.' always, and the same bytes on
// every platform.
//
// The fast path covers every value widened from a float and most doubles
// with plain 64-bit integer arithmetic. What it cannot hold (doubles with
// more than 50 fraction bits, or of 2^31 and more that are not integers, or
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

// "0000" to "9999": the four decimals, and the integer part of a coordinate,
// are each one copy from here.
struct DigitQuads {
    char digits[10000][4];
};

constexpr DigitQuads makeDigitQuads() {
    DigitQuads quads{};
    for (int value = 0; value < 10000; ++value) {
        quads.digits[value][0] = static_cast<char>('0' + value / 1000);
        quads.digits[value][1] = static_cast<char>('0' + value / 100 % 10);
        quads.digits[value][2] = static_cast<char>('0' + value / 10 % 10);
        quads.digits[value][3] = static_cast<char>('0' + value % 10);
    }
    return quads;
}

constexpr DigitQuads kDigitQuads = makeDigitQuads();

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

// Digits of `value` in decimal; 1 for zero. 1233 / 4096 is a hair below
// log10(2), so the estimate from the bit width is the digit count or one
// less, and one comparison settles which.
int countDigits(std::uint64_t value) {
    const std::uint64_t nonZero = value | 1;
    const auto estimate = static_cast<int>((std::bit_width(nonZero) * 1233) >> 12);
    return estimate + 1 - (nonZero < kPowersOf10[estimate] ? 1 : 0);
}

// Writes `value` in decimal without leading zeros; returns the length. Pairs
// of digits are cut off from the right.
inline std::size_t writeUnsigned32(std::uint32_t value, char *out) {
    const int length = countDigits(value);
    char *cursor = out + length;
    while (value >= 100) {
        const std::uint32_t pair = value % 100;
        value /= 100;
        cursor -= 2;
        std::memcpy(cursor, kDigitPairs + 2 * pair, 2);
    }
    if (value >= 10) {
        std::memcpy(cursor - 2, kDigitPairs + 2 * value, 2);
    } else {
        cursor[-1] = static_cast<char>('0' + value);
    }
    return static_cast<std::size_t>(length);
}

// The same for any 64-bit value: the pairs that need 64-bit arithmetic are
// split off, the rest is written in the cheaper 32-bit one.
std::size_t writeUnsigned(std::uint64_t value, char *out) {
    std::uint64_t high = value;
    std::size_t lowDigits = 0;
    while (high > 0xFFFFFFFFu) {
        high /= 100;
        lowDigits += 2;
    }
    const std::size_t length = writeUnsigned32(static_cast<std::uint32_t>(high), out) + lowDigits;
    for (std::size_t end = length; end > length - lowDigits; end -= 2) {
        std::memcpy(out + end - 2, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    return length;
}

// Writes `value` in decimal without leading zeros, four digits at a time;
// returns the length. May write up to three bytes past the end, which the
// caller's next bytes overwrite.
std::size_t writeQuads(std::uint32_t value, char *out) {
    if (value >= 10000) {
        const std::size_t length = writeQuads(value / 10000, out);
        std::memcpy(out + length, kDigitQuads.digits[value % 10000], 4);
        return length + 4;
    }
    const std::size_t leadingZeros =
        (value < 10 ? 1u : 0u) + (value < 100 ? 1u : 0u) + (value < 1000 ? 1u : 0u);
    // The first digit is the lowest byte, so shifting drops the leading
    // zeros; done in a register, as a copy through memory would stall.
    static_assert(std::endian::native == std::endian::little);
    std::uint32_t quad;
    std::memcpy(&quad, kDigitQuads.digits[value], 4);
    quad >>= 8 * leadingZeros;
    std::memcpy(out, &quad, 4);
    return 4 - leadingZeros;
}

// Rounds an integer to 17 significant digits, halves away from zero.
std::uint64_t roundTo17Digits(std::uint64_t value) {
    const int digits = countDigits(value);
    if (digits <= 17) return value;
    const std::uint64_t unit = kPowersOf10[digits - 17];
    return (value + unit / 2) / unit * unit;
}

// Writes |value| = mantissa * 2^-fractionBits with four decimals, rounded as
// the format requires, for 1 <= fractionBits <= 50 and |value| < 2^31, so
// that the integer part, rounded up or not, fits 32 bits; returns the length.
inline std::size_t writeFraction(std::uint64_t mantissa, int fractionBits, char *out) {
    const std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
    auto integer = static_cast<std::uint32_t>(mantissa >> fractionBits);
    const std::uint64_t scaledFraction = (mantissa & fractionMask) * 10000;  // < 2^64
    auto decimals = static_cast<std::uint32_t>(scaledFraction >> fractionBits);
    const std::uint64_t remainder = scaledFraction & fractionMask;
    const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
    bool roundUp = remainder >= half;
    // The reduction to 17 significant digits rounds to a unit of 10^-t times
    // the last kept decimal, with t = 17 - digits(value times 10^4) >= 1. It
    // lifts a remainder that lies within half that unit below the halfway
    // point onto the halfway point, which then rounds up. Half the unit is at
    // most half / 10, so a remainder further below than half / 8 never needs
    // the division.
    if (!roundUp && half - remainder <= half >> 3) {
        const std::uint64_t scaled = std::uint64_t{integer} * 10000 + decimals;
        const int t = scaled == 0 ? 17 : 17 - countDigits(scaled);
        roundUp = half - remainder <= half / kPowersOf10[t];
    }
    if (roundUp && ++decimals == 10000) {
        decimals = 0;
        ++integer;
    }
    const std::size_t length = writeQuads(integer, out);
    out[length] = '.';
    std::memcpy(out + length + 1, kDigitQuads.digits[decimals], 4);
    return length + 5;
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

// Adds one unit at digits[last], carrying leftwards.
// Precondition: digits[0] is a spare '0' in front, which takes any carry.
void incrementDigits(char *digits, int last) {
    int i = last;
    while (digits[i] == '9') digits[i--] = '0';
    ++digits[i];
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

// Every value, the cases the short way of formatFixed4 leaves included. Kept
// out of line so that the short way need not save registers for it.
[[gnu::noinline]] std::size_t formatAnyValue(double value, char *out) {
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
    const int magnitudeBits = static_cast<int>(std::bit_width(mantissa)) + exponent;
    if (magnitudeBits <= -15) {
        std::memcpy(out + length, "0.0000", 6);
        return length + 6;
    }
    if (magnitudeBits <= 31 && exponent >= -50)
        return length + writeFraction(mantissa, -exponent, out + length);
    return length + formatExact(mantissa, exponent, out + length);
}

}  // namespace

std::size_t formatFixed4(double value, char *out) {
    // Coordinates almost always lie between 2^-15 and 2^31 and have a
    // fraction of at most 50 bits: those take the short way.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biasedExponent = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;
    if (biasedExponent - 1008 < 46) {
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const int trailingZeros = std::countr_zero(mantissa);
        const int fractionBits = 1075 - static_cast<int>(biasedExponent) - trailingZeros;
        if (fractionBits >= 1 && fractionBits <= 50) {
            const auto negative = static_cast<std::size_t>(bits >> 63);
            out[0] = '-';
            return negative + writeFraction(mantissa >> trailingZeros, fractionBits, out + negative);
        }
    }
    return formatAnyValue(value, out);
}

// A float is m * 2^-f with m < 2^24. From 2^-15 up to 2^18 (6 <= f <= 38)
// the short way below holds it in integers and needs no reduction to 17
// significant digits: the fraction of value * 10^4 lies at least 2^-f from
// one half unless it is one half, and that is more than half a unit of the
// 17th significant digit, which lies more than 4.7 + 0.3 f digits below the
// last decimal; so the reduction never moves it onto the halfway point.
// Rounding value * 10^4 once, halves away from zero, gives the same text,
// and the rounded value, below 2^18 * 10^4, fits 32 bits, so that the
// 32-bit build divides it by the constant 10^4 with one product.
namespace {

// The integer part of a coordinate below 10^4 and the full stop after it,
// as the bytes of one word in memory order, with the text's length in the
// top byte: one load and one store write it, and the length needs no
// comparisons. Only the first few hundred entries are in use in a model of
// ordinary scale.
struct IntegerPartTexts {
    std::uint64_t words[10000];
};

constexpr IntegerPartTexts makeIntegerPartTexts() {
    static_assert(std::endian::native == std::endian::little);
    IntegerPartTexts texts{};
    for (int value = 0; value < 10000; ++value) {
        char digits[5] = {};
        int length = 0;
        for (int power = value >= 1000  ? 1000
                         : value >= 100 ? 100
                         : value >= 10  ? 10
                                        : 1;
             power > 0; power /= 10)
            digits[length++] = static_cast<char>('0' + value / power % 10);
        digits[length++] = '.';
        std::uint64_t word = std::uint64_t(length) << 56;
        for (int i = 0; i < length; ++i)
            word |= std::uint64_t(static_cast<unsigned char>(digits[i])) << (8 * i);
        texts.words[value] = word;
    }
    return texts;
}

constexpr IntegerPartTexts kIntegerPartTexts = makeIntegerPartTexts();

// Floats outside the short way: below 2^-15 every value rounds to zero and
// keeps its sign, unless it is a zero; from 2^18 up, and not-a-number and
// infinities, take the conversion of doubles. Out of line, so that the short
// way need not save registers for it.
[[gnu::noinline, gnu::cold]] std::size_t formatFloatOutsideShortWay(float value, char *out) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (((bits >> 23) & 0xFF) < 112) {
        const std::size_t negative = (bits >> 31) & ((bits << 1) != 0 ? 1u : 0u);
        out[0] = '-';
        std::memcpy(out + negative, "0.0000", 6);
        return negative + 6;
    }
    return formatFixed4(value, out);
}

// An integer part of 10^4 and more, at most 26 times 10^4 in the short way;
// rare in a model of ordinary scale, so kept out of line as well.
[[gnu::noinline]] char *appendLargeIntegerPart(std::uint32_t integer, char *out) {
    const std::uint32_t high = integer / 10000;
    out += writeQuads(high, out);
    std::memcpy(out, kDigitQuads.digits[integer - high * 10000], 4);
    out[4] = '.';
    return out + 5;
}

// Writes `value` as formatFloatFixed4 does and returns the end of the text;
// may write up to eight bytes from `out` when the text is shorter, which
// `out` must have room for.
[[gnu::always_inline]] inline char *appendFloatFixed4(float value, char *out) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFF;
    if (biasedExponent - 112 > 144 - 112) [[unlikely]]
        return out + formatFloatOutsideShortWay(value, out);
    const std::uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const std::uint32_t fractionBits = 150 - biasedExponent;
    out[0] = '-';
    out += bits >> 31;
    // value * 10^4 rounded, halves away from zero: the half units of value
    // * 10^4 (mantissa * 2 * 10^4 < 2^39, exact), cut down to whole half
    // units, plus one half unit, cut down to whole units.
    const auto scaled =
        static_cast<std::uint32_t>(((std::uint64_t{mantissa} * 20000 >> fractionBits) + 1) >> 1);
    const std::uint32_t integer = scaled / 10000;
    const std::uint32_t decimals = scaled - integer * 10000;
    if (integer >= 10000) [[unlikely]] {
        out = appendLargeIntegerPart(integer, out);
    } else {
        const std::uint64_t word = kIntegerPartTexts.words[integer];
        std::memcpy(out, &word, 8);
        out += word >> 56;
    }
    std::memcpy(out, kDigitQuads.digits[decimals], 4);
    return out + 4;
}

}  // namespace

std::size_t formatFloatFixed4(float value, char *out) {
    return static_cast<std::size_t>(appendFloatFixed4(value, out) - out);
}

char *appendTabbedFloatsFixed4(float x, float y, float z, char *out) {
    out[0] = '\t';
    out = appendFloatFixed4(x, out + 1);
    out[0] = '\t';
    out = appendFloatFixed4(y, out + 1);
    out[0] = '\t';
    return appendFloatFixed4(z, out + 1);
}

std::size_t formatInteger(std::int32_t value, char *out) {
    if (value >= 0) return writeQuads(static_cast<std::uint32_t>(value), out);
    out[0] = '-';
    return 1 + writeQuads(static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)), out + 1);
}

}  // namespace quarnel::rwx
