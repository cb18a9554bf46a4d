// Keys, passwords and tokens never reach a file of the program folder or a log line in clear:
// the whole desk (board, order detail, journal recovery, restaurant buttons) runs against a
// simulator that fails each platform operation in turn, and after every step each file is
// searched for every configured secret and every token the simulator handed out.
#include <gmock/gmock.h>

#include <functional>
#include <iostream>
#include <set>
#include <tuple>

#include "desk/OrderDetail.h"
#include "desk/TicketPrinter.h"
#include "tests/desk/BoardFixture.h"
#include "tests/desk/RecordingTicketPrinter.h"
#include "ui/FakeDialogs.h"

namespace od::testing {
namespace {

using sim::SimFault;
using sim::SimPlatform;

// How a secret can be written into a text: as it is, in a query, inside a JSON string.
std::vector<std::string> Forms(const std::string& secret) {
    // dump() gives the secret as a quoted JSON string with its escapes. Cutting off the first and
    // last character leaves the text as it sits between the quotes inside a JSON document.
    const std::string json = Json(secret).dump();
    const std::string inJson = json.substr(1, json.size() - 2);
    std::string slashEscaped;
    // JSON writers may also escape the slash, so a secret containing "/" is searched for in that
    // form too. For a secret without a slash this form equals inJson.
    for (char c : inJson) slashEscaped += c == '/' ? std::string("\\/") : std::string(1, c);
    // The set drops forms that come out the same, as all four do for a secret of plain letters and
    // digits. Each distinct text is then searched once and the summary's form count holds no
    // repeats.
    std::set<std::string> forms{secret, UrlEncode(secret), inJson, slashEscaped};
    return {forms.begin(), forms.end()};
}

std::string ReadAll(const fs::path& file) {
    // Binary mode keeps the bytes as written, so the offsets Scan reports are byte offsets into
    // the file.
    std::ifstream f(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Each fault holds for the whole step: the board asks Getir Yemek once per branch, and a
// fault that only the first request met would leave the rest of the step succeeding.
class SecretScan : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        board_->mainWindow = 1234;
    }

    const sim::SimCredentials& Cred() const { return sim_.Credentials(); }

    // The Base64 of key:secret is the credential part of a Basic authorization header. The
    // Trendyol step echoes that header back, and it holds neither piece in clear.
    std::vector<std::string> ConfiguredSecrets() const {
        return {Cred().getirRelayKey, Cred().getirSecretKey, Cred().trendyolApiKey, Cred().trendyolApiSecret,
                Base64Encode(Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret)};
    }
    // Only tokens the simulator issued for Getir Yemek and Yemek Sepeti are collected. Trendyol
    // Yemek is covered by its configured key and secret instead.
    std::vector<std::string> IssuedTokens() const {
        std::vector<std::string> all = sim_.IssuedTokens(SimPlatform::GetirYemek);
        for (const std::string& t : sim_.IssuedTokens(SimPlatform::YemekSepeti)) all.push_back(t);
        return all;
    }
    std::string LastToken(SimPlatform p) const {
        const auto tokens = sim_.IssuedTokens(p);
        // tokens.back() is the most recent login. With none issued yet, a fixed text is returned
        // rather than reading from an empty vector.
        return tokens.empty() ? std::string("no-token-yet") : tokens.back();
    }

    // Every file of the program folder but the settings, which hold the secrets by design.
    std::vector<fs::path> ProgramFiles() const {
        std::vector<fs::path> files;
        // Walks subfolders too and lists the folder afresh on every call, so files that a later
        // step creates are picked up.
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (!e.is_regular_file()) continue;
            const std::string name = e.path().filename().string();
            // Only the file name is compared, so a file of that name in any subfolder is skipped
            // as well.
            if (name == "Servinek.ini") continue;
            files.push_back(e.path());
        }
        return files;
    }

