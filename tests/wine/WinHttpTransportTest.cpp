// The WinHTTP transport against the platform simulator running natively on 127.0.0.1: the
// answers, the limits and their texts, aborts and deadlines as the libcurl transport gives
// them, and the platform clients' own texts on top. The simulator is started by ctest
// (wine_sim.sh) with the faults listed there, each on a path of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "integration/HttpTransport.h"
#include "os/Clock.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "settings/SettingKeys.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

using namespace std::chrono_literals;

// The program folder whose settings the simulator pointed at itself.
std::filesystem::path SimFolder() {
    const char* dir = std::getenv("ORDERDESK_SIM_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

class SimTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (SimFolder().empty())
            GTEST_SKIP() << "ORDERDESK_SIM_DIR unset: run through ctest, which starts the simulator";
        settings = std::make_unique<SettingsStore>(SimFolder(), SimFolder() / "dev");
        base = settings->Read(keys::kGetirRelayUrl);
        ASSERT_TRUE(base.starts_with("http://127.0.0.1:")) << base;
    }
    HttpResponse Get(SystemHttpTransport& t, const std::string& path) {
        return t.Send({"GET", base + path, {}, ""});
    }
    std::string ErrorOf(SystemHttpTransport& t, const std::string& url) {
        try {
            t.Send({"POST", url, {{"Content-Type", "application/json"}}, "{}"});
        } catch (const HttpError& e) {
            return e.what();
        }
        return "(answered)";
    }

    std::unique_ptr<SettingsStore> settings;
    std::string base;
};

HttpTransportOptions SmallLimits() {
    HttpTransportOptions o = HttpTransportOptions::WithTimeout(5s);
    o.totalTimeout = 2s;
    o.maxReplyBytes = 64 * 1024;
    return o;
}

TEST_F(SimTransportTest, AnswersCarryStatusStatusTextCharsetAndBody) {
    struct Case {
        const char* path;
        int status;
        const char* statusText;
        const char* charset;
        const char* bodyStart;
        std::size_t bodySize;  // 0 = any
    } cases[] = {
        {"/t/unavailable", 503, "Service Unavailable", "utf-8", R"({"message":"simulated failure"})", 0},
        {"/t/html", 404, "Not Found", "utf-8", "<", 0},
        // A redirect is an answer of its own on both engines, never followed.
        {"/t/moved", 302, "Found", "utf-8", R"({"message":"simulated failure"})", 0},
        // The simulator's reply to a path it does not serve, grown to just under the limit.
        {"/t/within", 404, "Not Found", "utf-8", "", 60 * 1024},
    };
    SystemHttpTransport transport(SmallLimits());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse r = Get(transport, c.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.statusText, c.statusText);
        EXPECT_TRUE(EqualsIgnoreCase(r.charset, c.charset)) << r.charset;
        EXPECT_TRUE(r.body.starts_with(c.bodyStart)) << r.body.substr(0, 80);
        if (c.bodySize) {
            EXPECT_EQ(r.body.size(), c.bodySize);
        }
        const auto type = std::find_if(r.headers.begin(), r.headers.end(), [](const auto& h) {
            return EqualsIgnoreCase(h.first, "Content-Type");
        });
        EXPECT_NE(type, r.headers.end());
    }
}

TEST_F(SimTransportTest, NoAnswerGivesTheSameTextsAsLibcurl) {
    struct Case {
        const char* path;
        HttpTransportOptions options;
        const char* error;  // "" = any text, the engine's own
    } cases[] = {
        {"/t/slow", HttpTransportOptions::WithTimeout(1s), "İşlem zaman aşımına uğradı (1000 ms)"},
        {"/t/trickle", SmallLimits(), "İşlem toplam süre sınırını aştı (2000 ms)"},
        {"/t/huge", SmallLimits(), "Yanıt çok büyük (64 KB sınırı aşıldı)"},
        {"/t/cut", SmallLimits(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SystemHttpTransport transport(c.options);
        // The text names the limit that ended the exchange.
        const std::string error = ErrorOf(transport, base + c.path);
        EXPECT_NE(error, "(answered)");
        if (*c.error) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_FALSE(error.empty());
    }
    SystemHttpTransport transport(SmallLimits());
    EXPECT_NE(ErrorOf(transport, "http://127.0.0.1:1/"), "(answered)");
}

TEST_F(SimTransportTest, AnExchangeEndsWhenAbortedOrPastItsPollDeadline) {
    struct Case {
        const char* name;
        bool abort;  // otherwise a deadline 300 ms ahead
        const char* error;
    } cases[] = {{"aborted while it hangs", true, SystemHttpTransport::kAborted},
                 {"past the poll's deadline", false, SystemHttpTransport::kPastDeadline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTransportOptions o = HttpTransportOptions::WithTimeout(60s);
        o.abort = std::make_shared<std::atomic<bool>>(false);
        SystemHttpTransport slow(o);
        if (!c.abort) slow.SetDeadline(std::chrono::steady_clock::now() + 300ms);
        auto sent = std::async(std::launch::async, [&] { return Get(slow, "/t/hang"); });
        if (c.abort) {
            std::this_thread::sleep_for(200ms);
            o.abort->store(true);
        }
        // A transport that missed the abort or the deadline ends at its 60 s time-out with
        // another text.
        try {
            sent.get();
            ADD_FAILURE() << "no answer was expected";
        } catch (const HttpError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_THROW(Get(slow, "/t/hang"), HttpError);  // later exchanges do not even start
    }
}

// The clients over WinHTTP: the Getir relay's orders arrive first in windows-1254 bytes, then
// in UTF-8, both declared; decoded by the declared charset they are the same orders. A refused
// call gives the client's own error text with the simulator's body.
TEST_F(SimTransportTest, ClientsDecodeByTheDeclaredCharsetAndWordTheirErrors) {
    SystemHttpTransport transport(SystemHttpTransport::OptionsFromSettings(*settings));
    SystemClock clock;
    const TClientContext context{*settings, nullptr, clock, transport, SimFolder()};

    TSiparisGetirYemekEntegrasyon getir(context, false);
    const auto inWindows1254 = getir.GetOrders();
    const auto inUtf8 = getir.GetOrders();
    ASSERT_EQ(inWindows1254->ErrorMessage, "");
    ASSERT_EQ(inUtf8->ErrorMessage, "");
    ASSERT_FALSE(inUtf8->Results().empty());
    ASSERT_EQ(inWindows1254->Results().size(), inUtf8->Results().size());
    bool turkish = false;
    for (std::size_t i = 0; i < inUtf8->Results().size(); ++i) {
        EXPECT_EQ(inWindows1254->Results()[i]->CustomerName, inUtf8->Results()[i]->CustomerName);
        EXPECT_EQ(inWindows1254->Results()[i]->RestaurantName, inUtf8->Results()[i]->RestaurantName);
        turkish =
            turkish || inUtf8->Results()[i]->CustomerName.find_first_of("\xC3\xC4\xC5") != std::string::npos;
    }
    EXPECT_TRUE(turkish) << "no Turkish letter among the customers: the charsets were not told apart";

    const auto refused = getir.OrderReceived("G-1");
    EXPECT_EQ(refused->ErrorMessage,
              "Getir Yemek  ErrorCode : 500] [ErrorMessage : {\"message\":\"simulated failure\"}] Url : " +
                  base + "/restaurants/OrderReceived Data : {\"orderId\": \"G-1\"}");
}

}  // namespace
}  // namespace od
