// The order board window over stored simulator orders; the main window around it.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleHints>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>
#include <fstream>
#include <functional>
#include <map>

#include "FitsScreen.h"
#include "GuiFixture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/OrderDetail.h"
#include "desk/OrderGroupModel.h"
#include "desk/OrderListModel.h"
#include "desk/TfrmOnlineSiparisDetayi.h"
#include "desk/TfrmOnlineSiparisler.h"
#include "integration/OrderJournal.h"
#include "integration/OrderTexts.h"
#include "lookup/TfrmKuryeTanimlari.h"
#include "lookup/TfrmlstMain.h"
#include "os/Clock.h"
#include "settings/DateTime.h"
#include "ui/DeskLook.h"
#include "ui/QtDialogs.h"

namespace od::testing {
namespace {

// Drives the order board window and the main window over orders held in the database of
// GuiFixture, whose simulator, fake clock, fake dialogs, sound and log the tests steer. Each test
// builds a window on desk_, reads the grid through the roles that OrderListModel and
// OrderGroupModel expose, and compares with counts queried straight from
// TBL_SIPARIS_PLATFORM_MAIN. Refresh ticks are called by hand after the simulator generates orders
// and the clock moves, so reload, focus, alert and failure handling are checked one step at a
// time. MainWindowTest adds a MainShell over the same fakes; the StartUpTest cases use no fixture.
class BoardWindowTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // QSettings is cleared after the base setup so a grid layout or grouping saved by another
        // test cannot change which rows are listed.
        QSettings().clear();
    }
    // Finds the order grid by its object name.
    static QTreeView* Grid(QWidget& w) { return w.findChild<QTreeView*>("grdSiparis"); }
    // Maps a field name to its column by scanning OrderListModel's column list; returns -1 when
    // the field is not a column.
    static int Column(const char* field) {
        const auto& cols = OrderListModel::Columns();
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (std::string(cols[i].field) == field) return static_cast<int>(i);
        return -1;
    }
    // Reads the kIdRole of column 0 for each top-level row; in a grouped view those rows are
    // groups, whose ids are empty.
    std::vector<std::string> ListedIds(QWidget& w) {
        std::vector<std::string> ids;
        auto* m = Grid(w)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            ids.push_back(m->index(r, 0).data(OrderListModel::kIdRole).toString().toStdString());
        return ids;
    }
    // The states are spliced into the SQL as text, such as "0,1,2"; the result is the number of
    // stored orders whose ORDERSTATE is in that list.
    int CountInStates(const std::string& states) {
        return static_cast<int>(
            conn_
                .Query("SELECT COUNT(*) AS N FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERSTATE IN (" + states +
                       ")")
                .Value(0, "N")
                .AsInt());
    }
};

TEST_F(BoardWindowTest, ListsFiltersAndColoursTheOrders) {
    StoreOrders(2);
    const auto [deliveredId, unused] = NewestOrder(kPlatformGetirYemek);
    // Puts one order in state 3, which the default filter leaves out and whose caption and colours
    // are checked below.
    SetState(deliveredId, 3);
    TfrmOnlineSiparisler w(*desk_);
    w.show();

    // With no box clicked the grid lists exactly the stored orders in states 0, 1 and 2.
    EXPECT_EQ(Grid(w)->model()->rowCount(), CountInStates("0,1,2"));
    auto ids = ListedIds(w);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), deliveredId), 0);

    // Clicking chk3 adds state 3 to the filter, so the delivered order is listed too.
    QTest::mouseClick(w.findChild<QCheckBox*>("chk3"), Qt::LeftButton);
    EXPECT_EQ(Grid(w)->model()->rowCount(), CountInStates("0,1,2,3"));
    ids = ListedIds(w);
    const auto it = std::find(ids.begin(), ids.end(), deliveredId);
    ASSERT_NE(it, ids.end());
    const int row = static_cast<int>(it - ids.begin());
    // The delivered row's state cell carries its caption, a fixed background and white text, and
    // its column 0 carries a platform image.
    const QModelIndex state = Grid(w)->model()->index(row, Column("STATEDESCRIPTION"));
    EXPECT_EQ(state.data().toString(), "TESLİM EDİLDİ");
    EXPECT_EQ(state.data(Qt::BackgroundRole).value<QColor>(), QColor(0x40, 0x80, 0x80));
    EXPECT_EQ(state.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_FALSE(Grid(w)->model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());

    // Each click toggles its box: chk0 to chk2 were on and chk3 was switched on above, so
    // afterwards no box is checked, which lists every state including 4.
    for (const char* name : {"chk0", "chk1", "chk2", "chk3"})
        QTest::mouseClick(w.findChild<QCheckBox*>(name), Qt::LeftButton);
    EXPECT_EQ(Grid(w)->model()->rowCount(), CountInStates("0,1,2,3,4")) << "no box checked: no state filter";
    // Rows are listed, so the empty-list label stays hidden, and the footer holds the total row
    // count.
    EXPECT_TRUE(w.findChild<QLabel*>("lblEmpty")->isHidden());
    EXPECT_TRUE(
        w.findChild<QLabel*>("lblFooter")->text().contains(QString::number(CountInStates("0,1,2,3,4"))));
}

// How the customer pays and where the order goes read as staff say them, also for rows stored
// before the desk kept the words; a platform courier's package shows no placeholder address.
TEST_F(BoardWindowTest, PaymentAndAddressReadAsStaffSayThem) {
    StoreOrders(1);
    struct Case {
        int platform;
        const char* payment;
        const char* deliveryType;
        const char* shownPayment;
        bool placeholder;
    } cases[] = {{kPlatformTrendyolYemek, "PAY_WITH_CARD", "GO", "Online Ödendi", true},
                 {kPlatformGetirYemek, "Kapıda Kredi Kartı", "GO", "Kapıda Kredi Kartı", false}};
    // Overwrites the payment note and delivery type of the newest order of each case's platform.
    for (const Case& c : cases)
        conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET PAYMENTNOTE = ?, DELIVERYTYPE = ? WHERE ID = ?",
                      {DbValue::Text(c.payment), DbValue::Text(c.deliveryType),
                       DbValue::Text(NewestOrder(c.platform).first)});
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    const auto ids = ListedIds(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payment);
        // NewestOrder is asked again; no order was added since the update, so it names the same
        // row.
        const auto it = std::find(ids.begin(), ids.end(), NewestOrder(c.platform).first);
        ASSERT_NE(it, ids.end());
        const int row = static_cast<int>(it - ids.begin());
        const auto cell = [&](const char* field) {
            return Grid(w)->model()->index(row, Column(field)).data().toString();
        };
        // A platform code for card payment is shown as "Online Ödendi", while a note already in
        // staff wording passes through unchanged.
        EXPECT_EQ(cell("PAYMENTMETHOD"), QString::fromUtf8(c.shownPayment));
        // The note column begins with the same payment text the payment column shows.
        EXPECT_EQ(cell("VPAYMENTNOTE").startsWith(QString::fromUtf8(c.shownPayment)), true);
        // The address cell equals kPlatformCourierAddress exactly when the case expects it.
        EXPECT_EQ(cell("VADDRESS") == QString::fromUtf8(kPlatformCourierAddress), c.placeholder);
    }
}

