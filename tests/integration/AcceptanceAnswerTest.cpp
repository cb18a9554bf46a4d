// What each platform's answer to an acceptance means: the replies the platforms and their
// relays send, and the ones a proxy, a rate limiter or a broken server send in their place.
#include <gtest/gtest.h>

#include "integration/AcceptanceAnswer.h"

namespace od {
namespace {

using A = AcceptanceAnswer;

// One reply to an acceptance as a platform might send it; expected is the answer for an ordinary
// order, and each parameterised test derives its other expectations from it.
struct Reply {
    const char* name;
    int status;  // 0: no complete reply
    const char* body;
    A expected;
};

// Lets gtest print a failing case by its row name alone, instead of dumping the fields and the raw
// body.
void PrintTo(const Reply& r, std::ostream* os) {
    *os << r.name;
}

// Turns each row's name into the suffix of its test name, so names must stay unique within a suite
// and hold only letters, digits and underscores, or gtest rejects the instantiation.
std::string Named(const ::testing::TestParamInfo<Reply>& info) {
    return info.param.name;
}

// An HTML error page; the rows pair it with a 200 and a 502 to show that a page that is not JSON
// is Unknown whatever the status.
const char* const kHtml = "<html><body><h1>Service Temporarily Unavailable</h1></body></html>";

// ---- Getir Yemek's relay ----

class GetirAnswer : public ::testing::TestWithParam<Reply> {};

// Runs each row twice: with false the answer must be the row's own, and with true only a Refused
// becomes Accepted, so Unknown stays Unknown for a scheduled order too.
TEST_P(GetirAnswer, ForAnOrderAndAScheduledOrder) {
    const Reply& r = GetParam();
    EXPECT_EQ(GetirAcceptanceAnswer(r.status, r.body, false), r.expected);
    // A scheduled order's clear refusal counts: the relay verifies it later. Nothing else changes.
    const A scheduled = r.expected == A::Refused ? A::Accepted : r.expected;
    EXPECT_EQ(GetirAcceptanceAnswer(r.status, r.body, true), scheduled);
}

// The status alone decides nothing here: a 400 saying the order is already in a state counts as
// Accepted, a 400 saying the order was not found is Unknown, and a 200 whose errorResponse speaks
// of a rate limit is Unknown rather than Accepted.
INSTANTIATE_TEST_SUITE_P(
    Replies, GetirAnswer,
    ::testing::Values(
        Reply{"MessageOk", 200, R"({"message":"OK"})", A::Accepted},
        Reply{"ErrorResponseOk", 200, R"({"errorResponse":{"message":"OK"}})", A::Accepted},
        Reply{"EmptyObject", 200, "{}", A::Accepted},
        Reply{
            "AlreadyVerified", 400,
            R"({"errorResponse":{"code":400,"error":"BadRequest","message":"Order is already in state 500"}})",
            A::Accepted},
        Reply{"Refused", 400, R"({"errorResponse":{"code":400,"message":"Order is cancelled"}})", A::Refused},
        Reply{"RefusedAsText", 400, R"({"errorResponse":"geçersiz"})", A::Refused},
        Reply{"RefusedWith200", 200, R"({"message":"Geçersiz istek"})", A::Refused},
        Reply{"RateLimitIn200", 200, R"({"errorResponse":{"code":200,"message":"API rate limit exceeded"}})",
              A::Unknown},
        Reply{"RateLimit429", 429, R"({"errorResponse":{"message":"Too many requests"}})", A::Unknown},
        Reply{"NotFound404", 404, R"({"errorResponse":{"code":404,"message":"Order not found"}})",
              A::Unknown},
        Reply{"NotFoundIn400", 400, R"({"errorResponse":{"message":"Order not found"}})", A::Unknown},
        Reply{"TokenRefused", 401, R"({"errorResponse":{"message":"Token is invalid or expired"}})",
              A::Unknown},
        Reply{"ServerFault", 500, R"({"errorResponse":{"message":"down"}})", A::Unknown},
        Reply{"Html200", 200, kHtml, A::Unknown}, Reply{"Html502", 502, kHtml, A::Unknown},
        Reply{"Empty200", 200, "", A::Unknown}, Reply{"BareJsonValue", 200, "true", A::Unknown},
        Reply{"ErrorResponseWithoutMessage", 200, R"({"errorResponse":{"code":1}, "message":"yok"})",
              A::Unknown},
        Reply{"CutJson", 200, R"({"message":"O)", A::Unknown}, Reply{"NoReply", 0, "", A::Unknown}),
    Named);

// ---- Trendyol Yemek's supplier API ----

class TrendyolAnswer : public ::testing::TestWithParam<Reply> {};

// The lookup passed in answers false, the package not yet taken, so the row's answer stands; the
// counter proves it is asked exactly once for any 4xx, including 429, 404 and 401, and never for a
// 2xx, a 5xx or no reply.
TEST_P(TrendyolAnswer, WhenThePackageIsStillWaiting) {
    const Reply& r = GetParam();
    int asked = 0;
    EXPECT_EQ(TrendyolAcceptanceAnswer(r.status, r.body,
                                       [&] {
                                           ++asked;
                                           return false;
                                       }),
              r.expected);
    // The package's status is worth a request only after a 4xx answer.
    EXPECT_EQ(asked, r.status >= 400 && r.status < 500 ? 1 : 0);
}

// With the lookup answering true, every 4xx row turns Accepted, even the 404 and the 429 that
// alone would be Unknown; rows outside 4xx keep their answer because no lookup is made for them.
TEST_P(TrendyolAnswer, WhenThePackageIsTakenAlready) {
    const Reply& r = GetParam();
    const bool refusedStatus = r.status >= 400 && r.status < 500;
    EXPECT_EQ(TrendyolAcceptanceAnswer(r.status, r.body, [] { return true; }),
              refusedStatus ? A::Accepted : r.expected);
}

// A well-formed refusal body reused across statuses: only with 400 is it Refused, while with 200,
// 429, 404, 401 and 500 the same body gives Unknown.
const char* const kSupplierErrors =
    R"({"exception":"BadRequestException","errors":[{"key":"package.invalid","message":"geçersiz"}]})";

// An empty or whitespace-only body, or one whose errors are null or an empty list, is an
// acceptance; a 400 without listed errors and a plain-text OK are Unknown.
INSTANTIATE_TEST_SUITE_P(
    Replies, TrendyolAnswer,
    ::testing::Values(Reply{"Empty200", 200, "", A::Accepted}, Reply{"Blank204", 204, " \r\n", A::Accepted},
                      Reply{"NullErrors", 200, R"({"exception":null,"errors":null})", A::Accepted},
                      Reply{"NoErrorsListed", 200, R"({"errors":[]})", A::Accepted},
                      Reply{"Refused", 400, kSupplierErrors, A::Refused},
                      Reply{"RefusedWithoutErrors", 400, R"({"errors":null})", A::Unknown},
                      Reply{"ErrorsIn200", 200, kSupplierErrors, A::Unknown},
                      Reply{"RateLimit", 429, kSupplierErrors, A::Unknown},
                      Reply{"NotFound", 404, kSupplierErrors, A::Unknown},
                      Reply{"CredentialsRefused", 401, kSupplierErrors, A::Unknown},
                      Reply{"ServerFault", 500, kSupplierErrors, A::Unknown},
                      Reply{"Html200", 200, kHtml, A::Unknown}, Reply{"Text200", 200, "OK", A::Unknown},
                      Reply{"NoReply", 0, "", A::Unknown}),
    Named);

// ---- Yemeksepeti's relay ----

class YemekSepetiAnswer : public ::testing::TestWithParam<Reply> {};

// Takes no lookup callback, so the answer rests on the status and the body alone.
TEST_P(YemekSepetiAnswer, ForARow) {
    const Reply& r = GetParam();
    EXPECT_EQ(YemekSepetiAcceptanceAnswer(r.status, r.body), r.expected);
}

// A 200 whose text says the order is already accepted counts as Accepted, bare or as a JSON
// string; other texts beginning with Error, already rejected among them, stay Unknown, and only
// the 400 with an errorResponse is Refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, YemekSepetiAnswer,
    ::testing::Values(
        Reply{"MessageOk", 200, R"({"message":"OK"})", A::Accepted},
        Reply{"AlreadyAcceptedText", 200, "Error : Order abc is already accepted", A::Accepted},
        Reply{"AlreadyAcceptedJsonString", 200, R"("Error : Order abc is already accepted")", A::Accepted},
        Reply{"NotFoundText", 200, "Error : Order not found: abc", A::Unknown},
        Reply{"AlreadyRejectedText", 200, R"("Error : Order abc is already rejected")", A::Unknown},
        Reply{"ClosedText", 200, "Error : kapalı", A::Unknown},
        Reply{"Refused", 400,
              R"({"errorResponse":{"code":400,"message":"Request body is not a JSON object"}})", A::Refused},
        Reply{"RateLimitIn200", 200, R"({"errorResponse":{"message":"rate limit reached"}})", A::Unknown},
        Reply{"TokenRefused", 401, R"({"errorResponse":{"message":"Bearer token is invalid or expired"}})",
              A::Unknown},
        Reply{"ServerFault", 500, R"({"errorResponse":"down"})", A::Unknown},
        Reply{"Html200", 200, kHtml, A::Unknown}, Reply{"Empty200", 200, "", A::Unknown},
        Reply{"NoReply", 0, "", A::Unknown}),
    Named);

// The reply is cut after its 119 bytes of x rather than through the two-byte letter that follows,
// and is marked with three dots; the second case shows the CR and the LF each turning into a
// space, which leaves two spaces between the tags.
TEST(UnclearAcceptanceText, NamesTheStatusAndTheReplysStartWithoutCuttingACharacter) {
    const std::string text =
        UnclearAcceptanceText("Getir Yemek", 200, std::string(119, 'x') + "ığ" + "sonrası");
    EXPECT_EQ(text, "Getir Yemek  [ErrorCode : 200] [ErrorMessage : Kabul yanıtı anlaşılamadı] Response : " +
                        std::string(119, 'x') + "...");
    EXPECT_EQ(
        UnclearAcceptanceText("Trendyol Yemek", 200, "<html>\r\n</html>"),
        "Trendyol Yemek  [ErrorCode : 200] [ErrorMessage : Kabul yanıtı anlaşılamadı] Response : <html>  "
        "</html>");
}

}  // namespace
}  // namespace od
