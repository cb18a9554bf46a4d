#include "matching/NameMatcher.h"

#include <algorithm>

#include "settings/TextCodec.h"

namespace od {
namespace {

// One code point folded to the plain lower-case letters it is compared as; empty when it
// separates words.
std::string FoldChar(char32_t c) {
    switch (c) {
        case U'I':
        case U'ı':
        case U'İ':
        case U'i':
        case U'Î':
        case U'î':
            return "i";
        case U'Ş':
        case U'ş':
            return "s";
        case U'Ç':
        case U'ç':
            return "c";
        case U'Ğ':
        case U'ğ':
            return "g";
        case U'Ö':
        case U'ö':
            return "o";
        case U'Ü':
        case U'ü':
        case U'Û':
        case U'û':
            return "u";
        case U'Â':
        case U'â':
            return "a";
        default:
            break;
    }
    if (c >= U'A' && c <= U'Z') return std::string(1, static_cast<char>(c - U'A' + U'a'));
    if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) return std::string(1, static_cast<char>(c));
    if (c >= 0x80 && c != 0xA0) {
        // Letters of other alphabets are kept as they are; they only ever meet themselves.
        std::string s;
        AppendUtf8(s, c);
        return s;
    }
    return {};
}

bool IsVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

bool WordsMeet(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::string& shorter = a.size() < b.size() ? a : b;
    const std::string& longer = a.size() < b.size() ? b : a;
    if (shorter.size() >= 4 && longer.compare(0, shorter.size(), shorter) == 0) return true;
    return shorter.size() >= 4 && WordStem(a) == WordStem(b);
}

double WordSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return 0;
    std::vector<bool> used(b.size(), false);
    std::size_t common = 0;
    for (const auto& w : a) {
        for (std::size_t k = 0; k < b.size(); ++k) {
            if (!used[k] && WordsMeet(w, b[k])) {
                used[k] = true;
                ++common;
                break;
            }
        }
    }
    return 2.0 * static_cast<double>(common) / static_cast<double>(a.size() + b.size());
}

}  // namespace

std::string WordStem(std::string_view folded) {
    std::string w(folded);
    // The possessive: "-sı/-si/-su/-sü" after a vowel, "-ı/-i/-u/-ü" after a consonant. Short
    // words keep theirs ("suyu", "kuzu"): too little is left to tell dishes apart.
    if (w.size() >= 6 && w[w.size() - 2] == 's' && (w.back() == 'i' || w.back() == 'u') &&
        IsVowel(w[w.size() - 3]))
        w.resize(w.size() - 2);
    else if (w.size() >= 5 && (w.back() == 'i' || w.back() == 'u') && !IsVowel(w[w.size() - 2]))
        w.pop_back();
    // The softened last consonant comes back hard ("kebab" -> "kebap", "kanad" -> "kanat").
    if (w.size() >= 4) {
        char& last = w.back();
        if (last == 'b') last = 'p';
        if (last == 'd') last = 't';
        if (last == 'g') last = 'k';
    }
    return w;
}

std::string FoldName(std::string_view utf8) {
    std::string out;
    bool blank = false;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Utf8Step step = NextUtf8(utf8, pos);
        const std::size_t len = step.valid && step.length ? step.length : 1;
        const std::string folded = step.valid ? FoldChar(step.codePoint) : std::string();
        pos += len;
        if (folded.empty()) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += folded;
    }
    return out;
}

std::vector<std::string> NameWords(std::string_view folded) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < folded.size()) {
        std::size_t end = folded.find(' ', start);
        if (end == std::string_view::npos) end = folded.size();
        if (end > start) words.emplace_back(folded.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

double NameSimilarity(std::string_view a, std::string_view b) {
    const std::string fa = FoldName(a), fb = FoldName(b);
    if (fa.empty() || fb.empty()) return 0;
    if (fa == fb) return 1;
    return WordSimilarity(NameWords(fa), NameWords(fb));
}

NameMatcher::NameMatcher(const std::vector<std::string>& candidates) {
    candidates_.reserve(candidates.size());
    for (const auto& c : candidates) {
        Folded f{c, FoldName(c), {}};
        f.words = NameWords(f.text);
        candidates_.push_back(std::move(f));
    }
}

std::optional<std::size_t> NameMatcher::Suggest(std::string_view name) const {
    std::vector<std::size_t> all(candidates_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return Suggest(name, all);
}

std::optional<std::size_t> NameMatcher::Suggest(std::string_view name,
                                                const std::vector<std::size_t>& among) const {
    const std::string folded = FoldName(name);
    if (folded.empty()) return std::nullopt;
    const std::vector<std::string> words = NameWords(folded);
    std::optional<std::size_t> best;
    double bestScore = 0;
    bool tie = false;
    for (std::size_t i : among) {
        if (i >= candidates_.size()) continue;
        const Folded& c = candidates_[i];
        const double score = c.text == folded ? 1.0 : WordSimilarity(words, c.words);
        if (score < kThreshold) continue;
        const bool exact = c.original == name;
        if (!best || score > bestScore + 1e-9 ||
            (exact && score > bestScore - 1e-9 && c.text == candidates_[*best].text)) {
            best = i;
            bestScore = score;
            tie = false;
        } else if (score > bestScore - 1e-9 && c.text != candidates_[*best].text) {
            tie = true;
        }
    }
    if (tie) return std::nullopt;
    return best;
}

std::vector<std::size_t> NameMatcher::Closest(std::string_view name, std::size_t most) const {
    const std::string folded = FoldName(name);
    std::vector<std::size_t> out;
    if (folded.empty() || most == 0) return out;
    const std::vector<std::string> words = NameWords(folded);
    std::vector<std::pair<double, std::size_t>> scored;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const Folded& c = candidates_[i];
        const double score = c.text == folded ? 1.0 : WordSimilarity(words, c.words);
        if (score >= kThreshold) scored.emplace_back(score, i);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const auto add = [&](std::size_t i) {
        for (std::size_t o : out)
            if (candidates_[o].text == candidates_[i].text) return;
        if (out.size() < most) out.push_back(i);
    };
    if (const auto best = Suggest(name)) add(*best);
    for (const auto& [score, i] : scored) add(i);
    return out;
}

bool NameContains(std::string_view name, std::string_view search) {
    const std::string s = FoldName(search);
    return s.empty() || FoldName(name).find(s) != std::string::npos;
}

}  // namespace od
