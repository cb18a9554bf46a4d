// The "Gün Sonu" window over a day filled in by hand: what its tables and chart show, the day
// it opens on and a change of day, its print and PDF buttons, and the side bar that opens it.
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <cstdio>
#include <future>
#include <mutex>

#include "FitsScreen.h"
#include "GuiFixture.h"
#include "ScreenPicture.h"
#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/DayChart.h"
#include "desk/DayChartView.h"
#include "desk/TfrmGunSonu.h"
#include "tests/desk/HandFilledDay.h"
#include "tests/report/PdfText.h"

namespace od::testing {
namespace {

// Fixture for the day report window: the loader from HandFilled() notes each day it is asked for
// in asked_, and throws when failWith_ is set. Every test then inspects the window that
// GuiFixture's desk_ drives.
class DayReportWindowTest : public GuiFixture {
protected:
    // The hand-filled day for any date asked, titled with that date unless it is the day's own;
    // each date asked is noted.
    TfrmGunSonu::Loader HandFilled() {
        // The WorkerServices argument is ignored. Only 2026-12-14 gets the title "14.12.2026
        // Pazartesi"; any other day is titled with its own ISO string. That is why a change to 27
        // February expects lblGun to read "2026-02-27".
        return [this](WorkerServices&, const std::string& day) {
            // The day is recorded before any throw, so a build that fails still counts as asked.
            asked_.push_back(day);
            // The thrown message ends up after "Rapor hazırlanamadı: " in the status label, as the
            // failure test checks.
            if (failWith_) throw std::runtime_error(failWith_);
            return HandFilledDay(day == "2026-12-14" ? "14.12.2026 Pazartesi" : day.c_str());
        };
    }
    // Every day the loader was called with, in call order; the opening-day test clears it per
    // case.
    std::vector<std::string> asked_;
    // Null lets every build succeed; a test sets it before constructing the window.
    const char* failWith_ = nullptr;
};

// Reads a cell's display text from a grid found by object name. A missing grid comes back as "(no
// grid)", so the comparison fails and names the cell instead of crashing.
QString Cell(TfrmGunSonu& w, const char* grid, int row, int column) {
    auto* view = w.findChild<QTableView*>(grid);
    if (!view) return QStringLiteral("(no grid)");
    return view->model()->index(row, column).data().toString();
}

TEST_F(DayReportWindowTest, ItsTablesShowTheDaysFigures) {
    TfrmGunSonu w(*desk_, HandFilled());
    // Setting the date picker reloads that day through the loader, as the change-of-day test also
    // shows.
    w.findChild<QDateEdit*>("dtGun")->setDate(QDate(2026, 12, 14));
    ASSERT_EQ(w.Day(), "2026-12-14");
    EXPECT_EQ(w.findChild<QLabel*>("lblGun")->text(), "14.12.2026 Pazartesi");

    // Row 3 of grdPlatformlar is the "Toplam" row under three platform rows, so its columns hold
    // the day's totals.
    const struct Case {
        const char* grid;
        int row, column;
        const char* text;
    } cases[] = {
        {"grdPlatformlar", 0, 0, "Getir Yemek"},
        {"grdPlatformlar", 0, 1, "21"},
        {"grdPlatformlar", 1, 4, "2"},
        {"grdPlatformlar", 2, 5, "3.210,00"},
        {"grdPlatformlar", 3, 0, "Toplam"},
        {"grdPlatformlar", 3, 7, "18.987,00"},
        {"grdPlatformlar", 3, 8, "15 / 31"},
        {"grdPlatformlar", 3, 9, "41 / 72"},
        {"grdIptaller", 2, 2, "(sebep yok)"},
        {"grdIptaller", 3, 1, "Restoran"},
        {"grdOdemeler", 1, 0, "Kapıda Nakit"},
        {"grdOdemeler", 1, 2, "3.124,50"},
        {"grdOdemeler", 3, 0, "Kapıda Pluxee Kart"},
        {"grdKuryeler", 0, 0, "Ahmet Demir"},
        {"grdKuryeler", 0, 2, "2.124,50"},
        {"grdKuryeler", 1, 0, "Şükrü Öztürk"},
        {"grdKuryeler", 1, 4, "1"},
    };
    for (const Case& c : cases) {
        // Names grid, row and column in any failure from this loop.
        SCOPED_TRACE(std::string(c.grid) + " " + std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(Cell(w, c.grid, c.row, c.column), QString::fromUtf8(c.text));
    }
    // Three platform rows plus the total row; the chart test likewise expects three segments per
    // bar.
    EXPECT_EQ(w.findChild<QTableView*>("grdPlatformlar")->model()->rowCount(), 4);
}

// One bar per hour of the business day, its platforms stacked bottom up in their own colours.
TEST_F(DayReportWindowTest, TheChartHasOneStackedBarPerHour) {
    TfrmGunSonu w(*desk_, HandFilled());
    // Full window size gives the chart its real area; show() is needed so grab() has a painted
    // widget to copy.
    w.resize(look::kMaxWindowWidth, look::kMaxWindowHeight);
    w.show();
    auto* chart = w.findChild<DayChartView*>("chtSaatler");
    ASSERT_NE(chart, nullptr);
    const DayReport& day = chart->Report();
    // Lays the chart out again from the same report and area, so expected rectangles can be
    // compared with the painted pixels.
    const DayChartLayout l = LayOutDayChart(day, chart->ChartArea());
    // Hours 11 through 23 are 13 bars, plus 0 and 1, making 15.
    ASSERT_EQ(l.bars.size(), 15u);
    const QImage picture = chart->grab().toImage();
    for (std::size_t i = 0; i < l.bars.size(); ++i) {
        const DayChartBar& bar = l.bars[i];
        SCOPED_TRACE(bar.hour);
        EXPECT_EQ(bar.hour, day.hours[i].hour);
        ASSERT_EQ(bar.segments.size(), 3u);
        // Segments stack upward from the plot's bottom edge. Qt's y grows downward, so each
        // segment's top becomes the next one's bottom.
        double bottom = l.plot.bottom();
        for (std::size_t p = 0; p < 3; ++p) {
            const int orders = day.hours[i].perPlatform[p];
            // A platform with no orders that hour gets a null rectangle and does not raise the
            // stack.
            if (orders == 0) {
                EXPECT_TRUE(bar.segments[p].isNull());
                continue;
            }
            EXPECT_NEAR(bar.segments[p].bottom(), bottom, 0.01);
            // Height is proportional to orders, with scale being the order count that fills the
            // plot. With a plot 210 px high and scale 7, 2 orders make a 60 px segment.
            EXPECT_NEAR(bar.segments[p].height(), orders * l.plot.height() / l.scale, 0.01);
            bottom = bar.segments[p].top();
            // grab() returns device pixels. On a ratio-2 screen the logical centre (40,100) is
            // read at pixel (80,200).
            const QPoint centre = bar.segments[p].center().toPoint() * picture.devicePixelRatio();
            EXPECT_EQ(picture.pixelColor(centre), PlatformColour(day.platforms[p].platformType, p));
        }
    }
    // The hours run on past midnight in the business day's order.
    EXPECT_EQ(l.bars.front().hour, 11);
    // The last bar is 01:00, after midnight, because the business day runs past it.
    EXPECT_EQ(l.bars.back().hour, 1);
    // The scale is never below 7 orders, however quiet the day.
    EXPECT_GE(l.scale, 7);
}

TEST_F(DayReportWindowTest, ItOpensOnTheBusinessDayOfNowAndAChangeOfDayLoadsThatDay) {
    // 12:00 falls inside 5 March's business day. 03:00 comes before the 05:00 end, so it still
    // belongs to 4 March.
    const struct Case {
        int hour;  // of 5 March 2026, UTC (the tests' local time)
        const char* day;
    } cases[] = {{12, "2026-03-05"}, {3, "2026-03-04"}};  // before the 05:00 day end: yesterday's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        asked_.clear();
        // The clock must be set before construction, because the window picks its day and loads it
        // while being built.
        clock_.Set(UtcToTimePoint(EncodeDateTime(2026, 3, 5, c.hour, 0, 0)));
        TfrmGunSonu w(*desk_, HandFilled());
        // Opening loads exactly one day, the business day of now.
        ASSERT_EQ(asked_, std::vector<std::string>{c.day});
        EXPECT_EQ(w.findChild<QDateEdit*>("dtGun")->date().toString(Qt::ISODate).toStdString(), c.day);
        EXPECT_EQ(w.Day(), c.day);

        // The loader titles only 14 December, so the new day's label shows its ISO string.
        w.findChild<QDateEdit*>("dtGun")->setDate(QDate(2026, 2, 27));
        EXPECT_EQ(asked_.back(), "2026-02-27");
        EXPECT_EQ(w.Day(), "2026-02-27");
        EXPECT_EQ(w.findChild<QLabel*>("lblGun")->text(), "2026-02-27");
    }
}

// On the desk's own worker thread: the window is usable while the day is built, and a day chosen
// meanwhile is the one it ends up showing.
TEST_F(DayReportWindowTest, TheDayIsBuiltOffTheWindowAndTheLastDayChosenWins) {
    // Elsewhere the load has finished by the time the constructor returns. With the desk's own
    // threads the loader runs on a worker, so the window can be observed mid-build.
    RenewBoard(/*ownThreads=*/true);
    // Every build waits on this gate until the test releases it, which holds the window in its
    // loading state.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> built;
    // The gate is copied in; built is shared with the worker thread, so mutex guards every access
    // to it.
    const TfrmGunSonu::Loader held = [&, gate](WorkerServices&, const std::string& day) {
        // Waits at most 60 seconds, so a build that is never released cannot hang the run.
        gate.wait_for(std::chrono::seconds(60));  // bounds a broken test only
        std::lock_guard lock(mutex);
        built.push_back(day);
        return HandFilledDay(day.c_str());
    };
    TfrmGunSonu w(*desk_, held);
    // While a build is pending: Loading() is true, the status says it is preparing, and printing
    // is disabled.
    EXPECT_TRUE(w.Loading());
    EXPECT_EQ(w.findChild<QLabel*>("lblDurum")->text(), "Hazırlanıyor…");
    EXPECT_FALSE(w.findChild<QPushButton*>("btnYazdir")->isEnabled());
    // A day chosen while the first build is still held.
    w.findChild<QDateEdit*>("dtGun")->setDate(QDate(2026, 2, 27));
    release.set_value();
    // QTRY keeps processing events, so the worker's result can reach the window; it polls for up
    // to 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(w.Day() == "2026-02-27", 60000);
    EXPECT_EQ(w.findChild<QLabel*>("lblGun")->text(), "2026-02-27");
    EXPECT_TRUE(w.findChild<QPushButton*>("btnYazdir")->isEnabled());
    std::lock_guard lock(mutex);
    // Both days were built in the order asked, yet the window shows the later one.
    EXPECT_EQ(built, (std::vector<std::string>{"2026-03-05", "2026-02-27"}));
}

TEST_F(DayReportWindowTest, ADayThatCannotBeBuiltIsSaidAndNothingOfItPrints) {
    // Every load now throws this message.
    failWith_ = "veri tabanı meşgul";
    TfrmGunSonu w(*desk_, HandFilled());
    EXPECT_EQ(w.findChild<QLabel*>("lblDurum")->text(), "Rapor hazırlanamadı: veri tabanı meşgul");
    for (const char* b : {"btnYazdir", "btnPdf"})
        EXPECT_FALSE(w.findChild<QPushButton*>(b)->isEnabled()) << b;
    // Calls the handler directly, past the disabled button, to show that the handler itself prints
    // nothing of a failed day.
    w.btnYazdirClick();
    EXPECT_TRUE(printer_.calls.empty());
}

TEST_F(DayReportWindowTest, YazdirPrintsTheRollThroughTheDesksPrinter) {
    TfrmGunSonu w(*desk_, HandFilled());
    w.findChild<QDateEdit*>("dtGun")->setDate(QDate(2026, 12, 14));
    QTest::mouseClick(w.findChild<QPushButton*>("btnYazdir"), Qt::LeftButton);
    // The fake printer records one call naming the roll and the day's title.
    EXPECT_EQ(printer_.calls, std::vector<std::string>{"day report print 14.12.2026 Pazartesi"});
}

// The suggested file name is GunSonu- followed by the ISO day and .pdf.
TEST_F(DayReportWindowTest, PdfKaydetWritesThePageWhereStaffChoose) {
    TfrmGunSonu w(*desk_, HandFilled());
    w.findChild<QDateEdit*>("dtGun")->setDate(QDate(2026, 12, 14));
    auto* button = w.findChild<QPushButton*>("btnPdf");

    // Cancelled: nothing written, nothing said.
    QTest::mouseClick(button, Qt::LeftButton);
    // No file answer is queued, so the save dialog comes back empty and the click ends there.
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0], (FakeDialogs::Shown{"savefile", "GunSonu-2026-12-14.pdf"}));

