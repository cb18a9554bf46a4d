/*
 * Tests for the desk's daily log: how files are named and lines stamped, how each line is stored
 * as code page bytes with CR LF, and how it reaches listeners and ReadToday as UTF-8 without the
 * line end. Long text is cut at whole characters, and control characters are written as visible
 * escapes. A log that cannot be written throws to the caller before any listener runs. Listeners
 * run after the line is written and outside the lock, so a listener may log, or block, without
 * stopping another thread's line. Each fixture test gets its own folder with TZ set to UTC, so a
 * FakeClock set to a UTC moment stamps that same clock time.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "desk/DeskLog.h"
#include "settings/TextCodec.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// Binary mode returns CR LF and code page bytes exactly as written.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TimePoint UtcAt(int y, int mo, int d, int h, int mi, int s) {
    return UtcToTimePoint(EncodeDateTime(y, mo, d, h, mi, s));
}

class DeskLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // tzset makes the C library read TZ again. Without it, local time conversion could keep
        // the zone it read earlier.
        setenv("TZ", "UTC", 1);
        tzset();
        // The process id and test name keep parallel runs and tests out of each other's folders;
        // remove_all clears anything a crashed earlier run left behind.
        dir_ = fs::temp_directory_path() / ("desklog-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// The name is the prefix, then day and month, then the year's first two digits. 2026-03-05 gives
// 050320, and the 31st of December of 2025 and 2026 both give 311220.
TEST(DeskLogNames, DailyFileNameTakesTheFirstTwoDigitsOfTheYear) {
    struct Case {
        int y, m, d;
        const char* name;
    } cases[] = {
        {2026, 3, 5, "SERVINEKSIPARIS_050320_LOG.TXT"},
        {2025, 12, 31, "SERVINEKSIPARIS_311220_LOG.TXT"},
        {2026, 12, 31, "SERVINEKSIPARIS_311220_LOG.TXT"},  // same file as the year before
        {2026, 11, 12, "SERVINEKSIPARIS_121120_LOG.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeskLog::FileNameFor("SERVINEKSIPARIS_", EncodeDateTime(c.y, c.m, c.d, 15)), c.name);
    }
}

// The time is left out only when it is exactly 00:00:00; one second past midnight is shown.
TEST(DeskLogNames, TimeStampLeavesOutMidnight) {
    EXPECT_EQ(DeskLog::TimeStamp(EncodeDateTime(2026, 3, 5, 9, 7, 3)), "05.03.2026 09:07:03");
    EXPECT_EQ(DeskLog::TimeStamp(EncodeDateTime(2026, 3, 5)), "05.03.2026");
    EXPECT_EQ(DeskLog::TimeStamp(EncodeDateTime(2026, 3, 5, 0, 0, 1)), "05.03.2026 00:00:01");
}

TEST_F(DeskLogTest, AppendsCodePageLinesWithCrLfAndFeedsListeners) {
    FakeClock clock(UtcAt(2026, 3, 5, 14, 30, 0));
    DeskLog log(dir_, clock);
    std::vector<std::string> seen;
    log.AddListener([&](const std::string& line) { seen.push_back(line); });

    log.Log("Getir Yemek Sipariş Alımında Hata : bağlantı yok");
    // The second line is stamped 5 seconds later, 14:30:05.
    clock.Advance(std::chrono::seconds(5));
    log.Log("emoji 🍕 gets a question mark");

    const fs::path file = dir_ / "LOGS" / "SERVINEKSIPARIS_050320_LOG.TXT";
    ASSERT_TRUE(fs::exists(file));  // LOGS was missing and is made on demand
    // The file holds code page bytes and a character with none, such as the emoji, becomes '?'.
    // Listeners and ReadToday get the UTF-8 text without CR LF.
    EXPECT_EQ(ReadBytes(file),
              "05.03.2026 14:30:00 -> Getir Yemek Sipari\xFE Al\xFDm\xFDnda Hata : ba\xF0lant\xFD yok\r\n"
              "05.03.2026 14:30:05 -> emoji ? gets a question mark\r\n");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "05.03.2026 14:30:00 -> Getir Yemek Sipariş Alımında Hata : bağlantı yok");

    const auto lines = log.ReadToday();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], seen[0]);
}

TEST_F(DeskLogTest, ExistingFileIsAppendedNotReplaced) {
    fs::create_directories(dir_ / "LOGS");
    // The file exists before the log is made, and its old line must survive, so it is opened for
    // appending.
    std::ofstream(dir_ / "LOGS" / "SERVINEKSIPARIS_050320_LOG.TXT", std::ios::binary) << "eski satir\r\n";
    FakeClock clock(UtcAt(2026, 3, 5, 8, 0, 0));
    DeskLog log(dir_, clock);
    log.Log("yeni");
    EXPECT_EQ(ReadBytes(dir_ / "LOGS" / "SERVINEKSIPARIS_050320_LOG.TXT"),
              "eski satir\r\n05.03.2026 08:00:00 -> yeni\r\n");
}

// An error text may carry a whole reply body; the line stays readable and the file small.
TEST_F(DeskLogTest, LongTextIsCutAtWholeCharacters) {
    // The limit counts characters, not bytes: 2001 a's keep 2000 and report 1 cut. 5,000,000 x's
    // keep 2000 and report 4,998,000 cut.
    const std::string a1999(1999, 'a');
    struct Case {
        const char* name;
        std::string data;
        std::string logged;  // what follows "time stamp -> "
    } cases[] = {
        {"at the limit", std::string(2000, 'a'), std::string(2000, 'a')},
        {"one over", std::string(2001, 'a'), std::string(2000, 'a') + " … (1 karakter kısaltıldı)"},
        // The 2000th character is two bytes long; it is kept whole, the two after it counted.
        {"cut after a Turkish letter", a1999 + "şğı", a1999 + "ş … (2 karakter kısaltıldı)"},
        {"five megabytes of error page", std::string(5'000'000, 'x'),
         std::string(2000, 'x') + " … (4998000 karakter kısaltıldı)"},
    };
    FakeClock clock(UtcAt(2026, 3, 5, 14, 30, 0));
    DeskLog log(dir_, clock);
    std::string seen;
    log.AddListener([&](const std::string& line) { seen = line; });
    const fs::path file = dir_ / "LOGS" / "SERVINEKSIPARIS_050320_LOG.TXT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file each round leaves ReadToday with only that round's line; the next Log
        // makes the file again.
        fs::remove(file);
        log.Log(c.data);
        EXPECT_EQ(seen, "05.03.2026 14:30:00 -> " + c.logged);
        // Valid UTF-8 shows the cut never splits a multi-byte character.
        EXPECT_TRUE(IsValidUtf8(seen));
        // Every character of the marker exists in the code page: no '?' in the file.
        const auto lines = log.ReadToday();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], seen);
    }
}

TEST_F(DeskLogTest, UnwritableLogRaisesToTheCaller) {
    // A file where the LOGS folder should be: nothing can be created below it.
    std::ofstream(dir_ / "LOGS") << "not a folder";
    FakeClock clock(UtcAt(2026, 3, 5, 8, 0, 0));
    DeskLog log(dir_, clock);
    bool told = false;
    log.AddListener([&](const std::string&) { told = true; });
    EXPECT_THROW(log.Log("kaybolmasın"), std::system_error);
    EXPECT_FALSE(told);
}

// What a platform sends never forges a log line nor reaches a terminal as a control.
TEST_F(DeskLogTest, ControlCharactersAreWrittenAsVisibleEscapes) {
    const struct {
        const char* name;
        std::string data, written;
    } cases[] = {
        {"forged line", "TY1\r\n05.03.2026 08:00:00 -> sahte", "TY1\\r\\n05.03.2026 08:00:00 -> sahte"},
        {"terminal escape", "a\x1b[2Jb", "a\\x1b[2Jb"},
        {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 control",
         "a\xc2\x9b"
         "31mb",
         "a\\u009b31mb"},
        {"Turkish and tab stay", "Şükrü\tÇiğdem", "Şükrü\tÇiğdem"},
    };
    FakeClock clock(UtcAt(2026, 3, 5, 8, 0, 0));
    DeskLog log(dir_, clock);
    std::vector<std::string> heard;
    log.AddListener([&](const std::string& line) { heard.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        log.Log(c.data);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].substr(heard[0].find(" -> ") + 4), c.written);
        // Both lines carry stamps of the same length, so the offset found in the heard line also
        // fits the file's latest line.
        EXPECT_EQ(log.ReadToday().back().substr(heard[0].find(" -> ") + 4), c.written);
    }
    // Each case adds exactly one line, so no escaped text was split into more lines.
    EXPECT_EQ(log.ReadToday().size(), std::size(cases)) << "one line each";
}

#ifdef __linux__
// A full disk is told as such: the reason staff and IT read is the system's own.
TEST_F(DeskLogTest, AFullDiskIsToldAsAFullDisk) {
    FakeClock clock(UtcAt(2026, 3, 5, 8, 0, 0));
    DeskLog log(dir_, clock);
    fs::create_directories(dir_ / "LOGS");
    // The log's own file for today becomes a link to /dev/full, where every write fails with
    // ENOSPC. The expected error is that system code, not a generic one.
    fs::create_symlink("/dev/full", log.TodayFile());
    try {
        log.Log("kaybolmasın");
        ADD_FAILURE() << "written to a full disk";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOSPC) << e.what();
    }
}
#endif

// Listeners run after the line is in the file, outside the log's lock.
TEST_F(DeskLogTest, AListenerMayLogItself) {
    FakeClock clock(UtcAt(2026, 3, 5, 14, 30, 0));
    DeskLog log(dir_, clock);
    std::vector<std::string> seen;
    log.AddListener([&](const std::string& line) {
        seen.push_back(line);
        // The nested Log also reaches this listener, so seen gets both lines. Its line does not
        // end with the matched text, which stops the listener from calling Log again and again.
        if (line.ends_with("-> yazıcı kağıt bitti")) log.Log("uyarı gösterildi");
    });

    log.Log("yazıcı kağıt bitti");

    const std::vector<std::string> expected = {"05.03.2026 14:30:00 -> yazıcı kağıt bitti",
                                               "05.03.2026 14:30:00 -> uyarı gösterildi"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(log.ReadToday(), expected);
}

// The window's listener may be busy painting while the tick's worker logs: the worker's line
// goes to the file without waiting for it.
TEST_F(DeskLogTest, ALineIsWrittenWhileAnotherThreadsListenerIsBusy) {
    FakeClock clock(UtcAt(2026, 3, 5, 14, 30, 0));
    DeskLog log(dir_, clock);
    std::promise<void> painting;
    std::promise<void> painted;
    std::shared_future<void> release = painted.get_future().share();
    // The listener blocks only for the window's line, holding the window thread inside Log until
    // released; the worker's "tick" passes straight through.
    log.AddListener([&](const std::string& line) {
        if (!line.ends_with("-> pencere")) return;
        painting.set_value();
        release.wait();
    });
    std::future<void> listenerBusy = painting.get_future();
    std::thread window([&] { log.Log("pencere"); });
    listenerBusy.wait();

    auto worker = std::async(std::launch::async, [&] { log.Log("tick"); });
    // If the worker had to wait for the busy listener, this wait would run out after 60 seconds
    // instead of the line being written.
    const bool workerDone = worker.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Released whatever happened, so a failing case still lets both threads finish and the test
    // ends.
    painted.set_value();
    window.join();
    worker.get();

    EXPECT_TRUE(workerDone) << "the worker's line waited for another thread's listener";
    // "pencere" was written before its listener blocked, so it comes first in the file.
    EXPECT_EQ(log.ReadToday(),
              (std::vector<std::string>{"05.03.2026 14:30:00 -> pencere", "05.03.2026 14:30:00 -> tick"}));
}

// The memo paints these red; the desk's own failure texts, and nothing routine.
TEST(DeskLogNames, FailureLinesAreTheDesksErrorTexts) {
    struct Case {
        const char* line;
        bool failure;
    } cases[] = {
        {"13.12.2026 20:01:00 -> Getir Yemek Sipariş Alımında Hata : Getir Yemek  [ErrorCode : 502]", true},
        {"Sipariş Teslim Durumuna Geçirmede Hata : bakımda", true},
        {"T-1 Order Id li Sipariş Otomatik Kabul Edilirken Exception : bağlantı koptu", true},
        {"T-1 Order Id li Sipariş Otomatik Kabul Edilemedi, artık denenmeyecek", true},
        {"Veri Tabanı Bağlantı Hatası : POS veritabanı dosyası bulunamadı", true},
        {"Sipariş Günlüğü : G-7 siparişi okunamadı, atlandı", true},
        {"Servinek programı çalışmıyor ve başlatılamadı (/opt/Servinek.exe). Sipariş Servinek'e aktarılmadı.",
         true},
        {"Trendyol Response : ", false},
        {"Sipariş Günlüğü : G-7 günlükten kaydedildi", false},
        {"Yazdırma henüz kullanılamıyor : sipariş no G24104", false},
    };
    // The check goes by the text, with or without a time stamp in front. A "Sipariş Günlüğü" line
    // counts only when it reports a skipped order, and an empty Trendyol response is routine.
    for (const Case& c : cases) EXPECT_EQ(DeskLog::IsFailureLine(c.line), c.failure) << c.line;
}

}  // namespace
}  // namespace od
