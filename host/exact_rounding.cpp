#include "host/exact_rounding.h"

#include <gmpxx.h>

#include <cmath>
#include <string>

namespace quarnel::host {
namespace {

mpq_class powerOfTen(long exponent) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(exponent)));
    return exponent >= 0 ? mpq_class(power) : mpq_class(1, power);
}

// The nearest integer to a value of at least zero, halves up.
mpz_class roundHalfUp(const mpq_class &value) {
    mpz_class result;
    const mpz_class twice = 2 * value.get_num() + value.get_den();
    mpz_fdiv_q(result.get_mpz_t(), twice.get_mpz_t(), mpz_class(2 * value.get_den()).get_mpz_t());
    return result;
}

// The exponent e with 10^e <= magnitude < 10^(e + 1), for a magnitude above 0.
long decimalExponent(const mpq_class &magnitude) {
    long exponent = static_cast<long>(std::floor(std::log10(magnitude.get_d())));
    while (powerOfTen(exponent) > magnitude) --exponent;
    while (powerOfTen(exponent + 1) <= magnitude) ++exponent;
    return exponent;
}

// The promised value times 10^4, of the magnitude of `value`.
mpz_class promisedTenThousandths(float value) {
    const mpq_class magnitude(std::fabs(static_cast<double>(value)));  // exact: a float is a dyadic rational
    if (magnitude == 0) return 0;
    const mpq_class unit = powerOfTen(decimalExponent(magnitude) - 16);
    const mpq_class significant = roundHalfUp(magnitude / unit) * unit;
    return roundHalfUp(significant * 10000);
}

}  // namespace

bool isFourDecimalRounding(float value, std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    if (point == 0 || point == std::string_view::npos || text.size() != point + 5) return false;
    if (point > 1 && text.front() == '0') return false;
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point) continue;
        if (text[i] < '0' || text[i] > '9') return false;
        digits += text[i];
    }
    if (negative != (value < 0)) return false;
    return mpz_class(digits, 10) == promisedTenThousandths(value);
}

}  // namespace quarnel::host
