#include "pos/embedded/TurkishCollation.h"

namespace od::embedded {

namespace {

// Next code point of UTF-8 text; a broken byte stands for itself.
char32_t Next(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (i + static_cast<std::size_t>(extra) >= s.size()) extra = 0;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

constexpr std::u32string_view kAlphabet = U"ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVWXYZ";

char32_t Upper(char32_t c) {
    switch (c) {
        case U'i': return U'İ';
        case U'ı': return U'I';
        case U'ç': return U'Ç';
        case U'ğ': return U'Ğ';
        case U'ö': return U'Ö';
        case U'ş': return U'Ş';
        case U'ü': return U'Ü';
        default: return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
    }
}

int Weight(char32_t c) {
    c = Upper(c);
    if (const auto pos = kAlphabet.find(c); pos != std::u32string_view::npos) return 0x200000 + static_cast<int>(pos);
    return static_cast<int>(c);  // digits, blanks and punctuation sort before letters
}

bool Match(const std::vector<int>& t, std::size_t ti, const std::vector<int>& p, std::size_t pi) {
    while (pi < p.size()) {
        if (p[pi] == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            if (pi == p.size()) return true;
            for (std::size_t k = ti; k <= t.size(); ++k)
                if (Match(t, k, p, pi)) return true;
            return false;
        }
        if (ti == t.size()) return false;
        if (p[pi] != '_' && p[pi] != t[ti]) return false;
        ++ti;
        ++pi;
    }
    return ti == t.size();
}

}  // namespace

std::vector<int> TurkishSortKey(std::string_view utf8) {
    std::vector<int> key;
    for (std::size_t i = 0; i < utf8.size();) key.push_back(Weight(Next(utf8, i)));
    return key;
}

bool TurkishLess(std::string_view a, std::string_view b) { return TurkishSortKey(a) < TurkishSortKey(b); }

bool TurkishLike(std::string_view text, std::string_view pattern) {
    // '%' and '_' weigh as themselves, below every letter, so they stay recognisable.
    return Match(TurkishSortKey(text), 0, TurkishSortKey(pattern), 0);
}

}  // namespace od::embedded