TEST_F(BoardWindowTest, TheFocusedOrderStaysFocusedAcrossTicks) {
    struct Case {
        const char* name;
        const char* groupBy;  // nullptr: flat list
    } cases[] = {{"flat", nullptr}, {"grouped by platform", "TIPIMAGE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreOrders(1);
        TfrmOnlineSiparisler w(*desk_);
        w.show();
        // GroupBy takes a column index; the grid then shows one group row per value of that column
        // with the orders as its children.
        if (c.groupBy) w.GroupBy(Column(c.groupBy));
        // The last order of the last group (or of the list).
        auto* m = Grid(w)->model();
        QModelIndex parent;
        // In the grouped case the parent is the last group; its children are the orders followed
        // by one footer row, which is why two are taken off instead of one.
        if (c.groupBy) parent = m->index(m->rowCount() - 1, 0);
        const int lastRow = m->rowCount(parent) - (c.groupBy ? 2 : 1);
        // The parent must hold at least two orders, so the focused order is not the first row.
        ASSERT_GT(lastRow, 0);
        // Column 1 of the row is made current; FocusedId must then return that order's id.
        Grid(w)->setCurrentIndex(m->index(lastRow, 1, parent));
        const QString focused = w.FocusedId();
        ASSERT_FALSE(focused.isEmpty());

        // A new simulator order and a minute on the clock give the tick something to poll and
        // store; the board's rows are counted before and after.
        sim_.GenerateOrders(1);
        clock_.Advance(std::chrono::minutes(1));
        const std::size_t before = board_->Rows().RowCount();
        w.tmrRefreshTimer();
        EXPECT_GT(board_->Rows().RowCount(), before) << "the tick stored the new orders";
        EXPECT_EQ(w.FocusedId(), focused);
        // The refresh timer is running again after the tick.
        EXPECT_TRUE(w.RefreshTimer()->isActive());

        // An order that left the list leaves no row focused.
        SetState(focused.toStdString(), 4);
        // State 4 is outside the default filter, so this reload drops the focused row and nothing
        // stays focused.
        w.ReloadKeepingFocus();
        EXPECT_TRUE(w.FocusedId().isEmpty());
    }
}

TEST_F(BoardWindowTest, GroupingByStateGivesEachStateItsRowsSumAndCount) {
    StoreOrders(2);
    const auto [getirId, unused1] = NewestOrder(kPlatformGetirYemek);
    const auto [trendyolId, unused2] = NewestOrder(kPlatformTrendyolYemek);
    // One order goes to state 2 and one to 4, so with states 3 and 4 shown the orders fall into at
    // least three states.
    SetState(getirId, 2);
    SetState(trendyolId, 4);
    // A null phone in one row makes that state's phone count differ from its row count.
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET CUSTOMERPHONE = NULL WHERE ID = ?",
                  {DbValue::Text(trendyolId)});
    // What each state should show, from the stored rows.
    struct Expected {
        Currency sum;
        int count = 0, rows = 0;
    };
    std::map<int, Expected> expected;
    // The expected sum, phone count and row count per state come from every stored row, all of
    // which are listed once chk3 and chk4 are checked.
    const ResultSet stored =
        conn_.Query("SELECT ORDERSTATE, ORDERTOTAL, CUSTOMERPHONE FROM TBL_SIPARIS_PLATFORM_MAIN", {});
    for (std::size_t r = 0; r < stored.RowCount(); ++r) {
        Expected& e = expected[static_cast<int>(stored.Value(r, "ORDERSTATE").AsInt())];
        e.sum += stored.Value(r, "ORDERTOTAL").AsCurrency();
        // Only rows with a phone are counted, matching the count the footer shows in the phone
        // column.
        e.count += stored.Value(r, "CUSTOMERPHONE").IsNull() ? 0 : 1;
        ++e.rows;
    }
    ASSERT_GE(expected.size(), 3u);

    TfrmOnlineSiparisler w(*desk_);
    w.show();
    // Adds states 3 and 4, so every stored order is listed and each entry of expected has a group.
    for (const char* name : {"chk3", "chk4"})
        QTest::mouseClick(w.findChild<QCheckBox*>(name), Qt::LeftButton);
    const QString footerBefore = w.findChild<QLabel*>("lblFooter")->text();
    w.GroupBy(Column("STATEDESCRIPTION"));

    auto* m = Grid(w)->model();
    // std::map holds one entry per distinct state, so its size is the number of groups.
    ASSERT_EQ(m->rowCount(), static_cast<int>(expected.size())) << "one group per state";
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex group = m->index(g, 0);
        SCOPED_TRACE(group.data().toString().toStdString());
        EXPECT_EQ(group.data(OrderGroupModel::kRowKindRole).toInt(), int(OrderGroupModel::RowKind::Group));
        // A group row carries no order id and starts expanded.
        EXPECT_TRUE(group.data(OrderListModel::kIdRole).toString().isEmpty());
        EXPECT_TRUE(Grid(w)->isExpanded(group));
        // Every order of the group is in one state; the footer closes the group.
        const QModelIndex first = m->index(0, Column("STATEDESCRIPTION"), group);
        // The grid shows only the state caption, so the group's state is read from the database by
        // the id of its first child.
        const int state = static_cast<int>(
            conn_
                .Query("SELECT ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?",
                       {DbValue::Text(first.data(OrderListModel::kIdRole).toString().toStdString())})
                .Value(0, "ORDERSTATE")
                .AsInt());
        // The group caption is a fixed label, " : " and the state text of its orders.
        EXPECT_EQ(group.data().toString(), "Sipariş Durumu : " + first.data().toString());
        const Expected& e = expected[state];
        // One child per order plus the footer row.
        ASSERT_EQ(m->rowCount(group), e.rows + 1);
        for (int r = 0; r < e.rows; ++r) {
            EXPECT_EQ(m->index(r, Column("STATEDESCRIPTION"), group).data(), first.data());
            // Still painted as in the flat list: state colours and platform images.
            EXPECT_EQ(m->index(r, Column("STATEDESCRIPTION"), group).data(Qt::BackgroundRole).value<QColor>(),
                      look::StateBackground(state));
            EXPECT_FALSE(m->index(r, 0, group).data(Qt::DecorationRole).value<QPixmap>().isNull());
        }
        // The footer comes right after the last order, at index e.rows.
        const QModelIndex footer = m->index(e.rows, 0, group);
        EXPECT_EQ(footer.data(OrderGroupModel::kRowKindRole).toInt(),
                  int(OrderGroupModel::RowKind::GroupFooter));
        // The footer sums ORDERTOTAL in the Turkish money format and counts the non-null phones of
        // its group.
        EXPECT_EQ(m->index(e.rows, Column("ORDERTOTAL"), group).data().toString().toStdString(),
                  FormatMoneyTr(e.sum));
        EXPECT_EQ(m->index(e.rows, Column("CUSTOMERPHONE"), group).data().toString(),
                  QString::number(e.count));
    }
    // Grouping leaves the window's overall footer text as it was.
    EXPECT_EQ(w.findChild<QLabel*>("lblFooter")->text(), footerBefore) << "the overall footer stays";
    EXPECT_TRUE(w.findChild<QWidget*>("pnlGroupBy")->isVisible());

    // A group the user closed stays closed when the list is read again.
    Grid(w)->collapse(m->index(1, 0));
    // The second group was collapsed just before this reload; afterwards it must still be the only
    // collapsed group.
    w.ReloadKeepingFocus();
    ASSERT_EQ(m->rowCount(), static_cast<int>(expected.size()));
    for (int g = 0; g < m->rowCount(); ++g) EXPECT_EQ(Grid(w)->isExpanded(m->index(g, 0)), g != 1);

    // -1 removes the grouping: the grid lists one top-level row per board row again and the
    // group-by panel hides.
    w.GroupBy(-1);
    EXPECT_EQ(m->rowCount(), static_cast<int>(board_->Rows().RowCount()));
    EXPECT_FALSE(w.findChild<QWidget*>("pnlGroupBy")->isVisible());
}

TEST_F(BoardWindowTest, DoubleClickOpensAnOrderRowButNotAGroupOrFooterRow) {
    StoreOrders(1);
    TfrmOnlineSiparisler w(*desk_);
    // A fixed size and an exposed window are needed so visualRect gives real positions to click.
    w.resize(1200, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.GroupBy(Column("TIPIMAGE"));
    auto* grid = Grid(w);
    auto* m = grid->model();
    const QModelIndex group = m->index(0, 0);
    // The order case is the first order of the first group, the footer case the group's last child
    // in the total column, and the group case the group row itself.
    struct Case {
        const char* name;
        QModelIndex row;
        bool opens;
    } cases[] = {{"order row", m->index(0, 1, group), true},
                 {"footer row", m->index(m->rowCount(group) - 1, Column("ORDERTOTAL"), group), false},
                 {"group row", group, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shownId;
        // Closes the detail window the click opened; a click that opens nothing leaves it idle.
        QTimer closer;
        // The detail window is modal and would block the test; every 10 ms the timer looks for it
        // through activeModalWidget, records which order it shows and rejects it.
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<TfrmOnlineSiparisDetayi*>(QApplication::activeModalWidget())) {
                shownId = d->Detail().SiparisID;
                d->reject();
            }
        });
        closer.start();
        grid->setCurrentIndex(c.row);
        // The id the row carries, empty for group and footer rows.
        const QString expectedId = c.row.data(OrderListModel::kIdRole).toString();
        QSignalSpy clicked(grid, &QTreeView::doubleClicked);
        const QPoint at = grid->visualRect(c.row).center();
        // A single click, then a double click at the same point; the view emits doubleClicked once
        // for every row kind, so whether a window opens is up to the board.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(clicked.count(), 1);
        // Gives the timer time to find and close a window the double click may have opened.
        QTest::qWait(50);
        // A window opened exactly when the case says so, and then for the order of the clicked
        // row.
        EXPECT_EQ(!shownId.empty(), c.opens);
        if (c.opens) {
            EXPECT_EQ(shownId, expectedId.toStdString());
        }
    }
}

TEST_F(BoardWindowTest, TheFocusedOrderOpensWithCtrlEOrEnter) {
    StoreOrders(1);
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    auto* action = w.findChild<QAction*>("mnuSiparisDetay");
    ASSERT_NE(action, nullptr);
    // Ctrl+E is the shortcut of the detail action, so triggering the action stands for the key.
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    struct Case {
        const char* name;
        std::function<void()> press;
    } cases[] = {{"Ctrl+E", [&] { action->trigger(); }},
                 {"Enter", [&] { QTest::keyClick(Grid(w), Qt::Key_Return); }},
                 {"keypad Enter", [&] { QTest::keyClick(Grid(w), Qt::Key_Enter, Qt::KeypadModifier); }}};
    // Each case makes the next row current, so every way of opening is checked against a different
    // order.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid(w)->setCurrentIndex(Grid(w)->model()->index(row++, 1));
        const QString focused = w.FocusedId();
        std::string shownId;
        // OnNextModal handles the detail window the press opens: it records the window's order and
        // rejects it.
        OnNextModal<TfrmOnlineSiparisDetayi>([&](TfrmOnlineSiparisDetayi& d) {
            shownId = d.Detail().SiparisID;
            d.reject();
        });
        c.press();
        EXPECT_EQ(shownId, focused.toStdString());
        // Opening and closing the window leaves focus on the same order.
        EXPECT_EQ(w.FocusedId(), focused);
    }
}

