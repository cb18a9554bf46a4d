/*
 * Runs the order detail logic, without its window, over orders that the board fixture generates
 * through the simulator and stores, once for each platform in the parameterized suite. SetUp
 * restricts the board to the parameter's platform, generates one order, ticks the board and keeps
 * the stored row's ID. Open then builds a detail over that row with fake dialogs, a recording
 * printer and a log line sink that forwards to the board. The tests drive state changes,
 * cancellation and hand-over, then check the re-read row, the simulator's request count and the
 * dialog texts shown. A second fixture swaps in a factory whose clients answer a status change
 * with null.
 */
#include <gmock/gmock.h>

#include "desk/OrderDetail.h"
#include "tests/desk/BoardFixture.h"
#include "tests/desk/RecordingTicketPrinter.h"
#include "ui/FakeDialogs.h"

namespace od::testing {
namespace {

using sim::SimPlatform;
using ::testing::HasSubstr;

// The detail window's behaviour without the window, over orders the board has stored.
class OrderDetailTest : public BoardFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        OnlyPlatform(GetParam());
        // Maps the platform constant to the simulator's enum; any parameter other than Getir or
        // Trendyol falls through to Yemeksepeti.
        const SimPlatform p = GetParam() == kPlatformGetirYemek      ? SimPlatform::GetirYemek
                              : GetParam() == kPlatformTrendyolYemek ? SimPlatform::TrendyolYemek
                                                                     : SimPlatform::YemekSepeti;
        platformId_ = sim_.GenerateOrder(p);
        Tick();
        const ResultSet row = OrderRow(GetParam(), platformId_);
        // Setup stops here unless the single Tick left exactly one stored row for this platform
        // order id.
        ASSERT_EQ(row.RowCount(), 1u);
        // rowId_ is the table's own ID and differs from platformId_, the platform's order id; Open
        // passes both to the detail.
        rowId_ = row.Value(0, "ID").AsString();
    }

    std::unique_ptr<OrderDetail> Open() {
        return std::make_unique<OrderDetail>(
            DetailServices{settings_, conn_, os_, *factory_, dialogs_,
                           [this](const std::string& line) { board_->Log(line); }, printer_},
            rowId_, platformId_);
    }
    // Reads ORDERSTATE from the table on every call, so assertions see what was written rather
    // than the detail's FSiparisDurumu field.
    std::int64_t StoredState() { return OrderRow(GetParam(), platformId_).Value(0, "ORDERSTATE").AsInt(); }

    std::string platformId_, rowId_;
    FakeDialogs dialogs_;
    RecordingTicketPrinter printer_;
};

TEST_P(OrderDetailTest, StateActionsReachThePlatformAndTheOrderRow) {
    auto detail = Open();
    ASSERT_NE(detail->OrderClient(), nullptr);
    EXPECT_EQ(detail->PlatformType, GetParam());

    // Preparing only from waiting: Getir and Trendyol orders are stored as preparing already.
    if (detail->FSiparisDurumu != 0) {
        // Clearing requests first makes the zero count below cover only what the refused Hazir
        // call might have sent.
        sim_.ClearRequests();
        EXPECT_FALSE(detail->Hazir());
        EXPECT_EQ(dialogs_.shown.back().text, OrderDetail::kOnlyWaiting);
        EXPECT_EQ(sim_.RequestCount(), 0u);
    } else {
        EXPECT_TRUE(detail->Hazir());
        EXPECT_EQ(StoredState(), 1);
    }

    // Picked up by a courier; the recorded state and courier follow.
    if (detail->YolEnabled) {
        // On failure, the board's log lines are printed to show why the platform call failed.
        EXPECT_TRUE(detail->Yol("Ahmet Kurye")) << ::testing::PrintToString(logLines_);
        EXPECT_EQ(detail->FSiparisDurumu, 2);
        EXPECT_EQ(StoredState(), 2);
        EXPECT_EQ(OrderRow(GetParam(), platformId_).Value(0, "KURYEADI").AsString(), "Ahmet Kurye");
    }

    // "Siparişi Kapat" answered Cancel does nothing; answered OK records without the platform.
    dialogs_.confirmAnswers = {false};
    // Each confirmAnswers entry answers one confirmation, so the first entry makes this close fail
    // and the second lets the next one pass.
    EXPECT_FALSE(detail->Teslim(true));
    sim_.ClearRequests();
    dialogs_.confirmAnswers = {true};
    EXPECT_TRUE(detail->Teslim(true));
    EXPECT_EQ(StoredState(), 3);
    // The state becomes 3 while the request count stays at zero, so closing with the flag set
    // writes only to the table.
    EXPECT_EQ(sim_.RequestCount(), 0u);
}