    // The path holds a space, so writing must cope with it.
    const fs::path pdf = dir_ / "gun sonu.pdf";
    dialogs_.fileAnswers.push_back(pdf.string());
    QTest::mouseClick(button, Qt::LeftButton);
    // A successful save adds only the save dialog itself and no message.
    EXPECT_EQ(dialogs_.shown.size(), 2u);
    // Checks the page's extracted text for the title, the day's total, a courier with his amount,
    // and the chart heading.
    const std::string text = report::test::PdfText(pdf);
    for (const char* s : {"14.12.2026 Pazartesi", "18.987,00", "Ahmet Demir", "2.124,50", "Saatlere göre"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

    // A folder that is not there: staff are told why.
    dialogs_.fileAnswers.push_back((dir_ / "yok" / "gun.pdf").string());
    // The save dialog is the third shown and the error the fourth.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(dialogs_.shown.size(), 4u);
    EXPECT_EQ(dialogs_.shown[3].kind, "error");
    EXPECT_NE(dialogs_.shown[3].text.find("PDF kaydedilemedi"), std::string::npos);
}

TEST_F(DayReportWindowTest, TheSideBarOpensItAndItFitsTheSmallestScreen) {
    // The main window is built over the fixture's fake settings, connection, process API and
    // dialogs.
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    main.show();
    QTest::mouseClick(main.findChild<QPushButton*>("btnGunSonu"), Qt::LeftButton);
    // The side bar opens the day window as a child of the main window, under the object name
    // frmGunSonu.
    auto* w = main.findChild<TfrmGunSonu*>("frmGunSonu");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    ExpectFitsSmallestScreen(*w);
    // Clicked again: the same window comes forward.
    QTest::mouseClick(main.findChild<QPushButton*>("btnGunSonu"), Qt::LeftButton);
    // A second click brings the existing window forward rather than making a second one.
    EXPECT_EQ(main.findChildren<TfrmGunSonu*>().size(), 1);
}

// ORDERDESK_SCREENSHOTS=<folder>: the window with a filled day on the smallest screen.
TEST_F(DayReportWindowTest, Screenshot) {
    // Runs only when the variable names an output folder.
    const char* out = std::getenv("ORDERDESK_SCREENSHOTS");
    if (!out) GTEST_SKIP() << "set ORDERDESK_SCREENSHOTS to a folder to take the picture";
    MainShell shell(settings_, conn_, os_, dialogs_);
    TfrmMain main(*desk_, shell);
    // 1366×768 is the smallest screen the picture is taken for.
    main.setGeometry(0, 0, 1366, 768);
    main.show();
    // Waits until the main window's board exists, so the picture shows a filled main window
    // behind.
    QTRY_VERIFY_WITH_TIMEOUT(main.Board() != nullptr, 60000);
    TfrmGunSonu w(*desk_, HandFilled());
    w.findChild<QDateEdit*>("dtGun")->setDate(QDate(2026, 12, 14));
    w.resize(look::kMaxWindowWidth, look::kMaxWindowHeight);
    w.show();
    // Lets the day window paint before it is captured.
    QCoreApplication::processEvents();
    // OnSmallestScreen composes both windows into one image, saved as screen-day-report.png in the
    // chosen folder.
    OnSmallestScreen(&main, &w).save(
        QString::fromStdString((fs::path(out) / "screen-day-report.png").string()));
}

}  // namespace
}  // namespace od::testing