// Staff scroll up to watch for new orders: a reload must not throw them back to the focused
// row. At the top the view stays at the top, so new orders come into view; further down the
// order at the top of the view stays there.
TEST_F(BoardWindowTest, AReloadKeepsTheViewWhereTheUserLeftIt) {
    // Enough stored orders that the rows overflow a 500-pixel-high window and the grid can scroll.
    StoreOrders(8);
    TfrmOnlineSiparisler w(*desk_);
    w.resize(1200, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* grid = Grid(w);
    auto* bar = grid->verticalScrollBar();
    struct Case {
        const char* name;
        int scrolledTo;  // rows from the top
    } cases[] = {{"at the top", 0}, {"scrolled down", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* m = grid->model();
        grid->setCurrentIndex(m->index(m->rowCount() - 1, 1));  // the oldest order, far below
        const QString focused = w.FocusedId();
        // The bar's maximum must be above the row offset the case scrolls to, or setValue could
        // not reach it.
        ASSERT_GT(bar->maximum(), c.scrolledTo) << "enough orders to scroll";
        bar->setValue(c.scrolledTo);
        // indexAt(1, 1) is the row at the top edge of the viewport; its id is kept to compare
        // after the reload.
        const QString topBefore = grid->indexAt(QPoint(1, 1)).data(OrderListModel::kIdRole).toString();

        sim_.GenerateOrders(1);
        clock_.Advance(std::chrono::minutes(1));
        const std::size_t before = board_->Rows().RowCount();
        w.tmrRefreshTimer();
        ASSERT_GT(board_->Rows().RowCount(), before);
        EXPECT_EQ(w.FocusedId(), focused) << "the focused order stays focused";
        const QModelIndex top = grid->indexAt(QPoint(1, 1));
        // At the top the bar stays at 0 and the new order is listed first, so the top row now
        // shows a different order than before.
        if (c.scrolledTo == 0) {
            EXPECT_EQ(bar->value(), 0);
            // The newest order is listed first and is in view.
            EXPECT_EQ(top.row(), 0);
            EXPECT_NE(top.data(OrderListModel::kIdRole).toString(), topBefore)
                << "a new order came in on top";
        } else {
            // Further down, the same order stays at the top edge although a row was added above
            // it.
            EXPECT_EQ(top.data(OrderListModel::kIdRole).toString(), topBefore);
        }
    }
}

// A reload between the click and the double click would open the neighbouring order. It
// waits until the click sequence or the menu is over, then comes at once.
TEST_F(BoardWindowTest, AReloadWaitsForAClickSequenceOrTheMenu) {
    // The click sequence lasts as long as the interval says, not as long as the tick takes:
    // a long one holds through a tick however slow, none leaves the menu to hold by itself.
    struct Interval {
        // Saves the double-click interval of the style hints and restores it in the destructor,
        // however the test ends.
        const int saved = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        ~Interval() { Set(saved); }
        static void Set(int ms) { QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms); }
    } interval;
    // An hour in milliseconds, far longer than the test, so a click sequence never ends by itself.
    constexpr int kWholeTest = 3600 * 1000;
    StoreOrders(2);
    TfrmOnlineSiparisler w(*desk_);
    w.resize(1200, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* grid = Grid(w);
    auto* menu = w.findChild<QMenu*>("popSiparis");
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* name;
        bool viaMenu;
    } cases[] = {{"double click", false}, {"context menu", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 in the menu case, so only the open menu can hold the reload; the hour in the click
        // case.
        Interval::Set(c.viaMenu ? 0 : kWholeTest);
        // Row 2, column 1 is the row acted on; its id and centre point are kept to check that the
        // same order stays under the point.
        const QModelIndex clickedRow = grid->model()->index(2, 1);
        const QString clickedId = clickedRow.data(OrderListModel::kIdRole).toString();
        const QPoint at = grid->visualRect(clickedRow).center();
        const int rowsBefore = grid->model()->rowCount();
        if (c.viaMenu) {
            grid->setCurrentIndex(clickedRow);
            // The signal is emitted with the point directly, and the popup menu must then be
            // showing.
            emit grid->customContextMenuRequested(at);
            ASSERT_TRUE(menu->isVisible());
        } else {
            // Only the first click of the double click, so the click sequence is open when the
            // tick comes.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        }

        sim_.GenerateOrders(1);
        clock_.Advance(std::chrono::minutes(1));
        // The tick stores the new order, but the reload is pending: the grid keeps its rows and
        // the point still shows the clicked order.
        w.tmrRefreshTimer();
        EXPECT_TRUE(w.ReloadPending());
        EXPECT_EQ(grid->model()->rowCount(), rowsBefore) << "the rows stay while the user acts on them";
        EXPECT_EQ(grid->indexAt(at).data(OrderListModel::kIdRole).toString(), clickedId);

        std::string shownId;
        OnNextModal<TfrmOnlineSiparisDetayi>([&](TfrmOnlineSiparisDetayi& d) {
            shownId = d.Detail().SiparisID;
            d.reject();
        });
        if (c.viaMenu) {
            // The first menu action opens the detail window for the current row; closing the menu
            // ends what held the reload.
            menu->actions().front()->trigger();
            menu->close();
        } else {
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        }
        EXPECT_EQ(shownId, clickedId.toStdString()) << "the order that was clicked opened";
        // As soon as the action is over the held reload has run: more rows and nothing pending.
        EXPECT_GT(grid->model()->rowCount(), rowsBefore) << "the reload came right after";
        EXPECT_FALSE(w.ReloadPending());
    }

    // A single click only holds the reload for a double-click interval.
    Interval::Set(kWholeTest);
    // A single click on row 0 with the hour interval holds the reload of the next tick.
    const int rowsBefore = grid->model()->rowCount();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 1)).center());
    sim_.GenerateOrders(1);
    clock_.Advance(std::chrono::minutes(1));
    w.tmrRefreshTimer();
    EXPECT_TRUE(w.ReloadPending());
    // Setting the interval to 0 ends the click sequence, and the pending reload must then run
    // within the QTRY timeout.
    Interval::Set(0);  // the interval is over
    QTRY_VERIFY_WITH_TIMEOUT(!w.ReloadPending(), 60000);
    EXPECT_GT(grid->model()->rowCount(), rowsBefore);
}

TEST_F(BoardWindowTest, RestaurantButtonsShowAndSwitchTheRestaurantState) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    struct Case {
        const char* button;
        sim::SimPlatform platform;
    } cases[] = {{"btnGetirDukkan", sim::SimPlatform::GetirYemek},
                 {"btnYemekSepetiDukkan", sim::SimPlatform::YemekSepeti},
                 {"btnTrendyolDukkan", sim::SimPlatform::TrendyolYemek}};
    // Each button's tag property is 1 for open and 0 for closed, and the simulator's restaurant
    // state must agree with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* b = w.findChild<QToolButton*>(c.button);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->property("tag").toInt(), 1) << "opened when the board opened";
        EXPECT_TRUE(sim_.RestaurantOpen(c.platform));
        // One click closes the restaurant both on the button and in the simulator, and the button
        // reads KAPALI.
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(b->property("tag").toInt(), 0);
        EXPECT_EQ(b->text(), "KAPALI");
        EXPECT_FALSE(sim_.RestaurantOpen(c.platform));
    }
}

// Closing a restaurant stops its platform's orders: the button asks first; opening does not.
TEST_F(BoardWindowTest, ARestaurantButtonAsksBeforeClosingTheRestaurant) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    auto* b = w.findChild<QToolButton*>("btnYemekSepetiDukkan");
    // The question comes from the window's static function, so the shown text can be compared
    // exactly.
    const std::string question = TfrmOnlineSiparisler::CloseRestaurantQuestion(StorePlatform::YemekSepeti);
    struct Case {
        const char* name;
        bool answer;
        bool openAfter;
    } cases[] = {{"Hayır keeps it open", false, true}, {"Evet closes it", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(b->property("tag").toInt(), 1);
        dialogs_.shown.clear();
        // One queued answer for the one yes/no question the click asks.
        dialogs_.confirmAnswers = {c.answer};
        QTest::mouseClick(b, Qt::LeftButton);
        // Each close attempt shows exactly one yes/no question, with that text.
        EXPECT_EQ(dialogs_.shown, (std::vector<FakeDialogs::Shown>{{"yesno", question}}));
        EXPECT_EQ(sim_.RestaurantOpen(sim::SimPlatform::YemekSepeti), c.openAfter);
        EXPECT_EQ(b->property("tag").toInt(), c.openAfter ? 1 : 0);
        // The checked state follows the restaurant: after Hayır the button is still checked even
        // though it was clicked.
        EXPECT_EQ(b->isChecked(), c.openAfter) << "the button shows the restaurant, not the click";
    }
    // After the Evet case the restaurant is closed, so this click opens it and must ask nothing.
    dialogs_.shown.clear();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(dialogs_.shown.empty()) << "opening asks nothing";
    EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::YemekSepeti));
}

// A platform that fails every tick shows it on its button: since when, and the last error.
TEST_F(BoardWindowTest, RestaurantButtonsShowEachPlatformsLastPoll) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    auto* getir = w.findChild<QToolButton*>("btnGetirDukkan");
    auto* trendyol = w.findChild<QToolButton*>("btnTrendyolDukkan");
    // The local time at the start; the failure time the button shows is derived from it.
    const TDateTime start = LocalNow(clock_);
    // Every request for this platform's packages now answers HTTP 503 with a JSON message.
    sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages",
                  sim::SimFault::Status(503, R"({"message":"servis kapalı"})"));
    // Two ticks five minutes apart, both failing.
    for (int tick = 0; tick < 2; ++tick) {
        clock_.Advance(std::chrono::minutes(5));
        w.tmrRefreshTimer();
    }
    // The first failed tick was at start plus five minutes, written as 5/1440 of a day in
    // TDateTime; the five characters at offset 11 of its Turkish text must appear in the button
    // text and tooltip.
    const QString since = QString::fromStdString(FormatTurkish(start + 5.0 / 1440)).mid(11, 5);
    EXPECT_TRUE(trendyol->property("failing").toBool());
    EXPECT_EQ(trendyol->text(), "HATA " + since) << "failing since the first failed tick";
    EXPECT_TRUE(trendyol->toolTip().contains(since));
    EXPECT_TRUE(trendyol->toolTip().contains(QString::fromUtf8("Trendyol Yemek Sipariş Alımında Hata : ")))
        << trendyol->toolTip().toStdString();
    // The other platform's button stays normal, reading AÇIK with a tooltip saying it works.
    EXPECT_FALSE(getir->property("failing").toBool());
    EXPECT_EQ(getir->text(), QString::fromUtf8("AÇIK"));
    EXPECT_TRUE(getir->toolTip().contains(QString::fromUtf8("çalışıyor")));

    // After the faults are cleared, one successful tick removes the failing mark and the open text
    // returns.
    sim_.ClearFaults();
    clock_.Advance(std::chrono::minutes(1));
    w.tmrRefreshTimer();
    EXPECT_FALSE(trendyol->property("failing").toBool());
    EXPECT_EQ(trendyol->text(), QString::fromUtf8("AÇIK"));
}

// A platform's failure reaches staff as a short Turkish sentence on the button's tooltip and in
// the memo; the day's file keeps what the platform answered.
TEST_F(BoardWindowTest, FailuresAreShownInStaffWordsAndFiledInFull) {
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    sim_.FailPath("/mealgw/suppliers/" + sim_.Credentials().trendyolSupplierId + "/packages",
                  sim::SimFault::Status(503, R"({"message":"servis kapalı"})"));
    clock_.Advance(std::chrono::minutes(5));
    w.tmrRefreshTimer();
    // The sentence staff see names the platform and the HTTP status and nothing more.
    const QString said = QString::fromUtf8("Trendyol Yemek sunucusunda hata var (HTTP 503)");
    const struct {
        const char* where;
        QString text;
    } shown[] = {{"tooltip", w.findChild<QToolButton*>("btnTrendyolDukkan")->toolTip()},
                 {"memo", w.findChild<QPlainTextEdit*>("mmoLog")->toPlainText()}};
    for (const auto& s : shown) {
        SCOPED_TRACE(s.where);
        EXPECT_TRUE(s.text.contains(said)) << s.text.toStdString();
        // Neither place may show raw pieces of the response: the error-code key, a lower-case
        // http, or the end of the JSON body.
        for (const char* raw : {"ErrorCode", "http", "servis kapalı\"}"})
            EXPECT_FALSE(s.text.contains(QString::fromUtf8(raw))) << raw << " in " << s.text.toStdString();
    }
    bool filed = false;
    // The day's log must hold a line with both the status and the platform's message.
    for (const std::string& line : log_.ReadToday())
        filed = filed ||
                (line.find("503") != std::string::npos && line.find("servis kapalı") != std::string::npos);
    EXPECT_TRUE(filed) << "the file keeps the platform's answer";
}

