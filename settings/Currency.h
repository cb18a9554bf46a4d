#pragma once
// Money as the POS keeps it: a signed count of ten-thousandths, so sums and
// database round trips stay exact to four decimals.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace od {

class Currency {
public:
    static constexpr std::int64_t kScale = 10'000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(std::int64_t tenThousandths) {
        Currency c;
        c.raw_ = tenThousandths;
        return c;
    }
    static constexpr Currency FromUnits(std::int64_t units) { return FromRaw(units * kScale); }
    // Rounds half away from zero to the nearest ten-thousandth.
    static Currency FromDouble(double value);
    // Decimal text with '.' or ',' as separator and an optional sign ("12", "-3.5", "0,25").
    // More than four decimals round half away from zero. Empty or malformed text gives nullopt.
    static std::optional<Currency> Parse(std::string_view text);

    constexpr std::int64_t Raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / kScale; }
    // Always four decimals with '.': "140.0000", "-0.5000".
    std::string ToString() const;

    constexpr Currency operator+(Currency o) const { return FromRaw(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return FromRaw(raw_ - o.raw_); }
    constexpr Currency operator-() const { return FromRaw(-raw_); }
    Currency& operator+=(Currency o) {
        raw_ += o.raw_;
        return *this;
    }
    Currency& operator-=(Currency o) {
        raw_ -= o.raw_;
        return *this;
    }
    // Multiplying by a quantity rounds to four decimals like the POS does.
    Currency operator*(double factor) const;
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t raw_ = 0;
};

// "1.234,50": thousands grouped with '.', two decimals after ',', as every window shows money.
std::string FormatMoneyTr(Currency value);

}  // namespace od
