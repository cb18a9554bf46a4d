// Repairs of mis-decoded Turkish text and the small writers the platform clients share.
#include <gtest/gtest.h>

#include "integration/TSiparisEntegrasyon.h"

namespace od {
namespace {

// One repair case: the mis-decoded input and the text expected back.
struct Repair {
    const char* name;
    const char* in;
    const char* out;
};

class GetirRepair : public ::testing::TestWithParam<Repair> {};
// GetirJsonToTurkish must turn each input into its expected text and leave text that needs no
// repair unchanged.
TEST_P(GetirRepair, Text) {
    EXPECT_EQ(GetirJsonToTurkish(GetParam().in), GetParam().out);
}

// The lead character is matched in either letter case, so both forms of a mis-decoded letter are
// repaired alike, and the form with two question marks inside a word becomes a plain apostrophe.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetirRepair,
    ::testing::Values(Repair{"DotlessI", "\u00c4\u00b1stanbul", "ıstanbul"},
                      Repair{"SoftGViaWindows1252", "Do\u00c4\u0178an", "Doğan"},
                      Repair{"AllLettersViaLatin1",
                             "\u00c4\u00b0\u00c4\u009e\u00c3\u009c\u00c5\u009e\u00c3\u0096\u00c3\u0087"
                             "\u00c4\u009f\u00c5\u009f",
                             "İĞÜŞÖÇğş"},
                      Repair{"IgnoresLetterCase", "\u00e4\u00b1 \u00c3\u0152", "ı Ü"},
                      Repair{"ApostropheInsideWord", "Ali\u00e2??nin d\u00c3\u00b6neri", "Ali'nin döneri"},
                      Repair{"CorrectTextUntouched", "Şişli Çiğköfte", "Şişli Çiğköfte"},
                      Repair{"PlainAscii", "Moda Sk. No 5", "Moda Sk. No 5"}),
    [](const auto& info) { return std::string(info.param.name); });

class TrendyolRepair : public ::testing::TestWithParam<Repair> {};
// Checked against the same kind of rows as the Getir repair, but the two functions part ways on
// the rows below.
TEST_P(TrendyolRepair, Text) {
    EXPECT_EQ(TrendyolJsonToTurkish(GetParam().in), GetParam().out);
}

// Here a three-byte sequence becomes the typographic apostrophe, the question-mark form is left as
// it is, and a lead byte with nothing after it at the end stays in place rather than being
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrendyolRepair,
    ::testing::Values(Repair{"TwoByteSequences", "K\u00c4\u00b1l\u00c4\u00b1\u00c3\u00a7", "Kılıç"},
                      Repair{"ThreeByteSequence", "Ali\u00e2\u0080\u0099nin", "Ali\u2019nin"},
                      // Windows-1252 turns 9F into U+0178, which the re-decoding cannot take:
                      // the fixed replacements still repair it.
                      Repair{"Windows1252SoftG", "Do\u00c4\u0178an", "Doğan"},
                      // Letters already written correctly are kept, and so is everything after them.
                      Repair{"CorrectLetterThenPlain", "Ayşe Hanım", "Ayşe Hanım"},
                      Repair{"CorrectAndMisdecodedMixed", "Kadıköy \u00c3\u00bcst kat", "Kadıköy üst kat"},
                      Repair{"NoApostropheRow", "Ali\u00e2??nin", "Ali\u00e2??nin"},
                      Repair{"UnfinishedSequenceAtEnd", "abc\u00c3", "abc\u00c3"},
                      Repair{"PlainAscii", "Lahmacun", "Lahmacun"}),
    [](const auto& info) { return std::string(info.param.name); });

// Strings come back unescaped, numbers as JSON prints them and an object without its quotes; a
// null member exists but is not set, and a lookup with the wrong letter case finds nothing.
TEST(ClientJsonReading, MemberTextIsTheDecodedValue) {
    const Json reply =
        Json::parse(R"({"note":"kapıyı \"yavaş\" çal","price":12.5,"id":42,"obj":{"a":"b"},"n":null})");
    EXPECT_EQ(MemberText(reply["note"]), "kapıyı \"yavaş\" çal");
    EXPECT_EQ(MemberText(reply["price"]), "12.5");
    EXPECT_EQ(MemberText(reply["id"]), "42");
    EXPECT_EQ(MemberText(reply["obj"]), "{a:b}");
    EXPECT_EQ(PrintedValue(reply["n"]), "null");
    EXPECT_FALSE(IsSet(FindMember(reply, "n")));
    EXPECT_EQ(FindMember(reply, "Note"), nullptr);  // names are case-sensitive
}

// The second argument chooses trimming: a string of blanks and a tab counts as filled only when it
// is not trimmed, and an empty string is never filled.
TEST(ClientJsonReading, FilledTrimsOnlyWhenAsked) {
    const Json spaces = "  \t";
    EXPECT_FALSE(IsFilled(&spaces, true));
    EXPECT_TRUE(IsFilled(&spaces, false));
    const Json empty = "";
    EXPECT_FALSE(IsFilled(&empty, false));
}