TEST_F(BoardWindowTest, RecordCountTakesEffectOnEnterOnly) {
    StoreOrders(2);
    // The count cuts finished orders: the board lists delivered ones here.
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = 3", {});
    // Every order is in state 3 and only state 3 is shown, so the record count, which cuts
    // finished orders, applies to every listed row.
    board_->stateFilter = {false, false, false, true, false};
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    auto* count = w.findChild<QSpinBox*>("edtRecordCount");
    // setValue alone changes nothing: more than two rows are still listed.
    count->setValue(2);
    EXPECT_GT(Grid(w)->model()->rowCount(), 2) << "no Enter yet";
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(Grid(w)->model()->rowCount(), 2);
    // Enter applies the count and stores it in the settings.
    EXPECT_EQ(settings_.Read(keys::kServinekKayitSayisi), "2");
    // Zero is not kept: on Enter it becomes 100, both in the box and in the settings.
    count->setValue(0);
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(count->value(), 100);
    EXPECT_EQ(settings_.Read(keys::kServinekKayitSayisi), "100");
}

// Orders still to be worked on are never hidden by the record count: it cuts finished ones,
// and the footer says so.
TEST_F(BoardWindowTest, ActiveOrdersStayListedBeyondTheRecordCount) {
    StoreOrders(2);
    SetState(NewestOrder(kPlatformGetirYemek).first, 3);
    SetState(NewestOrder(kPlatformTrendyolYemek).first, 4);
    // All five states are shown, so only the record count limits the list.
    board_->stateFilter = {true, true, true, true, true};
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    const int active = CountInStates("0,1,2");
    const int all = CountInStates("0,1,2,3,4");
    // At least two active and two finished orders are needed for the cases to differ.
    ASSERT_GT(active, 1);
    ASSERT_GT(all - active, 1);
    const ResultSet activeRows =
        conn_.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERSTATE IN (0,1,2)", {});
    auto* count = w.findChild<QSpinBox*>("edtRecordCount");
    auto* footer = w.findChild<QLabel*>("lblFooter");
    // The count limits only finished orders and every active one is added on top; for example with
    // 5 active and 4 finished (9 in all), a count of 3 lists 8 and the footer says "8 / 9
    // gösteriliyor", while a count of 9 lists all and the footer mentions no cut.
    struct Case {
        int recordCount;
        int listed;
        bool cut;
    } cases[] = {{1, active + 1, true}, {all - active - 1, all - 1, true}, {all, all, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordCount);
        count->setValue(c.recordCount);
        QTest::keyClick(count, Qt::Key_Return);
        EXPECT_EQ(Grid(w)->model()->rowCount(), c.listed);
        const auto ids = ListedIds(w);
        for (std::size_t r = 0; r < activeRows.RowCount(); ++r) {
            // IDs are compared as the decimal text of the integer ID, the form ListedIds returns.
            const std::string id = std::to_string(activeRows.Value(r, "ID").AsInt());
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "active order " << id;
        }
        // When rows are cut the footer reads "listed / all gösteriliyor"; when nothing is cut the
        // word is absent altogether.
        const QString shown = QString::fromUtf8("%1 / %2 gösteriliyor").arg(c.listed).arg(all);
        EXPECT_EQ(footer->text().contains(shown), c.cut) << footer->text().toStdString();
        EXPECT_EQ(footer->text().contains(QString::fromUtf8("gösteriliyor")), c.cut);
    }
}

TEST_F(BoardWindowTest, GridLayoutWithGroupingIsRestoredOnlyForItsVersion) {
    struct Case {
        const char* name;
        const char* versionAfterSave;
        bool restored;
    } cases[] = {{"same version", "1", true}, {"other version", "0", false}};
    StoreOrders(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no saved layout.
        QSettings().clear();
        int moved = -1;
        {
            TfrmOnlineSiparisler w(*desk_);
            w.show();
            auto* header = Grid(w)->header();
            // Moves one column, resizes another, hides a third and groups by state, then saves;
            // the save must write layout version 1.
            header->moveSection(header->visualIndex(Column("CUSTOMERNAME")),
                                header->visualIndex(Column("CONFIRMATIONID")));
            // The visual index after the move is what a restored header must show again.
            moved = header->visualIndex(Column("CUSTOMERNAME"));
            header->resizeSection(Column("KURYEADI"), 211);
            Grid(w)->setColumnHidden(Column("CITY"), true);
            w.GroupBy(Column("STATEDESCRIPTION"));
            w.SaveReg();
            EXPECT_EQ(settings_.Read(keys::kOrderBoardLayoutVersion), "1");
        }
        // Overwriting the version after the save makes the second window see a layout of the same
        // or of another version.
        settings_.Write(keys::kOrderBoardLayoutVersion, c.versionAfterSave);
        TfrmOnlineSiparisler again(*desk_);
        again.show();
        auto* header = Grid(again)->header();
        // With the same version every change comes back, grouping included, so the first row is a
        // group; with another version the defaults apply and the first row is an order.
        EXPECT_EQ(header->visualIndex(Column("CUSTOMERNAME")) == moved, c.restored);
        EXPECT_EQ(header->sectionSize(Column("KURYEADI")) == 211, c.restored);
        EXPECT_EQ(header->isSectionHidden(Column("CITY")), c.restored);
        EXPECT_EQ(again.GroupColumn(), c.restored ? Column("STATEDESCRIPTION") : -1);
        EXPECT_EQ(Grid(again)->model()->index(0, 0).data(OrderGroupModel::kRowKindRole).toInt(),
                  int(c.restored ? OrderGroupModel::RowKind::Group : OrderGroupModel::RowKind::Order));
    }
}

TEST_F(BoardWindowTest, LogMemoStartsWithTodaysFileAndFollowsNewLines) {
    // A line already in today's log file before the window exists.
    log_.Log("önceki satır");
    TfrmOnlineSiparisler w(*desk_);
    // The memo is read without showing the window; it holds today's file from construction.
    auto* memo = w.findChild<QPlainTextEdit*>("mmoLog");
    EXPECT_TRUE(memo->toPlainText().contains("önceki satır"));
    // Lines logged through the board reach the memo at once.
    board_->Log("yeni satır");
    EXPECT_TRUE(memo->toPlainText().contains("yeni satır"));

    // Failures stand out in red; routine lines do not.
    board_->Log("Getir Yemek Sipariş Alımında Hata : bağlantı yok");
    board_->Log("Trendyol Response : ");
    // Reads the text colour of the first fragment of the block fromEnd blocks before the end; 1 is
    // the last line.
    auto colour = [&](int fromEnd) {
        const QTextBlock block =
            memo->document()->findBlockByNumber(memo->document()->blockCount() - fromEnd);
        return block.begin().fragment().charFormat().foreground().color();
    };
    // The failure line, second from the end, is red; the routine line after it is black.
    EXPECT_EQ(colour(2), QColor(0xc6, 0x28, 0x28));
    EXPECT_EQ(colour(1), QColor(Qt::black));
}

// With the sound device failing, new orders flash and the title counts them until staff open
// an order; the log says once why there is no sound.
TEST_F(BoardWindowTest, ASilentAlertShowsNewOrdersOnScreenAndSaysWhyOnce) {
    // A sound file is placed in the folder and the fake sound device is set to fail every play.
    std::ofstream(dir_ / "Uyari.wav") << "RIFF";
    sound_.SetResult(false);
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    // The title before any new order; the counted title is this title behind a prefix.
    const QString title = w.windowTitle();
    // Counts rows whose column 1 has kFlashRole set.
    auto flashing = [&] {
        int n = 0;
        for (int r = 0; r < Grid(w)->model()->rowCount(); ++r)
            n += Grid(w)->model()->index(r, 1).data(OrderListModel::kFlashRole).toBool() ? 1 : 0;
        return n;
    };
    // Counts log lines saying the alert sound cannot be played.
    auto reasons = [&] {
        int n = 0;
        for (const std::string& line : log_.ReadToday())
            n += line.find("Uyarı sesi çalınamıyor") != std::string::npos ? 1 : 0;
        return n;
    };
    // Unseen orders are the state-0 orders beyond the count at the start.
    const int waitingBefore = CountInStates("0");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const std::size_t plays = sound_.PlayCount();
        sim_.GenerateOrders(1);
        clock_.Advance(std::chrono::minutes(1));
        w.tmrRefreshTimer();
        // In round two this counts both rounds' orders: the unseen count keeps growing until an
        // order is opened.
        const int unseen = CountInStates("0") - waitingBefore;
        ASSERT_GT(unseen, 0);
        const QString counted = QString::fromUtf8("(%1 yeni sipariş) ").arg(unseen) + title;
        // The title can change after the tick returns, hence the QTRY wait.
        QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), counted, 60000);
        EXPECT_EQ(w.UnseenCount(), unseen);
        EXPECT_EQ(flashing(), unseen);
        // The alert plays off the test's thread; once a play is seen JoinAll waits for it, and
        // exactly one play was tried.
        QTRY_VERIFY_WITH_TIMEOUT(sound_.PlayCount() > plays, 60000);
        board_->Alert().JoinAll();
        EXPECT_EQ(sound_.PlayCount(), plays + 1) << "a failed play is not tried four more times";
        // The reason is logged once over both rounds.
        EXPECT_EQ(reasons(), 1) << "said once, not at every alert";
    }
    // Opening an order is when the sound would stop: the orders are seen.
    QTimer closer;
    // A timer rejects the detail window mnuSiparisDetayClick opens, since the modal would
    // otherwise block the test.
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TfrmOnlineSiparisDetayi*>(QApplication::activeModalWidget())) d->reject();
    });
    closer.start();
    Grid(w)->setCurrentIndex(Grid(w)->model()->index(0, 1));
    w.mnuSiparisDetayClick();
    closer.stop();
    // Opening an order restores the title and stops every flash.
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(flashing(), 0);
}

