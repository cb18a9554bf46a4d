// The order detail window driven through its buttons over stored simulator orders.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "GuiFixture.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "integration/OrderTexts.h"
#include "lookup/TfrmKuryeTanimlari.h"

namespace od::testing {
namespace {

// One platform to run the parameterised tests over; name becomes the test name's suffix.
struct PlatformCase {
    const char* name;
    int platform;
};

// Detail window tests over simulator orders stored in the database. calls_ records each state call
// the desk made, sim_ the requests the platforms received, and dialogs_ and printer_ what the user
// would have seen or printed.
class DetailWindowTest : public GuiFixture, public ::testing::WithParamInterface<PlatformCase> {
protected:
    // A stored order of the platform, set to `state` in the database before the window opens.
    std::unique_ptr<TfrmOnlineSiparisDetayi> Open(int platform, int state) {
        // Stores the simulator's orders and takes the platform's newest: id_ is the row id,
        // orderId_ the platform's order id.
        StoreOrders();
        std::tie(id_, orderId_) = NewestOrder(platform);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions
        // returning void.
        EXPECT_FALSE(id_.empty());
        // The state is written before the window exists, because the window reads it when opened.
        SetState(id_, state);
        // Clears calls_ so a test counts only the calls made through this window.
        calls_.clear();
        auto w = std::make_unique<TfrmOnlineSiparisDetayi>(*desk_, id_, orderId_, false);
        w->show();
        return w;
    }
    // Looks a child up by object name, QPushButton unless told otherwise. A missing child is
    // reported with its name, and null is returned.
    template <class T = QPushButton>
    static T* Find(QWidget& w, const char* name) {
        auto* found = w.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString Durum(QWidget& w) { return Find<QLineEdit>(w, "edtDurum")->text(); }

    // What every state action passes besides the state: Yemeksepeti orders go by row id and
    // token, the others by the platform's order id alone.
    void ExpectAddressed(const StatusCall& c, int platform) {
        EXPECT_EQ(c.platformType, platform);
        EXPECT_EQ(c.id, platform == kPlatformYemekSepeti ? id_ : orderId_);
        EXPECT_EQ(c.token, platform == kPlatformYemekSepeti ? orderId_ : "");
        EXPECT_EQ(c.posFisId, "");
    }

    // Set by each Open or by a test that picks its order itself.
    std::string id_, orderId_;
};

// A state the desk has no text of its own for (5, assigned to a branch) shows the row's.
TEST_P(DetailWindowTest, AStateWithoutItsOwnTextShowsTheRowsDescription) {
    // 5 is not among the states the desk names itself.
    auto w = Open(GetParam().platform, 5);
    EXPECT_EQ(Durum(*w), QString::fromUtf8("ŞUBEYE ATANDI"));
}

TEST_P(DetailWindowTest, StateButtonsReportToThePlatformAndRepaintOnSuccess) {
    const int platform = GetParam().platform;
    // With no couriers defined, "on the way" sends at once without opening the courier list.
    conn_.Execute("DELETE FROM TBL_ADISYON_KURYE");  // no courier list in the way
    auto w = Open(platform, 1);
    EXPECT_EQ(Durum(*w), "HAZIRLANIYOR");
    // A baseline, so the test can show the platform was contacted.
    const std::size_t before = sim_.RequestCount();

    // On the way sends state 2, then the state box and the stored row both follow.
    QTest::mouseClick(Find(*w, "btnYol"), Qt::LeftButton);
    ASSERT_EQ(calls_.size(), 1u);
    ExpectAddressed(calls_[0], platform);
    EXPECT_EQ(calls_[0].state, 2);
    EXPECT_EQ(Durum(*w), "YOLA ÇIKTI");
    EXPECT_EQ(StoredState(id_), 2);
    EXPECT_GT(sim_.RequestCount(), before) << "the platform heard of the change";

    QTest::mouseClick(Find(*w, "btnTeslim"), Qt::LeftButton);
    ASSERT_EQ(calls_.size(), 2u);
    ExpectAddressed(calls_[1], platform);
    EXPECT_EQ(calls_[1].state, 3);
    // No courier is stored, so delivery sends an empty courier name.
    EXPECT_EQ(calls_[1].kuryeAdi, "");
    EXPECT_EQ(Durum(*w), "TESLİM EDİLDİ");
    EXPECT_EQ(StoredState(id_), 3);
}

TEST_P(DetailWindowTest, FailedChangeIsLoggedAndTheStateBoxStays) {
    auto w = Open(GetParam().platform, 1);
    // The simulator answers the platform calls with a 500 carrying a message.
    sim_.FailNext(sim::SimFault::Status(500, R"({"message":"bakımda"})"), 10);

    QTest::mouseClick(Find(*w, "btnTeslim"), Qt::LeftButton);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_FALSE(calls_[0].succeeded);
    EXPECT_EQ(Durum(*w), "HAZIRLANIYOR");
    EXPECT_EQ(StoredState(id_), 1);
    // The failure goes to the log and to the lblHata label in the window, never to a dialog. The
    // state stays 1 both on screen and in the database.
    EXPECT_TRUE(LogHas("Sipariş Teslim Durumuna Geçirmede Hata : "));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(dialogs_.shown.empty()) << "platform failures go to the log, not to a box";
    // ...and into the window, where the user pressed.
    auto* message = Find<QLabel>(*w, "lblHata");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().startsWith(QString::fromUtf8("Sipariş Teslim Durumuna Geçirmede Hata : ")));

