// The two number formats: tables of cases by class, built from exact values,
// and millions of generated floats and doubles checked against an exact
// oracle: the C library's full decimal expansion, rounded here by decimal
// string arithmetic (17 significant digits, then four decimals, halves away
// from zero both times).
#include "rwx/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "tests/support/exact_decimal.h"

namespace quarnel::rwx {
namespace {

std::string fixed4(double value) {
    char text[kFixedFormatMaxLength];
    return std::string(text, formatFixed4(value, text));
}

std::string integer(std::int32_t value) {
    char text[kIntegerFormatMaxLength];
    return std::string(text, formatInteger(value, text));
}

// Adds one unit at digits[last] with carry; returns true when a new leading
// digit is needed.
bool incrementDecimal(std::string &digits, std::size_t last) {
    for (std::size_t i = last + 1; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// The oracle: independent of the module's conversion.
std::string oracleFixed4(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return "0.0000";
    // value = m * 2^(e - 53) with an integer m, so 53 - e decimals hold it
    // exactly (1074 for the smallest subnormal).
    int exponent;
    std::frexp(value, &exponent);
    const int decimals = std::max(5, 53 - exponent);
    char buffer[1500];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
    const std::string text = buffer;
    const std::size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1);
    std::size_t integerDigits = point;

    const std::size_t first = digits.find_first_not_of('0');
    if (first + 17 < digits.size()) {
        const bool up = digits[first + 17] >= '5';
        std::fill(digits.begin() + static_cast<std::ptrdiff_t>(first + 17), digits.end(), '0');
        if (up && incrementDecimal(digits, first + 16)) {
            digits.insert(digits.begin(), '1');
            ++integerDigits;
        }
    }
    const bool up = digits[integerDigits + 4] >= '5';
    digits.resize(integerDigits + 4);
    if (up && incrementDecimal(digits, integerDigits + 3)) {
        digits.insert(digits.begin(), '1');
        ++integerDigits;
    }
    std::string integerPart = digits.substr(0, integerDigits);
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size() - 1));
    return (value < 0 ? "-" : "") + integerPart + "." + digits.substr(integerDigits, 4);
}

struct Case {
    double value;
    const char *text;
};

void expectCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        EXPECT_EQ(fixed4(c.value), c.text) << std::hexfloat << c.value;
        EXPECT_EQ(oracleFixed4(c.value), c.text) << "oracle, " << std::hexfloat << c.value;
    }
}

TEST(FixedFormat, HalfwayCasesGoAwayFromZero) {
    expectCases({
        {0.03125, "0.0313"},
        {-0.03125, "-0.0313"},
        {0.15625, "0.1563"},
        {1.03125, "1.0313"},
        {0.09375, "0.0938"},
        {-2.46875, "-2.4688"},
        {1023.96875, "1023.9688"},
        {8388607.90625, "8388607.9063"},
    });
}

TEST(FixedFormat, StoredFloatDecidesNotTheDecimalItApproximates) {
    expectCases({
        {0.00005f, "0.0000"},      // just below 0.00005
        {9.99995f, "10.0000"},     // just above 9.99995: carries into a new digit
        {123.45675f, "123.4567"},  // just below the tie
        {0.99995f, "0.9999"},      // just below
        {0.00005, "0.0001"},       // the double lies just above
        {9.99999f, "10.0000"},
        {99999.99999, "100000.0000"},
    });
}

TEST(FixedFormat, ValuesThatRoundToZeroKeepTheirSign) {
    expectCases({
        {0.0, "0.0000"},
        {-0.0, "0.0000"},
        {-0.00001f, "-0.0000"},
        {4.9e-5, "0.0000"},
        {-4.9e-5, "-0.0000"},
        {1e-300, "0.0000"},
        {std::numeric_limits<double>::denorm_min(), "0.0000"},
        {-std::numeric_limits<double>::denorm_min(), "-0.0000"},
        {std::numeric_limits<float>::denorm_min(), "0.0000"},
        {-DBL_MIN, "-0.0000"},
    });
}

