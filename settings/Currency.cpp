/*
 * Converts Currency, a signed count of ten-thousandths, to and from doubles and decimal text, and
 * formats it as two-decimal display text. Parse reads the digits by hand and checks for overflow,
 * so malformed or oversized text gives nullopt instead of a wrapped value.
 */
#include "settings/Currency.h"

#include <cmath>
#include <cstdlib>

namespace od {

Currency Currency::FromDouble(double value) {
    // llround rounds half away from zero, so 1.23456 becomes 12345.6 and then raw 12346.
    return FromRaw(static_cast<std::int64_t>(std::llround(value * kScale)));
}

std::optional<Currency> Currency::Parse(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t units = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    bool seenSep = false;
    bool anyDigit = false;
    for (char c : text) {
        if (c == '.' || c == ',') {
            // A second separator is rejected, so grouped text such as "1.234,5" does not parse.
            if (seenSep) return std::nullopt;
            seenSep = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        anyDigit = true;
        int d = c - '0';
        if (!seenSep) {
            // This checks that units * 10 + d still fits before multiplying.
            if (units > (INT64_MAX - d) / 10) return std::nullopt;
            units = units * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == 4) {
            roundUp = d >= 5;
            ++fracDigits;
        }
    }
    // A lone sign or separator has no digits and is rejected.
    if (!anyDigit) return std::nullopt;
    // The fraction is padded to four digits, so "3.5" gives frac 5000.
    for (int i = fracDigits; i < 4; ++i) frac *= 10;
    std::int64_t raw = 0;
    if (__builtin_mul_overflow(units, kScale, &raw) ||
        __builtin_add_overflow(raw, frac + (roundUp ? 1 : 0), &raw))
        return std::nullopt;
    // "-0" yields raw 0.
    return FromRaw(negative ? -raw : raw);
}

std::string Currency::ToString() const {
    std::int64_t a = raw_ < 0 ? -raw_ : raw_;
    std::string frac = std::to_string(a % kScale);
    // The remainder is padded to four digits, so raw 12 becomes "0.0012".
    frac.insert(0, 4 - frac.size(), '0');
    return (raw_ < 0 ? "-" : "") + std::to_string(a / kScale) + "." + frac;
}

Currency Currency::operator*(double factor) const {
    return FromRaw(static_cast<std::int64_t>(std::llround(static_cast<double>(raw_) * factor)));
}

std::string FormatMoneyTr(Currency value) {
    // The raw value is rounded to hundredths, half away from zero. Raw 12345 gives 123 with a
    // remainder of 45 and formats as "1,23". Raw -12350 has a remainder of -50 and gives -124.
    std::int64_t cents = value.Raw() / 100;
    if (const std::int64_t rest = value.Raw() % 100; rest >= 50)
        ++cents;
    else if (rest <= -50)
        --cents;
    const bool negative = cents < 0;
    if (negative) cents = -cents;
    std::string units = std::to_string(cents / 100);
    // A '.' goes in every three digits from the right: "1234567" gets one at 4 and one at 1,
    // giving "1.234.567".
    for (int i = static_cast<int>(units.size()) - 3; i > 0; i -= 3)
        units.insert(static_cast<std::size_t>(i), ".");
    const std::int64_t frac = cents % 100;
    return (negative ? "-" : "") + units + "," + (frac < 10 ? "0" : "") + std::to_string(frac);
}

}  // namespace od