TEST_P(OrderDetailTest, CancellationNeedsAReasonAndHandOverHappensOnce) {
    auto detail = Open();
    // An empty reason id is refused before anything is sent.
    EXPECT_FALSE(detail->Cancel("", "boş"));  // no reason row selected
    const auto reasons = detail->CancelReasons();
    ASSERT_TRUE(reasons.has_value());
    ASSERT_FALSE(reasons->empty());
    // Takes the first reason the platform offered; on success the row holds state 4 and that
    // reason's message in CANCELREASON.
    ASSERT_TRUE(detail->Cancel(reasons->front().Id(), reasons->front().Message()))
        << ::testing::PrintToString(logLines_);
    EXPECT_EQ(StoredState(), 4);
    EXPECT_EQ(OrderRow(GetParam(), platformId_).Value(0, "CANCELREASON").AsString(),
              reasons->front().Message());

    EXPECT_TRUE(detail->HandOver());
    // Hand-over writes the row ID to settings key SIPARIS/SIPARISID and activates window 77
    // through the fake OS.
    EXPECT_EQ(settings_.Read("SIPARIS", "SIPARISID"), rowId_);
    EXPECT_EQ(os_.activated, std::vector<WindowHandle>{77});

    // Setting POSFISID to 0 checks that zero still counts as a receipt id: a fresh detail sees the
    // order as handed over and refuses a second hand-over with kAlreadyHandedOver.
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET POSFISID = 0 WHERE ID = ?", {DbValue::Text(rowId_)});
    auto again = Open();
    EXPECT_TRUE(again->HandedOver);  // 0 is a receipt id too
    EXPECT_FALSE(again->HandOver());
    EXPECT_EQ(dialogs_.shown.back().text, OrderDetail::kAlreadyHandedOver);
}

INSTANTIATE_TEST_SUITE_P(Platforms, OrderDetailTest,
                         ::testing::Values(kPlatformGetirYemek, kPlatformTrendyolYemek, kPlatformYemekSepeti),
                         [](const auto& info) {
                             // Each instance is named after the first three characters of the
                             // platform name followed by its numeric constant.
                             return std::string(PlatformName(info.param)).substr(0, 3) +
                                    std::to_string(info.param);
                         });

// A client that answers nothing must not be taken for a success.
class SilentClient final : public TSiparisEntegrasyon {
public:
    using TSiparisEntegrasyon::TSiparisEntegrasyon;
    ResultPtr<std::string> ChangeStatus(int, const std::string&, const std::string&, TSiparisDurumu,
                                        const std::string&, const std::string&, const std::string&,
                                        const std::string&, const std::string&) override {
        // Null stands for no answer; the test below expects Yol to fail instead of taking it as
        // success.
        return nullptr;
    }
};

class SilentFactory final : public IPlatformClientFactory {
public:
    explicit SilentFactory(TClientContext ctx) : ctx_(std::move(ctx)) {}
    std::unique_ptr<TSiparisEntegrasyon> GetirYemek(bool) override { return Make(); }
    std::unique_ptr<TSiparisEntegrasyon> YemekSepeti(const std::string&) override { return Make(); }
    std::unique_ptr<TSiparisEntegrasyon> TrendyolYemek() override { return Make(); }

private:
    // All three factory methods return the same kind of silent client, built on a copy of the
    // fixture's context.
    std::unique_ptr<TSiparisEntegrasyon> Make() { return std::make_unique<SilentClient>(ctx_, false); }
    TClientContext ctx_;
};

class OrderDetailSilentPlatform : public BoardFixture {};

TEST_F(OrderDetailSilentPlatform, NoAnswerIsLoggedAndTheStateStays) {
    OnlyPlatform(kPlatformGetirYemek);
    const std::string id = sim_.GenerateOrder(SimPlatform::GetirYemek);
    Tick();
    const std::string rowId = OrderRow(kPlatformGetirYemek, id).Value(0, "ID").AsString();

    SilentFactory silent(*context_);
    FakeDialogs dialogs;
    RecordingTicketPrinter printer;
    OrderDetail detail(DetailServices{settings_, conn_, os_, silent, dialogs,
                                      [this](const std::string& line) { board_->Log(line); }, printer},
                       rowId, id);
    // With the silent client, Yol fails, the state stays at 1 and the log gains the transition
    // error prefix.
    EXPECT_FALSE(detail.Yol(""));
    EXPECT_EQ(detail.FSiparisDurumu, 1);
    EXPECT_TRUE(LogHas("Sipariş Yola Çıktı Durumuna Geçirmede Hata : "));
}

}  // namespace
}  // namespace od::testing