    // After faults are cleared, the same press succeeds and the message is hidden again.
    sim_.ClearFaults();
    QTest::mouseClick(Find(*w, "btnTeslim"), Qt::LeftButton);
    EXPECT_EQ(Durum(*w), QString::fromUtf8("TESLİM EDİLDİ"));
    EXPECT_FALSE(message->isVisible()) << "a success takes the message away";
}

// Whoever took the order out delivered it: the delivered state keeps the stored courier.
TEST_P(DetailWindowTest, DeliveredKeepsTheStoredCourier) {
    // The courier name is written after this window opened, so a new window is made to read it;
    // the assignment destroys the first.
    auto w = Open(GetParam().platform, 2);
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET KURYEADI = 'Ahmet Demir' WHERE ID = ?",
                  {DbValue::Text(id_)});
    w = std::make_unique<TfrmOnlineSiparisDetayi>(*desk_, id_, orderId_, false);
    w->show();
    // Delivery carries the stored courier and leaves the stored name as it was.
    QTest::mouseClick(Find(*w, "btnTeslim"), Qt::LeftButton);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_TRUE(calls_[0].succeeded);
    EXPECT_EQ(calls_[0].kuryeAdi, "Ahmet Demir");
    EXPECT_EQ(StoredState(id_), 3);
    EXPECT_EQ(conn_.Query("SELECT KURYEADI FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?", {DbValue::Text(id_)})
                  .Value(0, "KURYEADI")
                  .AsString(),
              "Ahmet Demir");
    EXPECT_EQ(Find<QLineEdit>(*w, "edtKuryeAdi")->text(), "Ahmet Demir");
}

TEST_P(DetailWindowTest, ARefusedCancellationIsShownInTheWindow) {
    auto w = Open(GetParam().platform, 1);
    // The cancel button opens the reasons panel; sBitBtn2 confirms the chosen reason.
    QTest::mouseClick(Find(*w, "btnIptal"), Qt::LeftButton);
    auto* reasons = Find<QTableWidget>(*w, "grdCancel");
    ASSERT_GT(reasons->rowCount(), 0);
    reasons->selectRow(0);
    // The platform refuses the cancellation.
    sim_.FailNext(sim::SimFault::Status(500, R"({"message":"iptal reddedildi"})"), 10);
    QTest::mouseClick(Find(*w, "sBitBtn2"), Qt::LeftButton);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_FALSE(calls_[0].succeeded);
    // On refusal the state stays 1 and the panel closes, but the window stays open with the
    // message shown.
    EXPECT_EQ(StoredState(id_), 1);
    EXPECT_TRUE(w->isVisible()) << "the user can try again";
    EXPECT_FALSE(Find<QWidget>(*w, "pnlCancel")->isVisible());
    auto* message = Find<QLabel>(*w, "lblHata");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().startsWith(QString::fromUtf8("Sipariş Durum Değiştirmede Hata : ")));
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_P(DetailWindowTest, CancelPanelListsThePlatformsReasonsAndNeedsASelection) {
    auto w = Open(GetParam().platform, 1);
    // The order's product ids are stored quoted, which is why the string starts with a double
    // quote.
    const std::string productIds = w->Detail().OrderProductIds;
    ASSERT_FALSE(productIds.empty());
    EXPECT_EQ(productIds.front(), '"');

    QTest::mouseClick(Find(*w, "btnIptal"), Qt::LeftButton);
    auto* panel = Find<QWidget>(*w, "pnlCancel");
    auto* reasons = Find<QTableWidget>(*w, "grdCancel");
    ASSERT_TRUE(panel->isVisible());
    ASSERT_GT(reasons->rowCount(), 0);
    // Column 0 numbers the reasons from 1. The hidden column 2 holds each reason's id, and column
    // 1 its text.
    EXPECT_EQ(reasons->item(0, 0)->text(), "1");
    EXPECT_TRUE(reasons->isColumnHidden(2));

    // With nothing selected, only an information box appears, and the panel stays open.
    QTest::mouseClick(Find(*w, "sBitBtn2"), Qt::LeftButton);
    EXPECT_TRUE(calls_.empty()) << "no reason selected";
    EXPECT_TRUE(dialogs_.Saw("information", OrderDetail::kChooseReason));
    EXPECT_TRUE(panel->isVisible());

    const int last = reasons->rowCount() - 1;
    reasons->selectRow(last);
    // Reads the id and text of the last reason, which the state call must carry.
    const std::string reasonId = reasons->item(last, 2)->text().toStdString();
    const std::string reasonText = reasons->item(last, 1)->text().toStdString();
    QTest::mouseClick(Find(*w, "sBitBtn2"), Qt::LeftButton);
    ASSERT_EQ(calls_.size(), 1u);
    ExpectAddressed(calls_[0], GetParam().platform);
    EXPECT_EQ(calls_[0].state, 4);
    EXPECT_EQ(calls_[0].iptalId, reasonId);
    EXPECT_EQ(calls_[0].iptalNedeni, reasonText);
    // On cancellation the quoted product id list goes in the courier field of the call.
    EXPECT_EQ(calls_[0].kuryeAdi, productIds);
    EXPECT_EQ(StoredState(id_), 4);
    // A successful cancel accepts the dialog and closes it.
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
}

// Runs each TEST_P once per platform, suffixed GetirYemek, TrendyolYemek or YemekSepeti.
INSTANTIATE_TEST_SUITE_P(Platforms, DetailWindowTest,
                         ::testing::Values(PlatformCase{"GetirYemek", kPlatformGetirYemek},
                                           PlatformCase{"TrendyolYemek", kPlatformTrendyolYemek},
                                           PlatformCase{"YemekSepeti", kPlatformYemekSepeti}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reuses the detail fixture's helpers for tests that choose their platform themselves, without
// parameters.
class DetailActionTest : public DetailWindowTest {};

TEST_F(DetailActionTest, PreparingAWaitingOrderAcceptsItOnThePlatform) {
    // A Yemeksepeti row arrives waiting; the desk's preparing button accepts it on the relay.
    auto w = Open(kPlatformYemekSepeti, 0);
    // State 0 shows as waiting.
    EXPECT_EQ(Durum(*w), "BEKLİYOR");
    QTest::mouseClick(Find(*w, "btnHazir"), Qt::LeftButton);
    ASSERT_EQ(calls_.size(), 1u);
    ExpectAddressed(calls_[0], kPlatformYemekSepeti);
    EXPECT_EQ(calls_[0].state, 1);
    EXPECT_EQ(Durum(*w), "HAZIRLANIYOR");
    EXPECT_EQ(StoredState(id_), 1);
    // The Yemeksepeti relay in the simulator keeps the statuses it received for the order; at
    // least one must have arrived.
    const auto relay = sim_.YemekSepetiOrder(orderId_);
    ASSERT_TRUE(relay);
    EXPECT_FALSE(relay->statuses.empty());
}

TEST_F(DetailActionTest, PreparingAnOrderThatIsNotWaitingOnlyShowsItsMessage) {
    // Every state past waiting refuses "preparing": only the kOnlyWaiting message, no call, no
    // request, and the stored state unchanged.
    for (int state : {1, 2, 3, 4}) {
        SCOPED_TRACE(state);
        auto w = Open(kPlatformGetirYemek, state);
        dialogs_.shown.clear();
        const std::size_t before = sim_.RequestCount();
        QTest::mouseClick(Find(*w, "btnHazir"), Qt::LeftButton);
        EXPECT_TRUE(dialogs_.Saw("information", OrderDetail::kOnlyWaiting));
        EXPECT_TRUE(calls_.empty());
        EXPECT_EQ(sim_.RequestCount(), before);
        EXPECT_EQ(StoredState(id_), state);
    }
}

// Covers a courier chosen, the no-courier entry chosen, the list closed without a choice (nothing
// sent), and no couriers at all (sent at once with no name).
TEST_F(DetailActionTest, OnTheWayTakesTheChosenCourierNoneByChoiceOrNothingWhenTheListIsClosed) {
    struct Case {
        const char* name;
        int platform;
        bool couriersDefined;
        const char* row;  // the list row chosen with "Seç"; nullptr: the list is closed
        bool sent;
        const char* courier;  // sent and shown
    } cases[] = {{"picked", kPlatformGetirYemek, true, "Ahmet Demir", true, "Ahmet Demir"},
                 {"without a courier, chosen", kPlatformTrendyolYemek, true,
                  TfrmKuryeTanimlari::kNoCourierEntry, true, ""},
                 {"list closed", kPlatformTrendyolYemek, true, nullptr, false, ""},
                 {"no courier defined", kPlatformGetirYemek, false, nullptr, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last case deletes the couriers, so the earlier cases still find them.
        if (!c.couriersDefined) conn_.Execute("DELETE FROM TBL_ADISYON_KURYE");
        auto w = Open(c.platform, 1);
        const std::size_t requests = sim_.RequestCount();
        bool listShown = false;
        QString firstRow;
        if (c.couriersDefined)
            OnNextModal<TfrmKuryeTanimlari>([&](TfrmKuryeTanimlari& list) {
                listShown = true;
                auto* grid = list.Grid();
                // The list's first row must be the no-courier entry.
                firstRow = grid->model()->index(0, 1).data().toString();
                // Closing without a choice cancels the whole "on the way" step.
                if (!c.row) return list.reject();
                // Selects the row whose name matches, then presses "Seç".
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    if (grid->model()->index(r, 1).data().toString() == QString::fromUtf8(c.row))
                        grid->selectRow(r);
                QTest::mouseClick(list.findChild<QPushButton*>("btnSec"), Qt::LeftButton);
            });
        QTest::mouseClick(Find(*w, "btnYol"), Qt::LeftButton);
        EXPECT_EQ(listShown, c.couriersDefined);
        if (c.couriersDefined) {
            EXPECT_EQ(firstRow, QString::fromUtf8(TfrmKuryeTanimlari::kNoCourierEntry));
        }
        if (!c.sent) {
            EXPECT_TRUE(calls_.empty());
            // A closed list sends nothing, and the order stays preparing.
            EXPECT_EQ(sim_.RequestCount(), requests) << "nothing went to the platform";
            EXPECT_EQ(StoredState(id_), 1);
            EXPECT_EQ(Durum(*w), "HAZIRLANIYOR");
            continue;
        }
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].state, 2);
        // The chosen name is both sent and shown; the no-courier entry sends and shows an empty
        // name.
        EXPECT_EQ(calls_[0].kuryeAdi, c.courier);
        EXPECT_EQ(Find<QLineEdit>(*w, "edtKuryeAdi")->text().toStdString(), c.courier);
        EXPECT_EQ(Durum(*w), "YOLA ÇIKTI");
    }
}

// The platform's couriers carry a "GO" package: on the way goes out invoiced without asking for
// a courier, and the window says who carries it; the restaurant's own ("STORE") picks one.
TEST_F(DetailActionTest, OnTheWayAsksForACourierOnlyWhenTheRestaurantCarriesThePackage) {
    // With "GO" no list opens, the call's courier is empty, the window shows kPlatformCourierName,
    // and the platform gets /packages/invoiced. "STORE" opens the list, and the chosen courier
    // goes with /manual-shipped.
    struct Case {
        const char* deliveryType;
        bool listShown;
        const char* sentCourier;
        const char* shownCourier;
        const char* call;  // the package action the platform got
    } cases[] = {{"GO", false, "", OrderDetail::kPlatformCourierName, "/packages/invoiced"},
                 {"STORE", true, "Ahmet Demir", "Ahmet Demir", "/manual-shipped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deliveryType);
        StoreOrders();
        std::tie(id_, orderId_) = NewestOrder(kPlatformTrendyolYemek);
        // Delivery type and state are set directly, before the window opens, because Open sets
        // only the state.
        conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET DELIVERYTYPE = ?, ORDERSTATE = 1 WHERE ID = ?",
                      {DbValue::Text(c.deliveryType), DbValue::Text(id_)});
        calls_.clear();
        // Clears the simulator's request log so the path check sees only this case's requests.
        sim_.ClearRequests();
        auto w = std::make_unique<TfrmOnlineSiparisDetayi>(*desk_, id_, orderId_, false);
        w->show();
        // Whenever the courier list is up, the courier is chosen in it.
        bool listShown = false;
        QTimer watch;
        // Polls every 10 ms for an active courier list while the click runs. listShown keeps the
        // same list from being handled twice, and when none opens the timer does nothing.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* list = qobject_cast<TfrmKuryeTanimlari*>(QApplication::activeModalWidget());
            if (!list || listShown) return;
            listShown = true;
            auto* grid = list->Grid();
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->model()->index(r, 1).data().toString() == QString::fromUtf8(c.sentCourier))
                    grid->selectRow(r);
            QTest::mouseClick(list->findChild<QPushButton*>("btnSec"), Qt::LeftButton);
        });
        watch.start(10);
        QTest::mouseClick(Find(*w, "btnYol"), Qt::LeftButton);
        watch.stop();
        EXPECT_EQ(listShown, c.listShown);
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].state, 2);
        EXPECT_EQ(calls_[0].kuryeAdi, c.sentCourier);
        EXPECT_EQ(Durum(*w), "YOLA ÇIKTI");
        EXPECT_EQ(Find<QLineEdit>(*w, "edtKuryeAdi")->text().toStdString(), c.shownCourier);
        bool sent = false;
        // Passes if any request path ends with the expected package action.
        for (const auto& r : sim_.Requests()) sent = sent || r.path.ends_with(c.call);
        EXPECT_TRUE(sent) << c.call;
    }
}

