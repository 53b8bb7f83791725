#include "tests/support/exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace quarnel::testing {
namespace {

// A non-negative decimal number: its digits, most significant first, and
// how many of them follow the decimal point.
struct Decimal {
    std::vector<std::uint8_t> digits;
    std::size_t decimals = 0;
};

// A signed number of ten-thousandths, as the fixed format writes it.
struct TenThousandths {
    bool negative = false;
    std::vector<std::uint8_t> digits;  // no leading zeros; {0} for zero
    bool operator==(const TenThousandths &) const = default;
};

void multiply(std::vector<std::uint8_t> &digits, std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        const std::uint64_t product = digits[i] * factor + carry;
        digits[i] = static_cast<std::uint8_t>(product % 10);
        carry = product / 10;
    }
    for (; carry != 0; carry /= 10) digits.insert(digits.begin(), static_cast<std::uint8_t>(carry % 10));
}

// value = m * 2^e with integer m, which is m * 2^e or m * 5^-e / 10^-e.
Decimal exactly(double magnitude) {
    if (magnitude == 0) return {{0}, 0};
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    for (; m % 2 == 0; m /= 2) ++exponent;
    Decimal decimal;
    for (; m != 0; m /= 10) decimal.digits.insert(decimal.digits.begin(), static_cast<std::uint8_t>(m % 10));
    // Factors below 2^32 keep each digit's product and carry within 64 bits.
    for (; exponent >= 30; exponent -= 30) multiply(decimal.digits, std::uint64_t{1} << 30);
    if (exponent > 0) multiply(decimal.digits, std::uint64_t{1} << exponent);
    while (exponent < 0) {
        const int step = std::min(-exponent, 13);
        std::uint64_t power = 1;
        for (int i = 0; i < step; ++i) power *= 5;
        multiply(decimal.digits, power);
        decimal.decimals += static_cast<std::size_t>(step);
        exponent += step;
    }
    return decimal;
}

// Drops every digit from `keep` on, adding one unit at the last digit kept
// when the first dropped one is 5 or more (halfway cases go away from zero,
// and anything past a 5 is more than halfway). Returns how many were dropped.
std::size_t roundAt(std::vector<std::uint8_t> &digits, std::size_t keep) {
    if (keep >= digits.size()) return 0;
    const bool up = digits[keep] >= 5;
    const std::size_t dropped = digits.size() - keep;
    digits.resize(keep);
    if (!up) return dropped;
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == 9) digits[--i] = 0;
    if (i == 0)
        digits.insert(digits.begin(), 1);
    else
        ++digits[i - 1];
    return dropped;
}

TenThousandths expectedOf(double value) {
    TenThousandths result;
    result.negative = std::signbit(value) && value != 0;
    Decimal decimal = exactly(std::fabs(value));
    if (value != 0) {
        // 17 significant digits, the digits past them in the integer part
        // becoming zeros.
        const std::size_t dropped = roundAt(decimal.digits, 17);
        const std::size_t zeros = dropped > decimal.decimals ? dropped - decimal.decimals : 0;
        decimal.digits.insert(decimal.digits.end(), zeros, 0);
        decimal.decimals -= std::min(dropped, decimal.decimals);
    }
    // Then four decimals.
    if (decimal.decimals > 4) {
        // Leading zeros give a digit to round at however small the value.
        if (decimal.digits.size() < decimal.decimals + 1)
            decimal.digits.insert(decimal.digits.begin(), decimal.decimals + 1 - decimal.digits.size(), 0);
        roundAt(decimal.digits, decimal.digits.size() - (decimal.decimals - 4));
    } else {
        decimal.digits.insert(decimal.digits.end(), 4 - decimal.decimals, 0);
    }
    std::size_t first = 0;
    while (first + 1 < decimal.digits.size() && decimal.digits[first] == 0) ++first;
    result.digits.assign(decimal.digits.begin() + static_cast<std::ptrdiff_t>(first), decimal.digits.end());
    if (result.digits.empty()) result.digits = {0};
    return result;
}

// "-"? integer digits (no leading zeros but a lone 0) "." four digits.
std::optional<TenThousandths> parse(const std::string &text) {
    TenThousandths number;
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        number.negative = true;
        ++at;
    }
    const std::size_t point = text.find('.', at);
    if (point == std::string::npos || point == at || text.size() - point != 5) return std::nullopt;
    if (text[at] == '0' && point - at > 1) return std::nullopt;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (i == point) continue;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        if (!number.digits.empty() || text[i] != '0')
            number.digits.push_back(static_cast<std::uint8_t>(text[i] - '0'));
    }
    if (number.digits.empty()) number.digits = {0};
    return number;
}

std::string render(const TenThousandths &number) {
    std::string digits;
    for (const std::uint8_t digit : number.digits) digits += static_cast<char>('0' + digit);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    // Appended piece by piece: GCC 12 at -O3 takes an operator+ chain here
    // for an overlapping copy (-Wrestrict).
    std::string text = number.negative ? "-" : "";
    text.append(digits, 0, digits.size() - 4);
    text += '.';
    text.append(digits, digits.size() - 4, 4);
    return text;
}

}  // namespace

std::string exactFixed4(double value) { return render(expectedOf(value)); }

std::string checkFixed4(const std::string &text, double value) {
    const std::optional<TenThousandths> written = parse(text);
    if (!written) return "\"" + text + "\" is not a four-decimal number";
    const TenThousandths expected = expectedOf(value);
    if (*written == expected) return "";
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a", value);
    return "\"" + text + "\" for " + exact + ", which rounds to " + render(expected);
}

}  // namespace quarnel::testing
