// The order history window over stored simulator orders: searching, and opening a found order
// in the order window, read-only once the platform closed it more than a day ago.
#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "FitsScreen.h"
#include "GuiFixture.h"
#include "ScreenPicture.h"
#include "desk/OrderHistoryModel.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "desk/TfrmSiparisGecmisi.h"

namespace od::testing {
namespace {

// Helpers for the history tests: each works on the fixture's connection or on a window's named
// children, so a test can age stored orders and then drive the history window the way staff would.
class HistoryWindowTest : public GuiFixture {
protected:
    // Backdates an order: stored `createdAgo` days and last changed to `state` `changedAgo`
    // days before the desk's now.
    void Age(const std::string& id, int state, double createdAgo, double changedAgo) {
        const TDateTime now = LocalNow(clock_);
        // The dates are TDateTime values in days, so subtracting 2.0 / 24 moves a date back two
        // hours. The state and both dates change in one statement.
        conn_.Execute(
            "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = ?, CREATEDATE = ?, CHANGEDATE = ? WHERE ID = "
            "?",
            {DbValue::Int(state), DbValue::Date(now - createdAgo), DbValue::Date(now - changedAgo),
             DbValue::Text(id)});
    }
    std::string Phone(const std::string& id) {
        return conn_
            .Query("SELECT CUSTOMERPHONE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?", {DbValue::Text(id)})
            .Value(0, "CUSTOMERPHONE")
            .AsString();
    }
    template <class T = QPushButton>
    static T* Find(QWidget& w, const char* name) {
        // A missing child is reported as a non-fatal failure carrying its name, and the null
        // pointer is still returned to the caller.
        auto* found = w.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void Search(TfrmSiparisGecmisi& w) { QTest::mouseClick(Find(w, "btnAra"), Qt::LeftButton); }
    static void DoubleClickRow(TfrmSiparisGecmisi& w, int row) {
        auto* grid = Find<QTableView>(w, "grdSonuc");
        // The cell is taken in the customer column, and a single click comes before the double
        // click, as a user's would.
        const QRect cell = grid->visualRect(grid->model()->index(row, OrderHistoryModel::kCustomer));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(HistoryWindowTest, APhoneTypedInAnyFormFindsTheOrderAndTheWindowFitsTheSmallestScreen) {
    StoreOrders();
    const auto [id, orderId] = NewestOrder(kPlatformGetirYemek);
    const std::string stored = Phone(id);
    // At least ten characters keep substr(size - 10) in range. For a twelve-character stored
    // number, substr(2) keeps the last ten digits.
    ASSERT_GE(stored.size(), 10u);
    TfrmSiparisGecmisi w(*desk_);
    // With the default `sized`, the window's own size is checked against the smallest screen as
    // well as its smallest size and its buttons.
    ExpectFitsSmallestScreen(w);

    // Whatever the platform stored, staff type the number as the customer says it.
    Find<QLineEdit>(w, "edtTelefon")
        ->setText(QString::fromStdString("+90 " + stored.substr(stored.size() - 10)));
    Search(w);
    ASSERT_EQ(w.Results().rowCount(), 1);
    EXPECT_EQ(w.Results().Row(0).id, id);
    EXPECT_EQ(w.Results().Row(0).orderId, orderId);
    EXPECT_THAT(Find<QLabel>(w, "lblSonuc")->text().toStdString(), ::testing::HasSubstr("1 sipariş"));

    // No demo order carries this number, so the search returns no rows and the label switches to
    // its not-found wording.
    Find<QLineEdit>(w, "edtTelefon")->setText("0212 000 00 00");
    Search(w);
    EXPECT_EQ(w.Results().rowCount(), 0);
    EXPECT_THAT(Find<QLabel>(w, "lblSonuc")->text().toStdString(), ::testing::HasSubstr("bulunamadı"));
}

// With every criterion empty, the window returns no rows and the label asks for input rather than
// listing all orders.
TEST_F(HistoryWindowTest, NoCriteriaSearchesNothingAndSaysWhatToGive) {
    StoreOrders();
    TfrmSiparisGecmisi w(*desk_);
    w.show();
    Search(w);
    EXPECT_EQ(w.Results().rowCount(), 0);
    EXPECT_THAT(Find<QLabel>(w, "lblSonuc")->text().toStdString(), ::testing::HasSubstr("girin"));
}

TEST_F(HistoryWindowTest, AnOrderClosedMoreThanADayAgoOpensReadOnlyAndStillReprints) {
    StoreOrders();
    struct Case {
        const char* name;
        int platform;
        int state;
        double changedAgo;  // days
        bool readOnly;
    };
    // Only a closed state (3 or 4) changed more than a day ago gives read-only. Two hours is 2.0 /
    // 24 ≈ 0.083 day, so that order stays editable, and so does state 1 even at two days.
    const Case cases[] = {
        {"delivered three days ago", kPlatformGetirYemek, 3, 3.0, true},
        {"cancelled two days ago", kPlatformYemekSepeti, 4, 2.0, true},
        {"delivered two hours ago", kPlatformTrendyolYemek, 3, 2.0 / 24, false},
        {"preparing since the day before yesterday", kPlatformGetirYemek, 1, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [id, orderId] = NewestOrder(c.platform);
        // Creation is set 0.1 day before the change, for example 3.1 and 3.0 days ago, so an order
        // is never changed before it was stored.
        Age(id, c.state, c.changedAgo + 0.1, c.changedAgo);
        // Both lists are cleared for each case, so the print and status checks see only this
        // case's calls.
        printer_.calls.clear();
        calls_.clear();

        TfrmSiparisGecmisi w(*desk_);
        w.show();
        Find<QLineEdit>(w, "edtSiparisNo")->setText(QString::fromStdString(orderId));
        Search(w);
        ASSERT_EQ(w.Results().rowCount(), 1);

        bool opened = false;
        // The handler is queued before the double click. The detail window opens modally and the
        // click returns only once it closes, so the timer fires inside that modal loop.
        OnNextModal<TfrmOnlineSiparisDetayi>([&](TfrmOnlineSiparisDetayi& d) {
            opened = true;
            EXPECT_EQ(d.ReadOnly(), c.readOnly);
            EXPECT_EQ(Find<QLabel>(d, "lblSaltOkunur")->isVisible(), c.readOnly);
            for (const char* button : {"btnHazir", "btnTeslim", "btnIptal", "btnAktar"}) {
                SCOPED_TRACE(button);
                EXPECT_EQ(Find(d, button)->isEnabled(), !c.readOnly);
                EXPECT_EQ(Find(d, button)->isVisible(), !c.readOnly);
            }
            if (c.readOnly) {
                // Reached without the buttons (a menu, a shortcut): nothing goes to the platform.
                d.btnTeslimClick();
                d.btnIptalClick();
                EXPECT_TRUE(calls_.empty());
                EXPECT_FALSE(Find<QWidget>(d, "pnlCancel")->isVisible());
                // These two prints give the expected printer calls in order: "order <id>" and then
                // "reprint all kitchen <id>".
                QTest::mouseClick(Find(d, "btnYazdir"), Qt::LeftButton);
                d.mnuTumunuYazdirClick();
            }
            QTest::mouseClick(Find(d, "btnClose"), Qt::LeftButton);
        });
        DoubleClickRow(w, 0);
        EXPECT_TRUE(opened);
        if (c.readOnly) {
            EXPECT_EQ(printer_.calls, (std::vector<std::string>{"order " + id, "reprint all kitchen " + id}));
        }
        // No case changes the stored state, read-only or not.
        EXPECT_EQ(StoredState(id), c.state);
    }
}

// The search runs on the desk's action worker: the window goes on painting meanwhile and
// shows the rows when the answer comes back.
TEST_F(HistoryWindowTest, TheSearchRunsOffTheWindowsThread) {
    StoreOrders();
    // The orders are stored by the same-thread desk first. The board is then rebuilt with its own
    // worker threads for the search.
    RenewBoard(true);
    TfrmSiparisGecmisi w(*desk_);
    w.show();
    Find<QComboBox>(w, "cbxDurum")->setCurrentIndex(0);
    auto* platform = Find<QComboBox>(w, "cbxPlatform");
    platform->setCurrentIndex(platform->findData(kPlatformTrendyolYemek));
    Search(w);
    // The macro keeps processing events for up to 60 s, which is how the worker's completion
    // reaches the window.
    QTRY_COMPARE_WITH_TIMEOUT(w.Results().rowCount(), 1, 60000);
    EXPECT_EQ(w.Results().Row(0).platformType, kPlatformTrendyolYemek);
    EXPECT_TRUE(Find(w, "btnAra")->isEnabled());
}

// Pictures for the README: run with ORDERDESK_SCREENSHOTS=<folder>; skipped otherwise.
TEST_F(HistoryWindowTest, Screenshots) {
    const char* out = std::getenv("ORDERDESK_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set ORDERDESK_SCREENSHOTS to a folder to take the pictures";
    const fs::path folder(out);
    fs::create_directories(folder);
    StoreOrders(2);
    // `ago` rises by 0.9 for each row across all platforms. With two rows per platform this gives
    // 0.2, 1.1, 2.0, 2.9, 3.8 and 4.7 days, and the states become 1 until ago exceeds 2, then 3 +
    // i (2.9 with i = 1 gives 4).
    double ago = 0.2;
    for (int platform : {kPlatformGetirYemek, kPlatformTrendyolYemek, kPlatformYemekSepeti}) {
        const ResultSet rs = conn_.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ?",
                                         {DbValue::Int(platform)});
        for (std::size_t i = 0; i < rs.RowCount(); ++i, ago += 0.9)
            Age(rs.Value(i, "ID").AsString(), ago > 2 ? 3 + static_cast<int>(i) : 1, ago + 0.05, ago);
    }
    TfrmSiparisGecmisi w(*desk_);
    w.show();
    Find<QCheckBox>(w, "chkTarih")->setChecked(true);
    Search(w);
    ASSERT_GT(w.Results().rowCount(), 0);
    // The short wait lets the window paint the rows before it is grabbed.
    QTest::qWait(100);
    w.grab().save(QString::fromStdString((folder / "history.png").string()));
    OnSmallestScreen(nullptr, &w).save(QString::fromStdString((folder / "screen-history.png").string()));

    OnNextModal<TfrmOnlineSiparisDetayi>([&](TfrmOnlineSiparisDetayi& d) {
        QTest::qWait(100);
        d.grab().save(QString::fromStdString((folder / "detail-readonly.png").string()));
        // Rejecting the dialog ends its modal loop, so OpenOrder returns and the test can finish.
        d.reject();
    });
    w.OpenOrder(w.Results().rowCount() - 1);  // the oldest: delivered days ago
}

}  // namespace
}  // namespace od::testing