// The order window shows what the lines come to, each discount and the total that the
// platform's reply gave, and a platform courier's package without its placeholder address.
TEST_F(DetailActionTest, PaymentAddressAndSumsAreShownAsStaffReadThem) {
    StoreOrders();
    std::tie(id_, orderId_) = NewestOrder(kPlatformTrendyolYemek);
    // PAY_WITH_CARD shows as paid online. GO shows the platform courier address. The total is the
    // lines' list prices less 17. The 15.00 coupon accounts for 15 of that, so lines of 100.00
    // give a total of 83.00, and the remaining 2.00 appears as "İndirim -2,00".
    conn_.Execute(
        "UPDATE TBL_SIPARIS_PLATFORM_MAIN SET DELIVERYTYPE = 'GO', PAYMENTNOTE = 'PAY_WITH_CARD', "
        "PROMOCODE = 'Hoş geldin kuponu -15,00', ORDERTOTAL = "
        "(SELECT SUM(LISTPRICE) FROM TBL_SIPARIS_PLATFORM_DETAY WHERE BELGEID = ?) - 17 WHERE ID = ?",
        {DbValue::Text(id_), DbValue::Text(id_)});
    auto w = std::make_unique<TfrmOnlineSiparisDetayi>(*desk_, id_, orderId_, false);
    w->show();
    EXPECT_EQ(Find<QLineEdit>(*w, "edtOdemeSekli")->text(), QString::fromUtf8("Online Ödendi"));
    EXPECT_EQ(Find<QPlainTextEdit>(*w, "edtAdres")->toPlainText(),
              QString::fromUtf8(kPlatformCourierAddress));
    auto* sums = Find<QLabel>(*w, "lblIndirimler");
    EXPECT_TRUE(sums->isVisible());
    const QString text = sums->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ara Toplam "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Hoş geldin kuponu -15,00"))) << text.toStdString();
    // The sums text starts with the subtotal, names the coupon and ends with the unexplained
    // discount.
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("İndirim -2,00"))) << text.toStdString();
}