// A full memo keeps its newest line in view; a user who scrolled up keeps reading where they
// are and is told that new lines wait below.
TEST_F(BoardWindowTest, AFullLogMemoFollowsUnlessTheUserScrolledUp) {
    // Forty earlier lines fill the memo past its height, so it scrolls.
    for (int i = 0; i < 40; ++i) log_.Log("önceki satır " + std::to_string(i));
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    auto* memo = w.findChild<QPlainTextEdit*>("mmoLog");
    auto* bar = memo->verticalScrollBar();
    auto* waiting = w.findChild<QToolButton*>("btnYeniSatirlar");
    ASSERT_NE(waiting, nullptr);
    // The line at the memo's bottom edge is the one staff see last.
    auto bottomLine = [&] {
        return memo->cursorForPosition(QPoint(4, memo->viewport()->height() - 4))
            .block()
            .text()
            .toStdString();
    };
    // A suffix test that also fails for a line shorter than the text.
    auto endsWith = [](const std::string& line, const std::string& text) {
        return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
    };
    // The steps run in order on one memo: first at the bottom, then scrolled up near the top, then
    // left there for another batch.
    struct Step {
        const char* name;
        bool scrollUpFirst;
        const char* logged;
        bool newestInView;
    } steps[] = {{"at start", false, "ilk yeni satır", true},
                 {"scrolled up", true, "okurken gelen satır", false},
                 {"still up", false, "ikinci bekleyen satır", false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // minimum plus 2 puts the view near the top, away from the end the memo follows.
        if (s.scrollUpFirst) bar->setValue(bar->minimum() + 2);
        // The bar value before logging, which must not change while the user is scrolled up.
        const int before = bar->value();
        // Failure lines are long and wrap over several rows of the memo.
        // Failure lines are long and wrap over several rows of the memo.
        for (int i = 0; i < 15; ++i)
            board_->Log("Getir Yemek Sipariş Alımında Hata : " + std::string(60 * (i % 3), '.') + " " +
                        std::string(s.logged) + " " + std::to_string(i));
        // The dot runs of 0, 60 and 120 by i % 3 make lines of different lengths; the last one, i
        // = 14, has 120 dots and ends with the step's text and " 14", and is at the bottom edge
        // only when the memo follows.
        EXPECT_EQ(endsWith(bottomLine(), std::string(s.logged) + " 14"), s.newestInView) << bottomLine();
        // The new-lines button shows exactly when the newest line is out of view.
        EXPECT_EQ(waiting->isVisible(), !s.newestInView);
        if (!s.newestInView) {
            EXPECT_EQ(bar->value(), before) << "the view stays where the user is";
        }
    }
    // The button jumps to the end; from there the memo follows again.
    QTest::mouseClick(waiting, Qt::LeftButton);
    // The click hid the button and brought the last waiting line to the bottom edge.
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_TRUE(endsWith(bottomLine(), "ikinci bekleyen satır 14")) << bottomLine();
    // A line logged after the jump is followed again.
    board_->Log("sonra gelen satır");
    EXPECT_TRUE(endsWith(bottomLine(), "sonra gelen satır")) << bottomLine();
}

// At 1366 x 768 every column fits without scrolling sideways, and no caption is cut short.
TEST_F(BoardWindowTest, TheDefaultLayoutShowsEveryColumnAt1366) {
    StoreOrders(1);
    // The board is shown inside the main window at 1366 x 768; the main window opens it by itself
    // shortly after it shows.
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    main.setGeometry(0, 0, 1366, 768);
    main.show();
    // Board() stays null until the main window has opened the board.
    QTRY_VERIFY_WITH_TIMEOUT(main.Board() != nullptr, 3000);
    // A short wait lets the layout settle before sizes are read.
    QTest::qWait(50);
    auto* grid = Grid(*main.Board());
    auto* header = grid->header();
    // These three columns must end inside the viewport.
    for (const char* field : {"KURYEADI", "CONFIRMATIONID", "PAYMENTMETHOD"}) {
        SCOPED_TRACE(field);
        const int c = Column(field);
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), grid->viewport()->width());
    }
    // From column 1 on every section is at least as wide as its size hint, so no caption is cut;
    // column 0 is not checked.
    for (int c = 1; c < header->count(); ++c) {
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << OrderListModel::Columns()[c].field;
    }
    // A zero maximum means there is nothing to scroll sideways.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
}

// The main window's header and side bar on the smallest screen: every header button shows its
// whole text, or elides it and says it in full in its tooltip; every side bar button lies on
// the screen and stays big enough for a finger.
void ExpectHeaderAndSideBarWhole(QWidget& main) {
    // The header panel is found by object name; without it the checks cannot run.
    auto* header = main.findChild<QWidget*>("AdvSmoothPanel1");
    ASSERT_NE(header, nullptr);
    int shown = 0;
    // Only buttons visible within the main window are checked and counted.
    for (QAbstractButton* b : header->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&main)) continue;
        ++shown;
        SCOPED_TRACE(b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"");
        // The button's rectangle in main-window coordinates must lie fully inside the window.
        const QRect at(b->mapTo(&main, QPoint(0, 0)), b->size());
        EXPECT_TRUE(main.rect().contains(at)) << "cut by the window's edge";
        const QSize hint = b->sizeHint();
        const bool whole = b->width() >= hint.width() && b->height() >= hint.height();
        // A button smaller than its hint passes only if its text holds an ellipsis (U+2026) and
        // its tooltip is not empty.
        const bool elided = b->text().contains(QChar(0x2026)) && !b->toolTip().isEmpty();
        EXPECT_TRUE(whole || elided) << b->width() << "x" << b->height() << " for " << hint.width() << "x"
                                     << hint.height() << ", text cut without an ellipsis";
    }
    // At least eleven visible buttons: five state filters, three restaurant buttons and their
    // three counts.
    EXPECT_GE(shown, 5 + 3 + 3) << "state filters, restaurant buttons and their counts";
    auto* side = main.findChild<QWidget*>("sPanel1");
    ASSERT_NE(side, nullptr);
    for (QAbstractButton* b : side->findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QRect at(b->mapTo(&main, QPoint(0, 0)), b->size());
        EXPECT_TRUE(main.rect().contains(at)) << "below the screen's edge";
        // 48 pixels is the smallest height accepted for a side bar button.
        EXPECT_GE(b->height(), 48) << "too small for a finger";
    }
}