TEST(FixedFormat, IntegerDigitsPastTheSeventeenthAreZero) {
    expectCases({
        {16777216.0f, "16777216.0000"},
        {1e20f, "100000002004087730000.0000"},
        {-1e20f, "-100000002004087730000.0000"},
        {1e17, "100000000000000000.0000"},
        {123456789012345678.0, "123456789012345680.0000"},
        {9223372036854775808.0, "9223372036854775800.0000"},
        {18446744073709551616.0, "18446744073709552000.0000"},
        {3.4028234663852886e38, "340282346638528860000000000000000000000.0000"},
        {99999999999999999999.0, "100000000000000000000.0000"},
    });
    const std::string max = fixed4(DBL_MAX);
    EXPECT_EQ(max, "17976931348623157" + std::string(292, '0') + ".0000");
    EXPECT_EQ(max.size(), kFixedFormatMaxLength - 1);
    EXPECT_EQ(fixed4(-DBL_MAX).size(), kFixedFormatMaxLength);
}

TEST(FixedFormat, NotANumberAndInfinitiesHaveFixedTexts) {
    expectCases({
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    });
}

TEST(FixedFormat, DecimalSeparatorIgnoresTheLocale) {
    // scripts/install-deps.sh generates this locale; without it the test
    // would prove nothing, so its absence is a failure.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale on this machine";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    const std::string libraryText = printed;
    const std::string moduleText = fixed4(1.5);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(libraryText, "1,5") << "the locale set has no decimal comma";
    EXPECT_EQ(moduleText, "1.5000");
}