// The courier list learns from its opener whether the branch is the head office, the only
// one that edits couriers.
TEST_F(DetailActionTest, TheCourierListOffersEditingAtTheHeadOfficeOnly) {
    for (const bool headOffice : {false, true}) {
        SCOPED_TRACE(headOffice ? "head office" : "branch");
        // The window passes the desk's head office flag on to the courier list it opens.
        desk_->headOffice = headOffice;
        auto w = Open(kPlatformGetirYemek, 1);
        Qt::ContextMenuPolicy policy = Qt::NoContextMenu;
        OnNextModal<TfrmKuryeTanimlari>([&](TfrmKuryeTanimlari& list) {
            policy = list.Grid()->contextMenuPolicy();
            list.reject();
        });
        QTest::mouseClick(Find(*w, "btnYol"), Qt::LeftButton);
        // Only the head office gets the custom context menu on the courier grid.
        EXPECT_EQ(policy, headOffice ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    }
}

TEST_F(DetailActionTest, CloseOrderAsksFirstAndRecordsWithoutThePlatform) {
    struct Case {
        const char* name;
        bool answer;
        int calls;
        int stateAfter;
    } cases[] = {{"cancelled", false, 0, 1}, {"confirmed", true, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = Open(kPlatformTrendyolYemek, 1);
        // Queues the answer to the confirmation question.
        dialogs_.confirmAnswers = {c.answer};
        // Closing the order asks first. When confirmed, it makes one call marked "NOTSEND" as
        // courier and stores state 3; when declined, nothing happens.
        w->MenuItem2Click();
        EXPECT_TRUE(dialogs_.Saw("confirm", OrderDetail::kCloseQuestion));
        ASSERT_EQ(static_cast<int>(calls_.size()), c.calls);
        if (c.calls) {
            EXPECT_EQ(calls_[0].kuryeAdi, "NOTSEND");
        }
        EXPECT_EQ(StoredState(id_), c.stateAfter);
        // The next plain press is an ordinary delivery again.
        calls_.clear();
        // The "NOTSEND" mark does not carry over: a plain delivery press afterwards sends an empty
        // courier.
        QTest::mouseClick(Find(*w, "btnTeslim"), Qt::LeftButton);
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].kuryeAdi, "");
    }
}