// The packageId value holds a quote, a comma and a backslash that would read as further members if
// left unescaped; members keep the order they were set in, the given separator goes between
// members but not inside the array, and parsing the text back gives the same object.
TEST(ClientJsonWriting, SpacedObjectEscapesValues) {
    Json body = Json::object();
    body["packageId"] = "12\", \"reasonId\": 1, \"x\\";
    body["itemIdList"] = Json::array({"11", "12"});
    body["reasonId"] = 622;
    const std::string text = WriteSpacedObject(body, ", ");
    EXPECT_EQ(text,
              R"({"packageId": "12\", \"reasonId\": 1, \"x\\", "itemIdList": ["11","12"], "reasonId": 622})");
    EXPECT_EQ(Json::parse(text), body);
}

// Base64 pads to a multiple of four (ab gives three characters and one =) and never wraps a long
// input; UrlEncode percent-encodes the slash, the plus, the space and each UTF-8 byte of a
// non-ASCII letter; MaskSecret leaves an empty string empty, masks a five-letter one whole and
// keeps the last four characters of a long one.
TEST(ClientJsonWriting, CredentialsAndSecrets) {
    EXPECT_EQ(Base64Encode("sim-api-key:sim-api-secret"), "c2faHKNoaF7lQDh2z2xaRUHoiL7mMNHpJNM=");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    const std::string longCredentials(120, 'k');
    EXPECT_EQ(Base64Encode(longCredentials).find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(UrlEncode("getir-sim/anahtar+1 ş"), "getir-sim%2Fanahtar%2B1%20%C5%9F");
    EXPECT_EQ(MaskSecret(""), "");
    EXPECT_EQ(MaskSecret("short"), "****");
    EXPECT_EQ(MaskSecret("a-long-api-secret-9f3c"), "****9f3c");
}

// Every secret of a text masked wherever and however it is written; the text around it kept.
TEST(MaskSecretsIn, MasksEachSecretAsItIsWritten) {
    const std::string key = "getir-gizli/anahtar+1";  // needs URL-encoding and JSON "\/"
    const std::string token = "getir-tk-0001-9e3779b1";
    // Each case lists the secrets, the text holding them and the text expected once they are
    // masked.
    struct Case {
        const char* name;
        std::vector<std::string> secrets;
        std::string text;
        std::string masked;
    } cases[] = {
        {"in clear", {token}, "token " + token + " expired", "token ****79b1 expired"},
        {"URL-encoded in a query",
         {key},
         "Url : http://relay/restaurants/GetToken?isTest=false&restaurantSecretKey=getir-gizli%2Fanahtar%2B1 "
         "Data : ",
         "Url : http://relay/restaurants/GetToken?isTest=false&restaurantSecretKey=****ar+1 Data : "},
        {"JSON-escaped quote and backslash",
         {"pa\"ss\\word-long-9f3c"},
         R"({"token":"pa\"ss\\word-long-9f3c","isOpen":true})",
         R"({"token":"****9f3c","isOpen":true})"},
        {"JSON with the slash escaped",
         {key},
         R"({"key":"getir-gizli\/anahtar+1"})",
         R"({"key":"****ar+1"})"},
        {"JSON with letters beyond ASCII escaped",
         {"şifre-çok-gizli-1"},
         R"({"password":"\u015fifre-\u00e7ok-gizli-1"})",
         R"({"password":"****li-1"})"},
        {"repeated", {token}, token + " / " + token, "****79b1 / ****79b1"},
        {"back to back", {token}, token + token, "****79b1****79b1"},
        {"short secret masked whole", {"ab12x"}, "user ab12x, again ab12x", "user ****, again ****"},
        {"empty secret ignored", {"", token}, "nothing secret, " + token, "nothing secret, ****79b1"},
        {"none present", {key, token}, "Getir Yemek  [ErrorCode : 500]", "Getir Yemek  [ErrorCode : 500]"},
        {"one inside another", {token, "tk-0001"}, "t=" + token + ";", "t=****79b1;"},
        {"inside another, ending together", {token, "9e3779b1"}, "t=" + token, "t=****"},
        {"two overlapping: no middle left in clear",
         {"secret-alpha-123", "123-beta-secret"},
         "x secret-alpha-123-beta-secret y",
         "x ****cret y"},
        {"overlapping itself", {"abababababab"}, "abababababababab!", "****abab!"},
        {"multi-byte last letters", {"çok-gizli-anahtar-ğüşö"}, "k=çok-gizli-anahtar-ğüşö", "k=****ğüşö"},
    };
    // Overlapping matches are merged into one mask, so no part of the middle stays in clear: the
    // two secrets sharing 123 leave only cret, and a secret overlapping itself leaves only abab.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string masked = MaskSecretsIn(c.text, c.secrets);
        EXPECT_EQ(masked, c.masked);
        // Masking what is already masked changes nothing: the masks hold no secret.
        EXPECT_EQ(MaskSecretsIn(masked, c.secrets), masked);
    }
}

}  // namespace
}  // namespace od