// No window of the desk loses its buttons below the edge of a 1366 x 768 screen.
TEST_F(BoardWindowTest, EveryDeskWindowFitsTheSmallestScreen) {
    StoreOrders(1);
    // The id pair of the newest order, used by the order window case.
    const auto [id, orderId] = NewestOrder(kPlatformGetirYemek);
    // A product of no printer group today on every platform: all three counts show.
    for (const int platform : {kPlatformGetirYemek, kPlatformYemekSepeti, kPlatformTrendyolYemek}) {
        // One order per platform with order id "U-" plus the platform number, and twelve detail
        // rows under each with product ids 900 to 9011.
        const std::string order = "U-" + std::to_string(platform);
        conn_.Execute(
            "INSERT INTO TBL_SIPARIS_PLATFORM_MAIN"
            " (PLATFORMTYPE, ORDERID, ORDERSTATE, CUSTOMERNAME, CREATEDATE) VALUES (?, ?, 1, 'Ayşe Kaya', ?)",
            {DbValue::Int(platform), DbValue::Text(order), DbValue::Date(LocalNow(SystemClock()))});
        // The new row's ID is read back by its ORDERID to link the detail rows.
        const std::string belge =
            conn_.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERID = ?", {DbValue::Text(order)})
                .rows.at(0)
                .at(0)
                .AsString();
        for (int i = 0; i < 12; ++i)
            conn_.Execute(
                "INSERT INTO TBL_SIPARIS_PLATFORM_DETAY (BELGEID, PRODUCTID, NAME) VALUES (?, ?, ?)",
                {DbValue::Text(belge), DbValue::Text("90" + std::to_string(i)),
                 DbValue::Text("Şalgam Suyu " + std::to_string(i))});
    }
    MainShell shell(settings_, conn_, os_, dialogs_);
    // sized is passed to ExpectFitsSmallestScreen as it is; more, when set, runs further checks on
    // the opened window.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> open;
        bool sized;
        std::function<void(QWidget&)> more = nullptr;
    } cases[] = {
        {"main window with the board",
         [&]() -> std::unique_ptr<QWidget> {
             auto main = std::make_unique<TfrmMain>(*desk_, shell);
             // Opens the board inside the main window.
             main->btnSiparisClick();
             // The longest texts the restaurant buttons take: a pause counting down and a
             // reopen the platform refused.
             TfrmOnlineSiparisler& board = *main->Board();
             // A 15-minute pause minus 2 min 19 s on the clock leaves 12:41 on the first button;
             // the 1-minute pause has run out and its reopen hits the failing status path, so the
             // second button reads AÇILAMADI.
             board.PauseRestaurant(StorePlatform::GetirYemek, std::chrono::minutes(15));
             board.PauseRestaurant(StorePlatform::YemekSepeti, std::chrono::minutes(1));
             sim_.FailPath("/YemekSepeti/RestaurantsStatusUpdate", sim::SimFault::Status(503, "{}"));
             clock_.Advance(std::chrono::minutes(2) + std::chrono::seconds(19));
             board.tmrPauseTimer();
             board.ReloadKeepingFocus();
             // Makes the unmatched counts beside the restaurant buttons show, as each platform has
             // unmatched products today.
             board.ShowUnmatched();
             EXPECT_EQ(board.findChild<QToolButton*>("btnGetirDukkan")->text(), "DURDU 12:41");
             EXPECT_EQ(board.findChild<QToolButton*>("btnYemekSepetiDukkan")->text(),
                       QString::fromUtf8("AÇILAMADI"));
             for (StorePlatform p : kStorePlatforms)
                 EXPECT_TRUE(board.UnmatchedButton(p)->isVisibleTo(main.get()));
             return main;
         },
         false,
         [&](QWidget& main) {
             // The header and side bar checks run on the main window, then the faults are cleared
             // for the cases after it.
             ExpectHeaderAndSideBarWhole(main);
             sim_.ClearFaults();
         }},
        {"order window",
         [&]() -> std::unique_ptr<QWidget> {
             return std::make_unique<TfrmOnlineSiparisDetayi>(*desk_, id, orderId, false);
         },
         true},
        {"courier list",
         [&]() -> std::unique_ptr<QWidget> {
             return std::make_unique<TfrmKuryeTanimlari>(conn_, dialogs_, nullptr, true, true);
         },
         true},
        {"stock list, several at once",
         [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfrmlstStok>(conn_, dialogs_, true); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each window is built, checked against the smallest screen and destroyed at the end of
        // its iteration.
        auto w = c.open();
        ExpectFitsSmallestScreen(*w, c.sized);
        if (c.more) c.more(*w);
    }
}

class MainWindowTest : public BoardWindowTest {
protected:
    // Made after the board fixture's setup from its settings, connection, OS and dialog fakes.
    std::unique_ptr<MainShell> shell_;
    void SetUp() override {
        BoardWindowTest::SetUp();
        shell_ = std::make_unique<MainShell>(settings_, conn_, os_, dialogs_);
    }
};

TEST_F(MainWindowTest, OpensTheBoardByItselfShortlyAfterStart) {
    // Right after show there is no board; it appears within three seconds, and the LOGS folder
    // exists by then.
    TfrmMain w(*desk_, *shell_);
    w.show();
    EXPECT_EQ(w.Board(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(w.Board() != nullptr, 3000);
    EXPECT_TRUE(fs::is_directory(dir_ / "LOGS"));
    auto* first = w.Board();
    // The order button afterwards shows the same board rather than making a second.
    QTest::mouseClick(w.findChild<QPushButton*>("btnSiparis"), Qt::LeftButton);
    EXPECT_EQ(w.Board(), first) << "one board for the whole process";
}

TEST_F(MainWindowTest, SettingsNeedTheAccessCode) {
    // Only the exact default code opens the settings; a leading space, a missing digit and a
    // cancelled prompt do not.
    struct Case {
        const char* name;
        std::optional<std::string> typed;
        bool opens;
    } cases[] = {{"right code", "50946203", true},
                 {"leading space", " 50946203", false},
                 {"other text", "5094620", false},
                 {"cancelled", std::nullopt, false}};
    TfrmMain w(*desk_, *shell_);
    int opened = 0;
    // openSettings is replaced so an opening is only counted.
    w.openSettings = [&](QWidget*) { ++opened; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened = 0;
        dialogs_.shown.clear();
        // One queued answer for the one password prompt; nullopt is the cancelled prompt.
        dialogs_.inputAnswers = {c.typed};
        QTest::mouseClick(w.findChild<QPushButton*>("btnSettings"), Qt::LeftButton);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        // Every click shows exactly one password prompt with the shell's prompt text.
        ASSERT_EQ(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0], (FakeDialogs::Shown{"password", MainShell::kAccessPrompt}));
    }
    // The code is a setting: another one replaces the default.
    settings_.Write(keys::kSettingsAccessCode, "1234");
    dialogs_.inputAnswers = {std::string("1234")};
    // opened was left at 0 by the cancelled case, so an open here comes from the stored code
    // alone.
    QTest::mouseClick(w.findChild<QPushButton*>("btnSettings"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// The access code in its real box: Turkish buttons, and a wrong code is said in the box, which
// stays open for the next try.
TEST_F(MainWindowTest, TheAccessCodeBoxSaysAWrongCodeAndStaysOpen) {
    // The real Qt dialogs, not the fake, so the box's own widgets are driven.
    QtDialogs screen;
    MainShell shell(settings_, conn_, os_, screen);
    struct Try {
        const char* typed;
        bool wrongShown;  // after this try, the box is still open and says why
    };
    const Try tries[] = {{"5094620", true}, {" 50946203", true}, {"50946203", false}};
    bool allowed = false;
    // The box is modal: a zero-time single shot runs inside its event loop and makes every try
    // while AskAccessCode waits.
    QTimer::singleShot(0, [&] {
        auto* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* buttons = box->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // remove('&') drops the mnemonic markers before captions are compared.
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text().remove('&'), "Tamam");
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), QString::fromUtf8("İptal"));
        auto* edit = box->findChild<QLineEdit*>("edtCode");
        auto* wrong = box->findChild<QLabel*>("lblWrongCode");
        for (const Try& t : tries) {
            SCOPED_TRACE(t.typed);
            edit->setText(t.typed);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // A wrong code keeps the box open, shows the wrong-code label with the shell's text
            // and empties the field; the right code closes the box.
            EXPECT_EQ(box->isVisible(), t.wrongShown);
            if (t.wrongShown) {
                EXPECT_FALSE(wrong->isHidden());
                EXPECT_EQ(wrong->text().toStdString(), MainShell::kWrongAccessCode);
                EXPECT_TRUE(edit->text().isEmpty());
            }
        }
    });
    // True once the last try entered the right code.
    allowed = shell.AskAccessCode();
    EXPECT_TRUE(allowed);

    // İptal after a wrong code: nothing opens.
    QTimer::singleShot(0, [&] {
        auto* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* buttons = box->findChild<QDialogButtonBox*>();
        box->findChild<QLineEdit*>("edtCode")->setText("1");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // A wrong try and then İptal: the box closes and AskAccessCode returns false.
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(shell.AskAccessCode());
}

TEST_F(MainWindowTest, ClosingAsksAndMayCloseTheOpenRestaurants) {
    // The first answer confirms the close, the second closes the restaurants; after a cancel the
    // second question is never asked, so only one dialog is shown.
    struct Case {
        const char* name;
        bool closeOk, closeRestaurants;
        bool closed, restaurantsOpenAfter;
    } cases[] = {{"cancel", false, false, false, true},
                 {"keep restaurants", true, false, true, true},
                 {"close restaurants", true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case renews the fixture's board before making its main window.
        RenewBoard();
        TfrmMain w(*desk_, *shell_);
        w.show();
        // Opening the board opens the restaurants, which the next line requires.
        w.btnSiparisClick();
        ASSERT_NE(w.Board(), nullptr);
        ASSERT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
        dialogs_.shown.clear();
        dialogs_.confirmAnswers = {c.closeOk, c.closeRestaurants};
        EXPECT_EQ(w.close(), c.closed);
        EXPECT_EQ(dialogs_.shown.size(), c.closeOk ? 2u : 1u);
        for (auto p :
             {sim::SimPlatform::GetirYemek, sim::SimPlatform::YemekSepeti, sim::SimPlatform::TrendyolYemek})
            EXPECT_EQ(sim_.RestaurantOpen(p), c.restaurantsOpenAfter);
        // Sets every simulator restaurant closed, so the next case's board must open them again.
        for (auto p :
             {sim::SimPlatform::GetirYemek, sim::SimPlatform::YemekSepeti, sim::SimPlatform::TrendyolYemek})
            sim_.SetRestaurantOpen(p, false);
    }
}

TEST_F(MainWindowTest, ServinekButtonClearsTheMarkerAndSwitchesToThePos) {
    // A fake process with one window, handle 77, under process id 4242.
    os_.AddProcess(4242, "Servinek.exe").AddWindow(77, 4242);
    // The new-order marker is set so the click can be seen clearing it.
    settings_.Write(keys::kYeniSiparis, "1");
    TfrmMain w(*desk_, *shell_);
    QTest::mouseClick(w.findChild<QPushButton*>("btnServinek"), Qt::LeftButton);
    EXPECT_EQ(settings_.Read(keys::kYeniSiparis), "");
    // The click sends exactly one message and activates window 77.
    ASSERT_EQ(os_.sentMessages.size(), 1u);
    EXPECT_EQ(os_.sentMessages[0].msg, 3268u);
    EXPECT_EQ(os_.activated, std::vector<WindowHandle>{77});
}

TEST_F(MainWindowTest, HeadOfficeFollowsTheBranchCode) {
    struct Case {
        const char* name;
        const char* branchCode;
        bool headOffice;
    } cases[] = {
        {"no branch code", "", true}, {"head office branch", "MRK", true}, {"unknown branch", "YOK", false}};
    // Each case writes the branch code and reruns FormCreate; an empty code and MRK count as head
    // office, an unknown code does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.Write(keys::kSubeKodu, c.branchCode);
        shell_->FormCreate();
        EXPECT_EQ(MainShell::HeadOffice(), c.headOffice);
    }
}

TEST_F(MainWindowTest, AFailureWhileTheWindowIsMadeIsShownAndTheWindowStaysUsable) {
    struct Case {
        const char* name;
        bool logsBlocked, branchLookUpFails;
        const char* shown;
    } cases[] = {{"no log folder", true, false, "LOGS"},
                 {"branch look-up fails", false, true, "TBL_SUBE_MAIN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.shown.clear();
        settings_.Write(keys::kSubeKodu, "MRK");
        // A file named LOGS sits where the log folder belongs, so the folder cannot be made.
        fs::remove_all(dir_ / "LOGS");
        if (c.logsBlocked) std::ofstream(dir_ / "LOGS") << "a file where the folder belongs";
        // Renaming the branch table makes the branch look-up fail; it is renamed back after the
        // case.
        if (c.branchLookUpFails) conn_.Execute("ALTER TABLE TBL_SUBE_MAIN RENAME TO TBL_SUBE_GONE");
        {
            TfrmMain w(*desk_, *shell_);
            // Either failure is shown once, as an error that names what failed.
            ASSERT_EQ(dialogs_.shown.size(), 1u);
            EXPECT_EQ(dialogs_.shown[0].kind, "error");
            EXPECT_NE(dialogs_.shown[0].text.find(c.shown), std::string::npos) << dialogs_.shown[0].text;
            // The head-office flag is still looked up when only the log folder failed.
            if (!c.branchLookUpFails) {
                EXPECT_TRUE(MainShell::HeadOffice());
            }
            // Answering no to the close question shows the window still handles closing.
            dialogs_.confirmAnswers = {false};
            EXPECT_FALSE(w.close());  // still asks before closing: the window works
        }
        if (c.branchLookUpFails) conn_.Execute("ALTER TABLE TBL_SUBE_GONE RENAME TO TBL_SUBE_MAIN");
        // The log folder is made again for the next case and for later tests.
        fs::remove_all(dir_ / "LOGS");
        fs::create_directories(dir_ / "LOGS");
    }
}

TEST_F(MainWindowTest, ClosingStillClosesEveryRestaurantWhenEarlierStepsFail) {
    RenewBoard();
    TfrmMain w(*desk_, *shell_);
    w.show();
    w.btnSiparisClick();
    ASSERT_NE(w.Board(), nullptr);
    for (auto p :
         {sim::SimPlatform::GetirYemek, sim::SimPlatform::YemekSepeti, sim::SimPlatform::TrendyolYemek})
        ASSERT_TRUE(sim_.RestaurantOpen(p));
    // The first platform refuses, and its log line cannot be written: the others still close.
    sim_.FailPath("/restaurants/RestaurantStatus", sim::SimFault::Status(500, "{}"));
    // With a file where the LOGS folder belongs, the log line for the failing platform cannot be
    // written either.
    fs::remove_all(dir_ / "LOGS");
    std::ofstream(dir_ / "LOGS") << "a file where the folder belongs";
    // Yes to closing and yes to closing the restaurants.
    dialogs_.confirmAnswers = {true, true};
    // The window closes anyway; only the platform whose status call fails stays open.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(sim_.RestaurantOpen(sim::SimPlatform::GetirYemek));
    EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::YemekSepeti));
    EXPECT_FALSE(sim_.RestaurantOpen(sim::SimPlatform::TrendyolYemek));
    fs::remove(dir_ / "LOGS");
    fs::create_directories(dir_ / "LOGS");
}

// Qt's own buttons come from Qt's Turkish translations, not from texts of our own.
TEST(StartUpTest, QtsOwnButtonsSpeakTurkish) {
    // Returns false when Qt's Turkish translation file cannot be loaded.
    ASSERT_TRUE(InstallQtTurkish()) << "qtbase_tr.qm missing: install qt6-translations-l10n";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    const std::pair<QMessageBox::StandardButton, const char*> cases[] = {{QMessageBox::Ok, "Tamam"},
                                                                         {QMessageBox::Cancel, "İptal"},
                                                                         {QMessageBox::Yes, "Evet"},
                                                                         {QMessageBox::No, "Hayır"}};
    // Captions are compared without their '&' mnemonic markers.
    for (const auto& [button, text] : cases)
        EXPECT_EQ(box.button(button)->text().remove('&'), QString::fromUtf8(text));
}

// Questions are answered Evet or Hayır, whichever way the desk asks them.
TEST(StartUpTest, QuestionsOnScreenAreAnsweredEvetOrHayir) {
    QtDialogs screen;
    struct Case {
        const char* name;
        std::function<bool()> ask;
        QMessageBox::StandardButton press;
        bool answer;
    } cases[] = {{"confirm, Evet", [&] { return screen.Confirm("Kapatılsın mı?"); }, QMessageBox::Yes, true},
                 {"confirm, Hayır", [&] { return screen.Confirm("Kapatılsın mı?"); }, QMessageBox::No, false},
                 {"yes/no, Evet", [&] { return screen.AskYesNo("Kapatılsın mı?"); }, QMessageBox::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList captions;
        // The box is modal; a zero-time single shot collects its captions and presses the case's
        // button from inside its loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) captions << b->text().remove('&');
            box->button(c.press)->click();
        });
        EXPECT_EQ(c.ask(), c.answer);
        // Sorted, so the check does not depend on button order: Confirm and AskYesNo both show
        // exactly Evet and Hayır.
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"Evet", QString::fromUtf8("Hayır")}));
    }
}