TEST_F(DetailActionTest, HandOverWritesTheOrderForThePosAndBringsItForward) {
    struct Case {
        const char* name;
        bool posRunning;
        bool starts;
    } cases[] = {{"POS running", true, true},
                 {"POS not running", false, true},
                 {"POS neither running nor startable", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake process API per case. If the POS runs (process 4242 with window 77), its
        // window is brought forward; otherwise Servinek.exe is started from dir_.
        os_ = FakeProcessApi();
        if (c.posRunning) os_.AddProcess(4242, "Servinek.exe").AddWindow(77, 4242);
        os_.shellOpenResult = c.starts;
        // A pending hand-over id, which a hand-over that cannot start must leave in place.
        settings_.Write(keys::kSiparisId, "55");  // an earlier hand-over the POS has not taken yet
        dialogs_.shown.clear();
        auto w = Open(kPlatformGetirYemek, 1);
        // The box is unchecked for an order not yet handed over.
        EXPECT_FALSE(Find<QCheckBox>(*w, "chkServinek")->isChecked());
        QTest::mouseClick(Find(*w, "btnAktar"), Qt::LeftButton);
        if (c.posRunning) {
            EXPECT_EQ(os_.activated, std::vector<WindowHandle>{77});
            EXPECT_TRUE(os_.shellOpened.empty());
        } else {
            ASSERT_EQ(os_.shellOpened.size(), 1u);
            EXPECT_EQ(os_.shellOpened[0], dir_ / "Servinek.exe");
        }
        if (c.starts) {
            // When the POS runs or starts, its setting holds this order's row id and the dialog is
            // accepted.
            EXPECT_EQ(settings_.Read(keys::kSiparisId), id_);
            EXPECT_EQ(w->result(), QDialog::Accepted);
            continue;
        }
        // If the POS can neither be found nor started: an error box and a log line with the same
        // message, and the earlier id kept. The window stays open showing lblHata, and the state
        // stays 1.
        const std::string message = OrderDetail::PosNotStartedMessage((dir_ / "Servinek.exe").string());
        EXPECT_TRUE(dialogs_.Saw("error", message));
        EXPECT_TRUE(LogHas(message));
        EXPECT_EQ(settings_.Read(keys::kSiparisId), "55") << "the order is not left waiting for the POS";
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(Find<QLabel>(*w, "lblHata")->isVisible());
        EXPECT_EQ(StoredState(id_), 1);
    }
}

TEST_F(DetailActionTest, HandedOverOrderIsNotHandedOverAgain) {
    StoreOrders();
    std::tie(id_, orderId_) = NewestOrder(kPlatformGetirYemek);
    // With POSFISID 0 the window shows the order as handed over and refuses a second hand-over.
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET POSFISID = 0 WHERE ID = ?", {DbValue::Text(id_)});
    settings_.Write(keys::kSiparisId, "");
    TfrmOnlineSiparisDetayi w(*desk_, id_, orderId_, false);
    w.show();
    EXPECT_TRUE(Find<QCheckBox>(w, "chkServinek")->isChecked());
    QTest::mouseClick(Find(w, "btnAktar"), Qt::LeftButton);
    EXPECT_TRUE(dialogs_.Saw("information", OrderDetail::kAlreadyHandedOver));
    // The refusal leaves the POS's pending id empty.
    EXPECT_EQ(settings_.Read(keys::kSiparisId), "");
    EXPECT_TRUE(w.isVisible());
}

TEST_F(DetailActionTest, FieldsAndLinesComeFromTheStoredOrder) {
    auto w = Open(kPlatformGetirYemek, 1);
    const ResultSet row =
        conn_.Query("SELECT CUSTOMERNAME, CONFIRMATIONID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?",
                    {DbValue::Text(id_)});
    // The customer's name and "Sipariş No : " with the confirmation id come straight from the
    // stored row.
    EXPECT_EQ(Find<QLineEdit>(*w, "edtAdSoyad")->text().toStdString(),
              row.Value(0, "CUSTOMERNAME").AsString());
    EXPECT_EQ(w->findChild<QLabel*>("lblSiparisNo")->text().toStdString(),
              "Sipariş No : " + row.Value(0, "CONFIRMATIONID").AsString());
    auto* lines = Find<QTableWidget>(*w, "grdSiparis");
    ASSERT_GT(lines->rowCount(), 0);
    // Lines are numbered from 1. The hidden column 6 holds each line's product id, which appears
    // quoted in OrderProductIds.
    EXPECT_EQ(lines->item(0, 0)->text(), "1");
    EXPECT_TRUE(lines->isColumnHidden(6));
    EXPECT_NE(w->Detail().OrderProductIds.find("\"" + lines->item(0, 6)->text().toStdString() + "\""),
              std::string::npos);
}

TEST_F(DetailActionTest, AutomaticModePrintsTheKitchenTicketsAndClosesAfterASecond) {
    StoreOrders();
    std::tie(id_, orderId_) = NewestOrder(kPlatformTrendyolYemek);
    // The order is on screen before anything prints; the window's one-second timer prints and
    // closes it (ShowOrderForAutoPrint returns).
    bool shown = false, printedBeforeShown = true, timerRunning = false;
    int interval = 0;
    // Runs when the automatic window is shown modally. It records that the order is on screen,
    // that nothing has printed yet, and the state of the tmrOtomatik timer.
    OnNextModal<TfrmOnlineSiparisDetayi>([&](TfrmOnlineSiparisDetayi& w) {
        shown = w.isVisible() && w.Detail().SiparisID == id_;
        printedBeforeShown = !printer_.calls.empty();
        const auto* timer = w.findChild<QTimer*>("tmrOtomatik");
        timerRunning = timer && timer->isActive();
        interval = timer ? timer->interval() : 0;
    });
    // Takes the row id as a number. It returns only after the timer has printed the kitchen
    // tickets and closed the window.
    TfrmOnlineSiparisDetayi::ShowOrderForAutoPrint(*desk_, std::stoi(id_), orderId_);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(printedBeforeShown);
    EXPECT_TRUE(timerRunning);
    EXPECT_EQ(interval, 1000);
    // Exactly one automatic kitchen print, for this order.
    EXPECT_EQ(printer_.calls, std::vector<std::string>{"auto kitchen " + id_});
}

TEST_F(DetailActionTest, PrintButtonsAndDesignItemsGoToThePrinter) {
    auto w = Open(kPlatformGetirYemek, 1);
    // The order and kitchen buttons and the two design entries each print once, in this order,
    // each naming the order.
    QTest::mouseClick(Find(*w, "btnYazdir"), Qt::LeftButton);
    QTest::mouseClick(Find(*w, "btnMutfak"), Qt::LeftButton);
    w->D1Click();
    w->MenuItem1Click();
    EXPECT_EQ(printer_.calls, (std::vector<std::string>{"order " + id_, "kitchen " + id_,
                                                        "design order " + id_, "design kitchen " + id_}));
}

// The kitchen button's menu: a cancellation ticket that failed is printed again, and every
// kitchen ticket again on request (the button itself goes only where one did not print).
TEST_F(DetailActionTest, TheKitchenButtonsMenuPrintsTheCancelTicketsAgain) {
    struct Case {
        const char* item;
        const char* call;
    } cases[] = {{"mnuIptalFisi", "owed cancel tickets "}, {"mnuTumunuYazdir", "reprint all kitchen "}};
    // One window serves both cases; the recorded calls are cleared before each.
    auto w = Open(kPlatformGetirYemek, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        printer_.calls.clear();
        auto* item = w->findChild<QAction*>(c.item);
        ASSERT_NE(item, nullptr);
        // Each item must be among the actions of the menu attached to the kitchen button.
        EXPECT_TRUE(Find(*w, "btnMutfak")->findChild<QMenu*>()->actions().contains(item));
        item->trigger();
        // Each item prints once, its call naming this order's row id.
        EXPECT_EQ(printer_.calls, std::vector<std::string>{c.call + id_});
    }
}

}  // namespace
}  // namespace od::testing
