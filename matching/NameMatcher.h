#pragma once
// Suggests a POS record for a platform name. Restaurants type their menus twice, once in the
// POS and once on each platform, so the same dish arrives as "Izgara Köfte" and
// "IZGARA KOFTE": names are compared after Turkish case folding with the accents dropped, word
// by word, and a suggestion is made only when one candidate is clearly the closest.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace od {

// Lower case the Turkish way (I -> ı, İ -> i), then every Turkish letter to its plain Latin
// one (ı -> i, ş -> s, ç -> c, ğ -> g, ö -> o, ü -> u; â, î, û too); anything that is not a
// letter or a digit becomes a blank; blanks collapse. "İSKENDER (Tereyağlı)" -> "iskender tereyagli".
std::string FoldName(std::string_view utf8);

// Words of a folded name.
std::vector<std::string> NameWords(std::string_view folded);

// A folded word without its possessive ending and with its last consonant as the dictionary
// spells it: "kebabi" -> "kebap", "corbasi" -> "corba", "kanadi" -> "kanat", "tabagi" -> "tabak".
std::string WordStem(std::string_view folded);

// How alike two names are, 0 to 1: 1 when they fold to the same text; otherwise the share of
// words they have in common (Dice), where a word also meets its longer form ("çorba" and
// "çorbası") when the shorter has at least four letters, and its other Turkish form (same
// WordStem: "Kebabı" and "KEBAP").
double NameSimilarity(std::string_view a, std::string_view b);

// The candidates a name may be matched to, folded once.
class NameMatcher {
public:
    // Below this a suggestion is a guess, not a match.
    static constexpr double kThreshold = 0.6;

    explicit NameMatcher(const std::vector<std::string>& candidates);

    // Index of the candidate to suggest for name: the most similar at or above the threshold,
    // and only when no other candidate is as similar (two equally close items are a question for
    // the user, not a suggestion). Candidates that fold to the same text count once, and of
    // those the one spelled exactly as the name is taken.
    std::optional<std::size_t> Suggest(std::string_view name) const;
    // The same, among the given candidate indexes only.
    std::optional<std::size_t> Suggest(std::string_view name, const std::vector<std::size_t>& among) const;
    // The closest candidates at or above the threshold, at most `most`, the closest first: the
    // one Suggest names leads when there is one; candidates folding to one text count once.
    std::vector<std::size_t> Closest(std::string_view name, std::size_t most = 3) const;

private:
    struct Folded {
        std::string original;
        std::string text;
        std::vector<std::string> words;
    };
    std::vector<Folded> candidates_;
};

// A search text found in a name, both folded ("kofte" finds "Izgara Köfte").
bool NameContains(std::string_view name, std::string_view search);

}  // namespace od
