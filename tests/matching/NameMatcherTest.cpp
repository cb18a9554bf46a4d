// Names the restaurant typed into the POS against the names a platform lists.
#include <gtest/gtest.h>

#include "matching/NameMatcher.h"

namespace od {
namespace {

TEST(NameMatcher, FoldingIsTurkishAndAccentBlind) {
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Izgara Köfte", "izgara kofte"},
        {"IZGARA KOFTE", "izgara kofte"},
        {"İSKENDER", "iskender"},
        {"ışık", "isik"},
        {"ÇĞÖŞÜ çğöşü", "cgosu cgosu"},
        {"Kâğıt Kebabı", "kagit kebabi"},
        {"  Baklava (4 Dilim)  ", "baklava 4 dilim"},
        {"Su-500ml", "su 500ml"},
        {"", ""},
        {"...", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FoldName(c.text), c.folded);
    }
}

// Pairs a restaurant meets: the same dish spelled twice, and dishes that only look alike.
TEST(NameMatcher, SimilarityOfNamePairs) {
    struct Case {
        const char* platform;
        const char* pos;
        bool alike;  // at or above the suggestion threshold
    } cases[] = {
        {"Izgara Köfte", "IZGARA KOFTE", true},
        {"İşkembe Çorbası", "ISKEMBE CORBASI", true},
        {"Yayla Çorbası", "YOGURTLU YAYLA CORBA", true},  // the possessive ending
        {"Şalgam Suyu", "Şalgam", true},
        {"Karışık Izgara Tabağı (4 Kişilik)", "KARISIK IZGARA (4 KISILIK)", true},
        {"Ekstra Köfte (3 Adet)", "3 ADET KOFTE", true},  // word order does not matter
        {"Şekersiz (Zero)", "Şekersiz", true},
        {"Mercimek Çorbası", "Ezogelin Çorbası", false},
        {"Patlıcan Kebabı", "PATLICAN KEBAP", true},  // the possessive and the softened p
        {"Tavuk Şiş Dürüm", "TAVUK SIS DURUM", true},
        {"Tavuk Kanadı", "TAVUK KANAT", true},  // d/t
        {"Kabak Tatlısı", "KABAK TATLI", true},
        {"Kuzu Tandır Tabağı", "KUZU TANDIR TABAK", true},  // g/k
        {"Ali Nazik", "ALI NAZIK KEBAP", true},
        {"Adana Dürüm", "ADANA KEBAP", false},
        {"Kuzu Şiş", "Kuru Fasulye", false},
        {"Kola", "Kola (330 ml)", false},
        {"Su (500 ml)", "Sütlaç", false},
        {"Pide", "Pideli Köfte Tabağı", false},  // one word of four
        {"Ayran", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " / " + c.pos);
        EXPECT_EQ(NameSimilarity(c.platform, c.pos) >= NameMatcher::kThreshold, c.alike)
            << NameSimilarity(c.platform, c.pos);
        EXPECT_DOUBLE_EQ(NameSimilarity(c.platform, c.pos), NameSimilarity(c.pos, c.platform));
    }
    EXPECT_EQ(NameSimilarity("Izgara Köfte", "IZGARA KOFTE"), 1.0);
}

TEST(NameMatcher, SuggestsOnlyAClearlyClosestCandidate) {
    const NameMatcher m(
        {"Kaşarlı Pide", "Karışık Pide", "KIYMALI PIDE", "Kıymalı Pide", "Ayran", "Adana Kebap"});
    struct Case {
        const char* name;
        int expected;  // candidate index, -1 for none
    } cases[] = {
        {"AYRAN", 4},
        {"ayran", 4},
        {"Kaşarlı Karışık Pide", -1},  // as close to two items: the user decides
        {"Kıymalı Pide", 3},           // an exact spelling wins over a folded one
        {"kiymali pide", 2},           // two items fold to it; they count as one, the first is taken
        {"Adana", 5},
        {"Lahmacun", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = m.Suggest(c.name);
        EXPECT_EQ(got ? static_cast<int>(*got) : -1, c.expected);
    }
    // Restricted to some candidates (the features of one stock item).
    EXPECT_FALSE(m.Suggest("Ayran", {0, 1}).has_value());
    EXPECT_EQ(m.Suggest("Karışık", {1, 4}), std::optional<std::size_t>(1));
}

// The suggestion cell's list: close items, the clear winner first, at most three.
TEST(NameMatcher, ClosestListsTheWinnerFirstAndTiesToo) {
    const NameMatcher m({"Kaşarlı Pide", "Karışık Pide", "KIYMALI PIDE", "Kıymalı Pide", "Kuşbaşılı Pide",
                         "PATLICAN KEBAP", "Patlıcan Musakka"});
    struct Case {
        const char* name;
        std::vector<std::size_t> closest;
    } cases[] = {
        {"Patlıcan Kebabı", {5}}, {"Kaşarlı Karışık Pide", {0, 1}},  // no winner: both offered
        {"Kıymalı Pide", {3}},  // two spellings of one item count once, the exact one
        {"Pide", {0, 1, 2}},    // four alike: the first three
        {"Lahmacun", {}},         {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.Closest(c.name), c.closest);
    }
    EXPECT_EQ(m.Closest("Kaşarlı Karışık Pide", 1).size(), 1u);
}

TEST(NameMatcher, SearchFindsFoldedText) {
    EXPECT_TRUE(NameContains("Izgara Köfte", "KOFTE"));
    EXPECT_TRUE(NameContains("İşkembe Çorbası", "iskembe"));
    EXPECT_TRUE(NameContains("Ayran", ""));
    EXPECT_FALSE(NameContains("Ayran", "kofte"));
}

}  // namespace
}  // namespace od