TEST(IntegerFormat, Cases) {
    EXPECT_EQ(integer(0), "0");
    EXPECT_EQ(integer(7), "7");
    EXPECT_EQ(integer(19999), "19999");
    EXPECT_EQ(integer(-1), "-1");
    EXPECT_EQ(integer(std::numeric_limits<std::int32_t>::max()), "2147483647");
    EXPECT_EQ(integer(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// ---- Generated values against the oracle ------------------------------------

template <typename Generate>
void expectAllMatchOracle(int count, Generate generate) {
    int failures = 0;
    for (int i = 0; i < count && failures < 10; ++i) {
        const double value = generate();
        const std::string actual = fixed4(value);
        const std::string expected = oracleFixed4(value);
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << ": wrote " << actual
                          << ", expected " << expected;
        }
    }
}

TEST(FixedFormatOracle, FloatsOfEveryBitPattern) {
    std::mt19937 random(1);
    expectAllMatchOracle(1500000, [&] {
        float value;
        do value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        while (!std::isfinite(value));
        return static_cast<double>(value);
    });
}

TEST(FixedFormatOracle, FloatsAtModelScale) {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    expectAllMatchOracle(1000000, [&] { return static_cast<double>(coordinate(random)); });
}

TEST(FixedFormatOracle, FloatTiesAndTheirNeighbours) {
    // Ties at four decimals are the odd multiples of 1/32.
    std::mt19937 random(3);
    expectAllMatchOracle(300000, [&] {
        const auto tie = static_cast<float>(static_cast<std::int32_t>(random() % (1u << 23)) * 2 + 1) / 32.0f;
        const float neighbour[] = {tie, std::nextafter(tie, 0.0f), std::nextafter(tie, 1e30f)};
        const float value = neighbour[random() % 3];
        return static_cast<double>(random() % 2 ? value : -value);
    });
}

TEST(FixedFormatOracle, DoublesOfEveryBitPattern) {
    std::mt19937_64 random(4);
    expectAllMatchOracle(200000, [&] {
        double value;
        do value = std::bit_cast<double>(random());
        while (!std::isfinite(value));
        return value;
    });
}

TEST(FixedFormatOracle, DoublesAcrossTheFastPathsEdges) {
    std::mt19937_64 random(5);
    expectAllMatchOracle(600000, [&] {
        // Exponents from 2^-20 to 2^70 with full mantissas.
        const int exponent = static_cast<int>(random() % 91) - 20;
        const double mantissa = std::ldexp(static_cast<double>(random() >> 11), -53);
        return std::ldexp(1.0 + mantissa, exponent) * (random() % 2 ? 1 : -1);
    });
}

TEST(FixedFormatOracle, DoublesNearDecimalTies) {
    // The double nearest a decimal tie may lie within the reach of the
    // reduction to 17 digits below it, and then rounds up.
    std::mt19937_64 random(6);
    expectAllMatchOracle(300000, [&] {
        const int integerDigits = static_cast<int>(random() % 13);
        std::string text = std::to_string(random() % 1000000000000ULL).substr(0, integerDigits + 1);
        // Appended piece by piece: GCC 12 at -O3 sees a false overlap in a
        // chain of std::string operator+ (-Wrestrict).
        text += '.';
        text += std::to_string(10000 + random() % 10000).substr(1);
        text += '5';
        const double tie = std::strtod(text.c_str(), nullptr);
        const double neighbour[] = {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)};
        return neighbour[random() % 3];
    });
}

// ---- The vertex lines' conversion of floats ---------------------------------

// formatFloatFixed4 takes its own short way for floats, which rounds value x
// 10^4 once instead of reducing to 17 significant digits first. Its oracle
// here does both roundings on the float's exact decimal expansion, held in a
// 128-bit integer: |value| = m * 2^p with m < 2^24 is the integer m * 2^p
// when p >= 0 (below 2^128 for every float), and m * 5^-p with -p decimals
// otherwise (below 2^128, and so is 10^(-p - 4), while -p <= 42). Smaller values go to the exact
// decimal code of the other tests' checks.
__extension__ typedef unsigned __int128 Wide;

struct PowersOf10 {
    Wide powers[39];
};

constexpr PowersOf10 makePowersOf10() {
    PowersOf10 table{};
    table.powers[0] = 1;
    for (int i = 1; i < 39; ++i) table.powers[i] = table.powers[i - 1] * 10;
    return table;
}

constexpr PowersOf10 kPowersOf10 = makePowersOf10();

Wide powerOf10(int exponent) { return kPowersOf10.powers[exponent]; }

int decimalDigitCount(Wide value) {
    int count = 1;
    while (count < 39 && value >= kPowersOf10.powers[count]) ++count;
    return count;
}

std::string wideDecimal(Wide value) {
    char digits[40];
    char *first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return std::string(first, digits + sizeof digits);
}

std::string exactFloatFixed4(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return "0.0000";
    int exponent;
    const float fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    const int p = exponent - 24;
    if (p < -42) return testing::exactFixed4(value);
    const std::string sign = value < 0 ? "-" : "";
    if (p >= 0) {
        Wide integer = Wide{mantissa} << p;
        const int digitCount = decimalDigitCount(integer);
        if (digitCount > 17) {
            const Wide unit = powerOf10(digitCount - 17);
            integer = (integer + unit / 2) / unit * unit;
        }
        return sign + wideDecimal(integer) + ".0000";
    }
    const int decimals = -p;
    Wide scaled = mantissa;
    for (int i = 0; i < decimals; ++i) scaled *= 5;  // exact: m * 2^p = m * 5^-p / 10^-p
    const int digitCount = decimalDigitCount(scaled);
    if (digitCount > 17) {
        const Wide unit = powerOf10(digitCount - 17);
        scaled = (scaled + unit / 2) / unit * unit;
    }
    if (decimals > 4) {
        const Wide unit = powerOf10(decimals - 4);
        scaled = (scaled + unit / 2) / unit;
    } else {
        scaled *= powerOf10(4 - decimals);
    }
    const auto lastFour = static_cast<int>(scaled % 10000);
    const char fourDecimals[] = {
        static_cast<char>('0' + lastFour / 1000), static_cast<char>('0' + lastFour / 100 % 10),
        static_cast<char>('0' + lastFour / 10 % 10), static_cast<char>('0' + lastFour % 10), '\0'};
    return sign + wideDecimal(scaled / 10000) + "." + fourDecimals;
}

std::string floatFixed4(float value) {
    char text[kFixedFormatMaxFloatLength];
    return std::string(text, formatFloatFixed4(value, text));
}

template <typename Generate>
void expectFloatsMatchOracle(std::uint64_t count, Generate generate) {
    int failures = 0;
    for (std::uint64_t i = 0; i < count && failures < 10; ++i) {
        const float value = generate(i);
        const std::string actual = floatFixed4(value);
        const std::string expected = exactFloatFixed4(value);
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << ": wrote " << actual
                          << ", expected " << expected;
        }
    }
}