    // Searches the program folder and the on-screen log after a step; names every find.
    void Scan(const std::string& step) {
        std::vector<std::pair<std::string, std::string>> texts;  // where, what
        // Each file is read whole on every step because earlier files can grow or be rewritten.
        // reported_ keeps these rereads from counting the same find twice.
        for (const fs::path& file : ProgramFiles()) {
            texts.emplace_back(fs::relative(file, dir_).string(), ReadAll(file));
            filesSeen_.insert(texts.back().first);
            ++fileReads_;
        }
        // Reads log lines only from where the last scan stopped, since the on-screen log keeps its
        // earlier lines.
        for (std::size_t i = linesScanned_; i < logLines_.size(); ++i)
            texts.emplace_back("log line " + std::to_string(i), logLines_[i]);
        linesScanned_ = logLines_.size();

        std::vector<std::string> secrets = ConfiguredSecrets();
        const std::vector<std::string> tokens = IssuedTokens();
        secrets.insert(secrets.end(), tokens.begin(), tokens.end());
        // Overwritten each step, so the summary reports the count from the last step, after every
        // login of the test.
        tokensLookedFor_ = tokens.size();
        for (const std::string& secret : secrets) {
            for (const std::string& form : Forms(secret)) {
                for (const auto& [where, text] : texts) {
                    // Searching again from pos + 1, rather than from past the whole form, also
                    // finds overlapping occurrences.
                    for (auto pos = text.find(form); pos != std::string::npos;
                         pos = text.find(form, pos + 1)) {
                        // The log file is searched again after every step; each find counts once.
                        if (!reported_.emplace(where, pos, form).second) continue;
                        ++found_;
                        // The excerpt starts up to 80 characters before the find and runs 200
                        // characters, so the form is shown with its surroundings. substr clips at
                        // the end of the text.
                        ADD_FAILURE() << step << ": \"" << form << "\" in clear in " << where << ": "
                                      << text.substr(pos < 80 ? 0 : pos - 80, 200);
                    }
                }
            }
        }
    }