TEST(StartUpTest, AMarkerThatCannotBeMadeIsToldAndTheDeskDoesNotStart) {
    FakeSingleInstance instances;
    // Taking the marker fails with permission denied.
    instances.failure = std::make_error_code(std::errc::permission_denied);
    FakeDialogs dialogs;
    // No marker comes back, and one error is shown whose text begins with kNoInstanceLock.
    EXPECT_EQ(TakeSingleInstance(instances, dialogs), nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text.rfind(kNoInstanceLock, 0), 0u) << dialogs.shown[0].text;
}

TEST(StartUpTest, SecondCopyIsToldAndGetsNoMarker) {
    FakeSingleInstance instances;
    FakeDialogs dialogs;
    // The first call gets the marker without a message; first stays alive, so the second call
    // finds it taken.
    auto first = TakeSingleInstance(instances, dialogs);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
    // The second copy gets null and one information message.
    EXPECT_EQ(TakeSingleInstance(instances, dialogs), nullptr);
    EXPECT_EQ(dialogs.shown, (std::vector<FakeDialogs::Shown>{{"information", kAlreadyRunning}}));
}

TEST(StartUpTest, FailedConnectionShowsThePlainMessageAndLogsTheReasonWithoutThePassword) {
    const fs::path dir = fs::temp_directory_path() / ("gui-startup-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // An empty connection string, and one naming an unknown provider with a password that must
    // never reach the log.
    struct Case {
        const char* name;
        const char* connStr;
    } cases[] = {{"empty", ""}, {"unknown provider", "Provider=Bogus;User ID=sa;Password=gizli123"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore settings(dir, dir / "dev");
        settings.Write("SETTINGS", "CONNSTR", c.connStr);
        FakeClock clock;
        DeskLog log(dir, clock);
        std::vector<std::string> lines;
        // Every log line is captured through a listener.
        log.AddListener([&](const std::string& l) { lines.push_back(l); });
        FakeDialogs dialogs;
        TdmdPrj dm;
        // The splash goes before the message, so it cannot hide it.
        std::size_t shownWhenSplashWent = 99;
        // shownWhenSplashWent starts at 99 so a callback that never ran fails the check; the
        // callback records how many dialogs were shown when the splash went, which must be zero.
        EXPECT_FALSE(
            ConnectAtStart(dm, settings, log, dialogs, [&] { shownWhenSplashWent = dialogs.shown.size(); }));
        EXPECT_EQ(shownWhenSplashWent, 0u);
        // Staff see only kCannotConnect; the one log line with the reason leaves the password out.
        EXPECT_EQ(dialogs.shown, (std::vector<FakeDialogs::Shown>{{"information", kCannotConnect}}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].find("gizli123"), std::string::npos);
    }
    fs::remove_all(dir);
}

TEST_F(BoardWindowTest, AnOrderWhoseKitchenTicketsFailedStaysMarkedUntilPrinted) {
    StoreOrders(1);
    const auto [failedId, failedOrder] = NewestOrder(kPlatformGetirYemek);
    // A failure left by an earlier run of the desk is marked from the start.
    TOrder order;
    // The journal is told that printing is owed for this order and then that it failed with a
    // reason; the window reads that when it is built.
    order.PlatformType = kPlatformGetirYemek;
    order.Id = failedOrder;
    OrderJournal journal(dir_);
    journal.NotePrintOwed(std::stoi(failedId), order);
    journal.NotePrintFailed(std::stoi(failedId), "Mutfak fişi yazdırılamadı: yazıcı Mutfak : kağıt yok");
    TfrmOnlineSiparisler w(*desk_);
    w.show();

    // Finds the failed order's row again at every call, so it still works after each MarkPrint.
    auto cell = [&](const char* field) {
        const auto ids = ListedIds(w);
        const auto it = std::find(ids.begin(), ids.end(), failedId);
        EXPECT_NE(it, ids.end());
        return Grid(w)->model()->index(static_cast<int>(it - ids.begin()), Column(field));
    };
    for (const char* field : {"CUSTOMERNAME", "CONFIRMATIONID"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(cell(field).data(Qt::BackgroundRole).value<QColor>(), look::PrintFailedBackground());
    }
    // The total's tooltip holds the failure reason and names the MUTFAK (GRUP) YAZDIR action.
    EXPECT_TRUE(cell("ORDERTOTAL").data(Qt::ToolTipRole).toString().contains("kağıt yok"));
    EXPECT_TRUE(cell("ORDERTOTAL").data(Qt::ToolTipRole).toString().contains("MUTFAK (GRUP) YAZDIR"));

    // A successful print clears the mark, leaving the row with no background.
    desk_->board.MarkPrint(std::stoi(failedId), false, "");
    EXPECT_FALSE(cell("CUSTOMERNAME").data(Qt::BackgroundRole).isValid());
    // A later failure marks the row again.
    desk_->board.MarkPrint(std::stoi(failedId), true, "yazıcı işi reddetti");
    EXPECT_EQ(cell("CUSTOMERNAME").data(Qt::BackgroundRole).value<QColor>(), look::PrintFailedBackground());
}

// Today's order with a product of no printer group: its row says so, its platform's count
// beside the restaurant button names it, and a click on the count asks for the matching window.
TEST_F(BoardWindowTest, TodaysUnmatchedProductsAreCountedBesideTheRestaurantButtonAndMarkTheirRow) {
    // One order created now with two products; only product 1011 is expected to count as
    // unmatched.
    conn_.Execute(
        "INSERT INTO TBL_SIPARIS_PLATFORM_MAIN (PLATFORMTYPE, ORDERID, ORDERSTATE, CUSTOMERNAME, CREATEDATE) "
        "VALUES (5, 'TY-U1', 1, 'Ayşe Kaya', ?)",
        {DbValue::Date(LocalNow(SystemClock()))});
    const std::string id = conn_.Query("SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ORDERID = 'TY-U1'")
                               .rows.at(0)
                               .at(0)
                               .AsString();
    for (const auto& [product, name] : {std::pair{"1011", "Şalgam Suyu"}, std::pair{"1001", "Adana Kebap"}})
        conn_.Execute("INSERT INTO TBL_SIPARIS_PLATFORM_DETAY (BELGEID, PRODUCTID, NAME) VALUES (?, ?, ?)",
                      {DbValue::Text(id), DbValue::Text(product), DbValue::Text(name)});
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    // The window reloads and ShowUnmatched refreshes the counts before they are checked.
    w.ReloadKeepingFocus();
    w.ShowUnmatched();

    struct Case {
        StorePlatform platform;
        bool shown;
    } cases[] = {{StorePlatform::TrendyolYemek, true}, {StorePlatform::GetirYemek, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        QToolButton* count = w.UnmatchedButton(c.platform);
        ASSERT_NE(count, nullptr);
        // A count shows only for a platform with an unmatched product today.
        EXPECT_EQ(count->isVisibleTo(&w), c.shown);
        if (!c.shown) continue;
        // The count starts with 1 and its tooltip names only the unmatched product.
        EXPECT_TRUE(count->text().startsWith("1")) << count->text().toStdString();
        EXPECT_TRUE(count->toolTip().contains("Şalgam Suyu")) << count->toolTip().toStdString();
        EXPECT_FALSE(count->toolTip().contains("Adana Kebap"));
    }
    const auto ids = ListedIds(w);
    const auto at = std::find(ids.begin(), ids.end(), id);
    ASSERT_NE(at, ids.end());
    const QModelIndex note =
        Grid(w)->model()->index(static_cast<int>(at - ids.begin()), Column("VPAYMENTNOTE"));
    // The row's note begins with the unmatched count, and its tooltip names the product.
    EXPECT_TRUE(note.data(Qt::DisplayRole).toString().startsWith("1 ürün eşleşmemiş"));
    EXPECT_TRUE(note.data(Qt::ToolTipRole).toString().contains("Şalgam Suyu"));

    std::vector<StorePlatform> opened;
    // openMatching is replaced to record which platform a click on the count asks for.
    w.openMatching = [&](StorePlatform p) { opened.push_back(p); };
    QTest::mouseClick(w.UnmatchedButton(StorePlatform::TrendyolYemek), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<StorePlatform>{StorePlatform::TrendyolYemek});
}

// The platform cancels orders while the board and an order window are open: the banner names
// each until acknowledged, the rows stand apart from staff's own cancellation, the alert
// sounds and the open order window refuses every state change.
TEST_F(BoardWindowTest, PlatformCancellationsAreBanneredUntilAcknowledgedAndRefuseStateChanges) {
    StoreOrders(2);
    struct Order {
        std::string id, orderId;
        bool handedOver;
    };
    std::vector<Order> cancelled;
    // Both orders of one platform, in ID order; the second is marked handed over and gets a POS
    // receipt id.
    const ResultSet rows =
        conn_.Query("SELECT ID, ORDERID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ? ORDER BY ID",
                    {DbValue::Int(kPlatformTrendyolYemek)});
    for (std::size_t r = 0; r < rows.RowCount(); ++r)
        cancelled.push_back({rows.Value(r, "ID").AsString(), rows.Value(r, "ORDERID").AsString(), r == 1});
    ASSERT_EQ(cancelled.size(), 2u);
    conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET POSFISID = '4711' WHERE ID = ?",
                  {DbValue::Text(cancelled[1].id)});
    const auto [staffCancelled, unused] = NewestOrder(kPlatformGetirYemek);
    // An order cancelled by staff, in state 4, to compare with the platform's cancellations.
    SetState(staffCancelled, 4);
    conn_.Execute("DELETE FROM TBL_ADISYON_KURYE");  // a missed refusal must not wait in the courier list
    TfrmOnlineSiparisler w(*desk_);
    w.show();
    // chk4 shows state 4, so the cancelled rows are listed.
    QTest::mouseClick(w.findChild<QCheckBox*>("chk4"), Qt::LeftButton);
    QWidget* banner = w.CancelBanner();
    EXPECT_FALSE(banner->isVisible());

    // An order window for each of the two orders is open before the cancellation, with the board
    // as its parent.
    std::vector<std::unique_ptr<TfrmOnlineSiparisDetayi>> windows;
    for (const Order& o : cancelled) {
        windows.push_back(std::make_unique<TfrmOnlineSiparisDetayi>(*desk_, o.id, o.orderId, false, &w));
        windows.back()->show();
    }
    // A sound file is put in place and any running alert is stopped and joined, so the play count
    // is settled before the cancellations.
    std::ofstream(dir_ / "Uyari.wav") << "RIFF";
    board_->Alert().StopCurrent();
    board_->Alert().JoinAll();
    const std::size_t played = sound_.Plays().size();
    // The POS hand-over setting as it is now, compared later to show nothing was handed over.
    const std::string handOverMark = settings_.Read(keys::kSiparisId);
    // The simulator cancels both packages with the same code.
    for (const Order& o : cancelled) ASSERT_TRUE(sim_.CancelTrendyolPackage(o.orderId, 604));
    clock_.Advance(std::chrono::minutes(1));
    w.tmrRefreshTimer();

    // The alert plays for the cancellations off the test's thread, so the play may come after the
    // tick returns.
    QTRY_VERIFY_WITH_TIMEOUT(sound_.Plays().size() > played, 60000);
    auto bannerLines = [&] {
        QStringList texts;
        // Each banner line is a QLabel named lblIptal, one per unacknowledged cancellation.
        for (auto* l : banner->findChildren<QLabel*>("lblIptal")) texts << l->text();
        return texts;
    };
    ASSERT_TRUE(banner->isVisible());
    ASSERT_EQ(bannerLines().size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString line = bannerLines()[i];
        // The number the board shows in "Sipariş No", not the platform's package id.
        const std::string orderNo =
            conn_
                .Query("SELECT CONFIRMATIONID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?",
                       {DbValue::Text(cancelled[i].id)})
                .Value(0, "CONFIRMATIONID")
                .AsString();
        ASSERT_FALSE(orderNo.empty());
        // A line starts with the platform, the CONFIRMATIONID as order number and a dash, holds
        // the reason, and ends with the time.
        EXPECT_TRUE(line.startsWith(look::Q("Trendyol Yemek siparişi " + orderNo + " – ")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(look::Q("Müşteri iptal talep etti"))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(", 12:01")) << line.toStdString();
    }

    // The cancelled rows against the one staff cancelled.
    const int state = Column("STATEDESCRIPTION");
    // Finds an order's current row by id, as rows move between reloads.
    auto cell = [&](const std::string& id, int column) {
        const auto ids = ListedIds(w);
        const auto it = std::find(ids.begin(), ids.end(), id);
        EXPECT_NE(it, ids.end()) << id;
        return Grid(w)->model()->index(static_cast<int>(it - ids.begin()), column);
    };
    // Platform-cancelled rows get their own state caption, state colour, row colour and a tooltip
    // with the reason; the row staff cancelled keeps the ordinary state-4 caption and colour.
    for (const Order& o : cancelled) {
        SCOPED_TRACE(o.id);
        EXPECT_EQ(cell(o.id, state).data().toString(),
                  QString::fromUtf8(OrderListModel::kPlatformCancelledState));
        EXPECT_EQ(cell(o.id, state).data(Qt::BackgroundRole).value<QColor>(),
                  look::PlatformCancelledBackground());
        EXPECT_EQ(cell(o.id, Column("CUSTOMERNAME")).data(Qt::BackgroundRole).value<QColor>(),
                  look::PlatformCancelledRow());
        EXPECT_TRUE(cell(o.id, state).data(Qt::ToolTipRole).toString().contains("Müşteri iptal talep etti"));
    }
    EXPECT_EQ(cell(staffCancelled, state).data().toString(), QString::fromUtf8("İPTAL EDİLDİ"));
    EXPECT_EQ(cell(staffCancelled, state).data(Qt::BackgroundRole).value<QColor>(), look::StateBackground(4));

    // The open order windows show it at once and send nothing for any state button.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(cancelled[i].id);
        TfrmOnlineSiparisDetayi& d = *windows[i];
        auto* notice = d.findChild<QLabel*>("lblPlatformIptal");
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().contains("Müşteri iptal talep etti"));
        // The notice mentions "elle iptal" only for the order already handed over.
        EXPECT_EQ(notice->text().contains("elle iptal"), cancelled[i].handedOver);
        EXPECT_EQ(d.findChild<QLineEdit*>("edtDurum")->text(), QString::fromUtf8("İPTAL EDİLDİ"));
        // Every state button only shows the cancel notice: no call, no request to the simulator,
        // the stored state stays 4 and nothing reaches the POS.
        const std::size_t requests = sim_.RequestCount();
        for (const char* button : {"btnHazir", "btnYol", "btnTeslim", "btnIptal", "btnAktar"}) {
            SCOPED_TRACE(button);
            dialogs_.shown.clear();
            QTest::mouseClick(d.findChild<QPushButton*>(button), Qt::LeftButton);
            EXPECT_TRUE(dialogs_.Saw("information", d.Detail().PlatformCancelNotice()));
        }
        EXPECT_TRUE(calls_.empty());
        EXPECT_EQ(sim_.RequestCount(), requests);
        EXPECT_EQ(StoredState(cancelled[i].id), 4);
        EXPECT_EQ(settings_.Read(keys::kSiparisId), handOverMark) << "nothing handed over to the POS";
    }
    // The order windows are destroyed before the banner is acknowledged.
    windows.clear();

    // Acknowledged one by one: each leaves the banner, the rows stay marked.
    for (std::size_t i = 0; i < cancelled.size(); ++i) {
        SCOPED_TRACE(i);
        QToolButton* ok = nullptr;
        // An order's acknowledge button is found by its siparisId property.
        for (auto* b : banner->findChildren<QToolButton*>("btnIptalOnay"))
            if (b->property("siparisId").toString().toStdString() == cancelled[i].id) ok = b;
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The banner loses that line within the timeout, while the row keeps the
        // platform-cancelled caption.
        QTRY_COMPARE_WITH_TIMEOUT(bannerLines().size(), static_cast<int>(cancelled.size() - i - 1), 60000);
        EXPECT_EQ(cell(cancelled[i].id, state).data().toString(),
                  QString::fromUtf8(OrderListModel::kPlatformCancelledState));
    }
    EXPECT_FALSE(banner->isVisible());
    // With both acknowledged the board keeps no unacknowledged cancellation.
    EXPECT_TRUE(board_->Unacknowledged().empty());

    // Seen again on the next tick: nothing comes back.
    clock_.Advance(std::chrono::minutes(1));
    // The next tick sees the same cancellations again and does not bring the banner back.
    w.tmrRefreshTimer();
    EXPECT_FALSE(banner->isVisible());
}

}  // namespace
}  // namespace od::testing