// The oracle itself, on hand-checked texts, so that a fault in it cannot
// hide one in the conversion.
TEST(FloatFixedFormat, OracleCases) {
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {0.03125f, "0.0313"},
        {-0.03125f, "-0.0313"},
        {1.5f, "1.5000"},
        {0.1f, "0.1000"},
        {-0.0f, "0.0000"},
        {-1e-7f, "-0.0000"},
        {4.9999e-5f, "0.0000"},
        {5.0001e-5f, "0.0001"},
        {99.99997f, "100.0000"},
        {16777216.0f, "16777216.0000"},
        {1e20f, "100000002004087730000.0000"},
        {FLT_MAX, "340282346638528860000000000000000000000.0000"},
        {-FLT_MAX, "-340282346638528860000000000000000000000.0000"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(exactFloatFixed4(value), text) << "oracle, " << std::hexfloat << value;
        EXPECT_EQ(floatFixed4(value), text) << std::hexfloat << value;
    }
    EXPECT_EQ(floatFixed4(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(floatFixed4(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(floatFixed4(-std::numeric_limits<float>::infinity()), "-inf");
}

// Every float from 124 to 132, of both signs: two binades of model scale,
// the top of one where a unit of the last place is 2^-17 and the bottom of
// the next where it is 2^-16, with every tie and near-tie they hold.
TEST(FloatFixedFormat, EveryFloatOfAModelScaleRange) {
    const auto first = std::bit_cast<std::uint32_t>(124.0f);
    const auto last = std::bit_cast<std::uint32_t>(132.0f);
    expectFloatsMatchOracle(2 * std::uint64_t{last - first + 1}, [&](std::uint64_t i) {
        const auto bits = static_cast<std::uint32_t>(first + i / 2) | static_cast<std::uint32_t>(i % 2) << 31;
        return std::bit_cast<float>(bits);
    });
}

TEST(FloatFixedFormat, RandomBitPatternsOfEveryExponent) {
    std::mt19937 random(8);
    expectFloatsMatchOracle(
        200000, [&](std::uint64_t) { return std::bit_cast<float>(static_cast<std::uint32_t>(random())); });
}

// Ties at four decimals are the odd multiples of 1/32; every float is one
// from 2^-5 up to 2^19, where the short way ends, and beyond.
TEST(FloatFixedFormat, TiesAndTheirNeighbours) {
    std::mt19937 random(9);
    expectFloatsMatchOracle(300000, [&](std::uint64_t) {
        const int scale = static_cast<int>(random() % 24);
        const auto odd = static_cast<float>((random() % (1u << scale)) * 2 + 1);
        const float tie = odd / 32.0f;
        const float neighbour[] = {tie, std::nextafter(tie, 0.0f), std::nextafter(tie, 1e30f)};
        const float value = neighbour[random() % 3];
        return random() % 2 ? value : -value;
    });
}

// Around 0.00005, where values start to round to zero and keep their sign,
// and down past the smallest normal float into the subnormals.
TEST(FloatFixedFormat, ValuesNearAndBelowTheLastDecimal) {
    const auto edge = std::bit_cast<std::uint32_t>(5e-5f);
    expectFloatsMatchOracle(260000, [&](std::uint64_t i) {
        const std::uint32_t magnitude = i < 200000
                                            ? edge - 50000 + static_cast<std::uint32_t>(i / 2)
                                            : static_cast<std::uint32_t>((i - 200000) * 15887 % 0x38800000u);
        return std::bit_cast<float>(magnitude | static_cast<std::uint32_t>(i % 2) << 31);
    });
}

// The other tests' check of written numbers works from the exact binary
// value by its own arithmetic: it must agree with this file's oracle, and
// refuse any text that is not exactly the rounded value.
TEST(ExactDecimalCheck, AgreesWithTheOracleAndRefusesOtherTexts) {
    std::mt19937 random(7);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 10; ++i) {
        float value;
        do value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        while (!std::isfinite(value));
        const std::string expected = oracleFixed4(value);
        if (testing::exactFixed4(value) != expected || testing::checkFixed4(expected, value) != "") {
            ++failures;
            ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << ": "
                          << testing::exactFixed4(value) << ", the oracle " << expected;
        }
    }
    const struct {
        double value;
        const char *text;
    } refused[] = {
        {1.5, "1.5"},    {1.5, "1.50000"}, {1.5, "01.5000"}, {1.5, "+1.5000"},  {1.5, "1,5000"},
        {1.5, "1.5001"}, {1.5, "-1.5000"}, {0.0, "-0.0000"}, {-1e-7, "0.0000"}, {0.03125, "0.0312"},
        {1e20, "1e+20"}, {1.5, " 1.5000"}, {1.5, ""},
    };
    for (const auto &[value, text] : refused) EXPECT_NE(testing::checkFixed4(text, value), "") << text;
    EXPECT_EQ(testing::checkFixed4("-0.0000", -1e-7), "");
    EXPECT_EQ(testing::checkFixed4("0.0313", 0.03125), "");
}

}  // namespace
}  // namespace quarnel::rwx