    // What the step must have produced, so that a step which stopped failing cannot pass the
    // scan by writing nothing.
    bool Shows(const std::string& text) const {
        // Stops at the first place the text appears, checking the log before any file.
        if (LogHas(text)) return true;
        for (const fs::path& file : ProgramFiles())
            if (ReadAll(file).find(text) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<OrderDetail> Detail(int platform, const std::string& platformId) {
        const ResultSet row = OrderRow(platform, platformId);
        // Returns nullptr unless exactly one stored row matches. The steps assert on that before
        // they use the detail.
        if (row.RowCount() != 1) return nullptr;
        // The detail's log lines go to the board's log, so Scan and Shows see what the detail
        // writes.
        return std::make_unique<OrderDetail>(
            DetailServices{settings_, conn_, os_, *factory_, dialogs_,
                           [this](const std::string& line) { board_->Log(line); }, printer_},
            row.Value(0, "ID").AsString(), platformId);
    }

    std::string TrendyolPath(const std::string& rest) const {
        // Every Trendyol Yemek path sits under the configured supplier, so a fault must name the
        // same path the desk requests.
        return "/mealgw/suppliers/" + Cred().trendyolSupplierId + rest;
    }

    FakeDialogs dialogs_;
    RecordingTicketPrinter printer_;
    // Relative paths of every file read across all steps, for the summary.
    std::set<std::string> filesSeen_;
    std::size_t fileReads_ = 0, linesScanned_ = 0, tokensLookedFor_ = 0, found_ = 0;
    // One entry per where, offset and form already reported, so a find is named only once.
    std::set<std::tuple<std::string, std::size_t, std::string>> reported_;
};

TEST_F(SecretScan, NoSecretOrTokenInClearAfterAnyFailure) {
    // The Getir Yemek key may appear in the log only masked, as a query value. The first two steps
    // require this text, so a step that logs nothing cannot pass.
    const std::string secretKeyMasked = "restaurantSecretKey=" + MaskSecret(Cred().getirSecretKey);
    std::string getirOrder, trendyolPackage, ysOrder;

    // Each step sets its faults and runs the desk against them. Its required text is then checked,
    // and then the scan runs.
    struct Step {
        std::string name;
        std::function<void()> run;
        std::function<std::string()> shows;  // a text the step must leave in the log or a file
    };
    const Step steps[] = {
        {"getir token refused, 500 without body",
         [&] {
             sim_.FailPath("/restaurants/GetToken", SimFault::Status(500, "", "text/plain"));
             Tick();
             // Faults are cleared at the end of the step, so the next step starts from a working
             // platform.
             sim_.ClearFaults();
         },
         [&] { return secretKeyMasked; }},
        {"getir token refused, not JSON",
         [&] {
             sim_.FailPath("/restaurants/GetToken", SimFault::NotJson(500));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return secretKeyMasked; }},
        {"getir token refused, the relay echoes the key",
         [&] {
             // The relay's reply body carries the key both raw and URL-encoded, so both written
             // forms must be masked before the body is logged.
             sim_.FailPath(
                 "/restaurants/GetToken",
                 SimFault::Status(403,
                                  "key " + Cred().getirSecretKey + " / " + UrlEncode(Cred().getirSecretKey) +
                                      " with " + Cred().getirRelayKey + " is locked",
                                  "text/plain"));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return "key " + MaskSecret(Cred().getirSecretKey); }},
        {"getir token reply traced, the order list cut short",
         [&] {
             // The order list is cut short after a successful login. The expected trace of the
             // login reply shows the token masked.
             sim_.FailPath("/restaurants/orders", SimFault::CutShort());
             Tick();
             sim_.ClearFaults();
         },
         [&] { return "\"token\":\"" + MaskSecret(LastToken(SimPlatform::GetirYemek)) + "\""; }},
        {"getir order list refused, the relay echoes the token",
         [&] {
             sim_.FailPath("/restaurants/orders",
                           SimFault::Status(500, R"({"detail":"token )" + LastToken(SimPlatform::GetirYemek) +
                                                     R"( rejected"})"));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return "token " + MaskSecret(LastToken(SimPlatform::GetirYemek)) + " rejected"; }},
        {"getir order list is an error page, the token where the shown part ends",
         [&] {
             // The token sits right after 50 dots, which puts it where the logged excerpt of a
             // reply that is not JSON ends. The expected text shows the mask there instead of the
             // token's first letters.
             sim_.FailPath(
                 "/restaurants/orders",
                 SimFault::Status(
                     200, "<html>" + std::string(50, '.') + LastToken(SimPlatform::GetirYemek) + "</html>",
                     "text/html"));
             Tick();
             sim_.ClearFaults();
         },
         // Cut after 60 characters: the mask, not the token's first letters.
         [&] { return "yanıt JSON değil: <html>" + std::string(50, '.') + "****…"; }},
        {"getir acceptance fails, not JSON (order kept in the journal)",
         [&] {
             // The order generated here goes into the journal when acceptance fails. The next
             // step's acceptance from the journal then meets a refusal that echoes the token.
             getirOrder = sim_.GenerateOrder(SimPlatform::GetirYemek);
             sim_.FailPath("/restaurants/OrderStatus", SimFault::NotJson(500));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return "\"token\":\"" + MaskSecret(LastToken(SimPlatform::GetirYemek)) + "\""; }},
        {"getir acceptance from the journal refused, the relay echoes the body",
         [&] {
             sim_.FailPath("/restaurants/OrderStatus",
                           SimFault::Status(400, R"({"errorResponse":{"message":"bad token )" +
                                                     LastToken(SimPlatform::GetirYemek) + R"("}})"));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return "kabul edilmedi"; }},
        {"getir order stored",
         [&] {
             // A fresh order taken without faults, so the detail steps below find exactly one
             // stored row for getirOrder.
             getirOrder = sim_.GenerateOrder(SimPlatform::GetirYemek);
             Tick();
         },
         [&] { return std::string(); }},
        {"trendyol order list refused, the platform echoes the credentials",
         [&] {
             // The 401 body repeats the credentials twice: once as a Basic header and once as
             // key:secret in clear.
             sim_.FailPath(
                 TrendyolPath("/packages"),
                 SimFault::Status(
                     401,
                     "Basic " + Base64Encode(Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret) + " (" +
                         Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret + ") refused",
                     "text/plain"));
             Tick();
             sim_.ClearFaults();
         },
         [&] {
             return "Basic " +
                    MaskSecret(Base64Encode(Cred().trendyolApiKey + ":" + Cred().trendyolApiSecret));
         }},
        {"trendyol acceptance fails, not JSON",
         [&] {
             // The package number is kept for the Trendyol Yemek detail step further down.
             trendyolPackage = sim_.GenerateOrder(SimPlatform::TrendyolYemek);
             sim_.FailPath(TrendyolPath("/packages/picked"), SimFault::NotJson(500));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return std::string("PassWord : ") + MaskSecret(Cred().trendyolApiSecret); }},
        {"yemeksepeti login refused, 500 without body",
         [&] {
             ysOrder = sim_.GenerateOrder(SimPlatform::YemekSepeti);
             sim_.FailPath("/Login", SimFault::Status(500, "", "text/plain"));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return std::string("Token Alımında Hata : Yemek Sepeti"); }},
        {"yemeksepeti login reply traced, the acceptance cut short",
         [&] {
             sim_.FailPath("/YemekSepeti/OrderStatusUpdate", SimFault::CutShort());
             Tick();
             sim_.ClearFaults();
         },
         [&] { return "\"access_token\":\"" + MaskSecret(LastToken(SimPlatform::YemekSepeti)) + "\""; }},
        {"yemeksepeti acceptance fails, not JSON",
         [&] {
             // ysOrder is replaced here, and the Yemek Sepeti detail step uses this last order.
             ysOrder = sim_.GenerateOrder(SimPlatform::YemekSepeti);
             sim_.FailPath("/YemekSepeti/OrderStatusUpdate", SimFault::NotJson(500));
             Tick();
             sim_.ClearFaults();
         },
         [&] { return "\"BearerToken\":\"" + MaskSecret(LastToken(SimPlatform::YemekSepeti)) + "\""; }},
        {"getir state changes and cancel reasons fail, not JSON",
         [&] {
             sim_.FailPath("/restaurants/OrderStatus", SimFault::NotJson(500));
             sim_.FailPath("/restaurants/CancelReasons", SimFault::NotJson(500));
             auto detail = Detail(kPlatformGetirYemek, getirOrder);
             // ASSERT_NE inside the lambda returns only from the lambda. The failure is recorded,
             // and the loop still goes on to the scan.
             ASSERT_NE(detail, nullptr);
             // Each action calls a failing platform path, so every error branch it reaches writes
             // to the log before the scan.
             detail->Yol("Ahmet Kurye");
             detail->Teslim(false);
             detail->CancelReasons();
             detail->Cancel("1", "Müşteri vazgeçti");
             sim_.ClearFaults();
         },
         [&] { return std::string("Sipariş Yola Çıktı Durumuna Geçirmede Hata : Getir Yemek"); }},
        {"yemeksepeti state changes fail, not JSON",
         [&] {
             sim_.FailPath("/YemekSepeti/OrderStatusUpdate", SimFault::NotJson(500));
             auto detail = Detail(kPlatformYemekSepeti, ysOrder);
             ASSERT_NE(detail, nullptr);
             detail->Yol("Ahmet Kurye");
             detail->Cancel("TOO_BUSY", "ÇOK MEŞGUL");
             sim_.ClearFaults();
         },
         [&] { return std::string("Sipariş Durum Değiştirmede Hata : Yemek Sepeti"); }},
        {"trendyol state changes fail, not JSON",
         [&] {
             sim_.FailPath(TrendyolPath("/packages/invoiced"), SimFault::NotJson(500));
             sim_.FailPath(TrendyolPath("/packages/" + trendyolPackage), SimFault::NotJson(500));
             auto detail = Detail(kPlatformTrendyolYemek, trendyolPackage);
             ASSERT_NE(detail, nullptr);
             detail->Yol("");
             detail->Cancel("621", "Tedarik problemi");
             sim_.ClearFaults();
         },
         [&] { return std::string("Sipariş Durum Değiştirmede Hata : Hata : Trendyol Yemek"); }},
        {"restaurants opened, every platform fails, not JSON",
         [&] {
             // This step and the next end without ClearFaults; the step after them clears the
             // faults.
             sim_.FailPath("/restaurants/RestaurantStatus", SimFault::NotJson(500), 1);
             sim_.FailPath("/YemekSepeti/RestaurantsStatusUpdate", SimFault::NotJson(500), 1);
             sim_.FailPath(TrendyolPath("/restaurants/" + Cred().trendyolStoreId + "/status"),
                           SimFault::NotJson(500), 1);
             // Clicks the button of each platform once, each against its failing status path.
             for (StorePlatform p :
                  {StorePlatform::GetirYemek, StorePlatform::YemekSepeti, StorePlatform::TrendyolYemek})
                 board_->RestaurantButtonClick(p);
         },
         [&] { return std::string("Getir Yemek Dükkan Açılışında Hata : Getir Yemek"); }},
        {"restaurant opened after the tokens ran out, both logins refused",
         [&] {
             // One hour on the fake clock is what the step name calls the tokens running out. The
             // next login for each platform yields the second token that platform issues in this
             // test.
             clock_.Advance(std::chrono::hours(1));
             sim_.FailPath("/restaurants/GetToken", SimFault::NotJson(500), 1);
             sim_.FailPath("/Login", SimFault::NotJson(500), 1);
             board_->RestaurantButtonClick(StorePlatform::GetirYemek);
             board_->RestaurantButtonClick(StorePlatform::YemekSepeti);
         },
         [&] {
             return "Getir Yemek Dükkan Açılışında Hata : Token Alımında Hata : Getir Yemek  [ErrorCode : "
                    "500]";
         }},
        {"new tokens after the old ran out, the restaurants fail to open",
         [&] {
             sim_.FailPath("/restaurants/RestaurantStatus", SimFault::NotJson(500));
             sim_.FailPath("/YemekSepeti/RestaurantsStatusUpdate", SimFault::NotJson(500));
             // The fresh logins succeed and the status updates then fail, so the new Yemek Sepeti
             // token must appear only masked.
             board_->RestaurantButtonClick(StorePlatform::GetirYemek);
             board_->RestaurantButtonClick(StorePlatform::YemekSepeti);
             sim_.ClearFaults();
         },
         [&] { return "\"BearerToken\":\"" + MaskSecret(LastToken(SimPlatform::YemekSepeti)) + "\""; }},
    };

    // Steps run in order and share state: later steps use the order ids and tokens that earlier
    // steps produced.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        const std::string shown = step.shows();
        // An empty text means the step has nothing it must show. Only "getir order stored" returns
        // one.
        if (!shown.empty()) {
            EXPECT_TRUE(Shows(shown)) << "expected \"" << shown << "\"";
        }
        // The scan runs even when the step's own checks failed, so a leak is still named with its
        // step.
        Scan(step.name);
    }
    EXPECT_EQ(found_, 0u);
    // Two tokens for each platform: one login before the clock moves an hour and one after. Any
    // other count means the desk logged in more or less often than the steps expect.
    EXPECT_EQ(sim_.IssuedTokens(SimPlatform::GetirYemek).size(), 2u);
    EXPECT_EQ(sim_.IssuedTokens(SimPlatform::YemekSepeti).size(), 2u);

    std::size_t forms = 0;
    // Counts the distinct written forms per secret. A form shared by two secrets counts once for
    // each.
    for (const std::string& s : ConfiguredSecrets()) forms += Forms(s).size();
    for (const std::string& s : IssuedTokens()) forms += Forms(s).size();
    std::cout << "secret scan: " << std::size(steps) << " failure steps, " << fileReads_ << " file reads of "
              << filesSeen_.size() << " distinct files, " << linesScanned_ << " on-screen log lines; "
              << ConfiguredSecrets().size() << " configured secrets and " << tokensLookedFor_
              << " issued tokens looked for (" << forms << " written forms); " << found_
              << " occurrences in clear\n";
    // Lists every file read, so a scan that found nothing can be checked for having looked at the
    // files that matter.
    for (const std::string& f : filesSeen_) std::cout << "  scanned: " << f << "\n";
}

}  // namespace
}  // namespace od::testing
