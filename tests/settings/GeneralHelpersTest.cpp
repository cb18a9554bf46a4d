/*
 * Tests the text and process helpers: left padding that also cuts, JSON whitespace compaction,
 * quote removal, and finding a process and its window. Each table case names itself through
 * PrintTo and the instantiation lambda, so a failure reports the case name and not the raw bytes.
 * FakeProcessApi stands in for the operating system: a test fills its public process and window
 * lists, and the lookup functions walk them in list order. As a result, first-match behaviour can
 * be checked by choosing the order of the entries.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "settings/untGeneral.h"

namespace od {
namespace {

// width counts characters, not UTF-8 bytes, and pad is a single code point that may itself need
// several bytes.
struct PadCase {
    const char* name;
    std::string text;
    char32_t pad;
    int width;
    std::string expected;
};
// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.name;
}

class PadLeftTest : public testing::TestWithParam<PadCase> {};

// The cases expect a text longer than width to keep only its first width characters (for example
// "2025" at width 2 gives "20"). A shorter text gets pad characters on the left up to width. A
// width of zero or below gives an empty string.
TEST_P(PadLeftTest, CutsThenPadsByCharacters) {
    const auto& c = GetParam();
    EXPECT_EQ(PadLeft(c.text, c.pad, c.width), c.expected);
    // ZeroPad is only checked where the pad is '0', and there it must agree with PadLeft exactly.
    if (c.pad == U'0') {
        EXPECT_EQ(ZeroPad(c.text, c.width), c.expected);
    }
}

// The lambda turns each case name into the test name, so names must stay unique and use only
// letters, digits and underscores. In TurkishLettersCountOnce, the two two-byte letters count as
// two characters, so width 3 adds one zero.
INSTANTIATE_TEST_SUITE_P(
    Widths, PadLeftTest,
    testing::Values(PadCase{"Day", "7", U'0', 2, "07"}, PadCase{"AlreadyWide", "12", U'0', 2, "12"},
                    // Log file names take the first two digits of the year.
                    PadCase{"YearLosesItsTail", "2025", U'0', 2, "20"}, PadCase{"Empty", "", U'0', 2, "00"},
                    PadCase{"TooLong", "123", U'0', 2, "12"},
                    PadCase{"TurkishLettersCountOnce", "ğü", U'0', 3, "0ğü"},
                    PadCase{"CutBetweenCharactersNotBytes", "şçöğ", U'0', 2, "şç"},
                    PadCase{"MultibytePad", "ab", U'·', 4, "··ab"}, PadCase{"SpacePad", "5", U' ', 3, "  5"},
                    PadCase{"ZeroWidth", "abc", U'0', 0, ""}, PadCase{"NegativeWidth", "abc", U'0', -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct JsonCase {
    const char* name;
    std::string text;
    std::string expected;
};
void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactJsonTest : public testing::TestWithParam<JsonCase> {};

// The cases expect whitespace to be removed only between tokens, while everything inside a string
// literal, spaces included, is copied as it is.
TEST_P(CompactJsonTest, DropsSpaceBetweenTokensOnly) {
    EXPECT_EQ(CompactJson(GetParam().text), GetParam().expected);
}

// Whitespace here covers CR, LF, tab, vertical tab and form feed as well as the Unicode space
// characters listed, but not the zero-width no-break character. A backslash-quote inside a string
// does not end it, while an escaped backslash followed by a quote does. Bytes that are not valid
// UTF-8 are passed through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bodies, CompactJsonTest,
    testing::Values(
        JsonCase{"PrettyPrinted", "{\r\n\t\"id\" : 5,\n  \"items\" : [ 1 , 2 ]\v\f}\n",
                 "{\"id\":5,\"items\":[1,2]}"},
        JsonCase{"SpacesInsideStringsKept", "{ \"müşteri adı\" : \"Ali  Veli\" }",
                 "{\"müşteri adı\":\"Ali  Veli\"}"},
        // A lone escaped quote must not end the string: the note keeps its spaces.
        JsonCase{"EscapedQuoteInNote", "{\"note\": \"5\\\" pizza, acı olsun\" , \"x\": 1}",
                 "{\"note\":\"5\\\" pizza, acı olsun\",\"x\":1}"},
        JsonCase{"EscapedBackslashEndsBeforeQuote", "{\"yol\": \"C:\\\\\" , \"b\" : 1}",
                 "{\"yol\":\"C:\\\\\",\"b\":1}"},
        JsonCase{"UnicodeSpacesOutsideRemoved",
                 "{\u00A0\"a\":\u3000 1,\u2028\"b\"\u2009:\u202F2\u205F,\u1680\"c\":3\u2029\u200A}\xC2\x85",
                 "{\"a\":1,\"b\":2,\"c\":3}"},
        JsonCase{"UnicodeSpacesInsideKept", "{\"a\": \"x\u00A0y\u3000z\"}", "{\"a\":\"x\u00A0y\u3000z\"}"},
        JsonCase{"ZeroWidthNoBreakIsNotSpace", "\uFEFF{ }", "\uFEFF{}"},
        JsonCase{"InvalidBytesPassThrough", "{ \"a\":\xFF }", "{\"a\":\xFF}"}, JsonCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every double quote is removed wherever it stands, not just a surrounding pair. Single quotes are
// kept, and both "" and the empty string give an empty result.
TEST(RemoveQuotesTest, RemovesEveryDoubleQuote) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {{"\"abc\"", "abc"}, {"a\"b\"c\"", "abc"}, {"'tek'", "'tek'"}, {"\"\"", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RemoveQuotes(c.text), c.expected);
    }
}

// The system's process table and desktop, as plain lists.
class FakeProcessApi final : public IProcessApi {
public:
    // A desktop window as the lookup sees it: its owner pid and the two flags that decide whether
    // it can be brought to the front.
    struct Window {
        WindowHandle handle;
        ProcessId pid;
        bool visible;
        bool enabled;
    };
    // Returned in this order by Snapshot, so the order of the entries decides which process counts
    // as the first match.
    std::vector<ProcessEntry> processes;
    std::vector<Window> windows;

    std::vector<ProcessEntry> Snapshot() override { return processes; }
    std::vector<WindowHandle> TopLevelWindows() override {
        std::vector<WindowHandle> out;
        for (const auto& w : windows) out.push_back(w.handle);
        return out;
    }
    // Each per-window query goes through Find, so asking about a handle that is not in windows
    // throws.
    ProcessId WindowProcess(WindowHandle w) override { return Find(w).pid; }
    bool IsWindowVisible(WindowHandle w) override { return Find(w).visible; }
    bool IsWindowEnabled(WindowHandle w) override { return Find(w).enabled; }
    // Showing and messaging do nothing here, and ShellOpen always reports failure; the tests only
    // exercise the lookups.
    void ShowMaximizedAndActivate(WindowHandle) override {}
    std::intptr_t SendMessageBlocking(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {
        return 0;
    }
    bool ShellOpen(const std::filesystem::path&) override { return false; }

private:
    // Linear search returning the first entry with that handle; an unknown handle throws
    // std::logic_error instead of returning a default window.
    const Window& Find(WindowHandle h) const {
        for (const auto& w : windows) {
            if (w.handle == h) return w;
        }
        throw std::logic_error("unknown window");
    }
};

// A process matches when exeName equals either its snapshot name or its full path, ignoring case,
// and the first match in snapshot order wins. For example, "Servinek.exe" matches pid 20 before
// pid 30, and pid 40 is found by its path although its name differs. A name without the extension,
// an unknown name or an empty name gives 0.
TEST(FindProcessTest, ByExeNameOrFullPathFirstMatchWins) {
    FakeProcessApi os;
    os.processes = {
        {10, "explorer.exe", "C:\\Windows\\explorer.exe"},
        {20, "SERVINEK.EXE", ""},  // path unreadable: the snapshot name still matches
        {30, "Servinek.exe", "C:\\Servinek\\Servinek.exe"},
        {40, "launcher.exe", "D:\\Source\\Kelmora ServiNEK\\Servinek.exe"},
    };
    struct Case {
        const char* exeName;
        ProcessId expected;
    } cases[] = {
        {"Servinek.exe", 20},
        {"servinek.EXE", 20},
        {"c:\\servinek\\servinek.exe", 30},
        {"D:\\Source\\Kelmora ServiNEK\\Servinek.exe", 40},
        {"Servinek", 0},
        {"notepad.exe", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeName);
        EXPECT_EQ(FindProcessByExeName(os, c.exeName), c.expected);
    }
}

// Windows are scanned in list order, and the first one owned by the pid that is both visible and
// enabled is returned. For pid 20, window 1 is hidden and window 3 is disabled, so 4 wins over 5.
// Asking for pid 0 gives 0 even though window 6 is owned by pid 0, so 0 also serves as the
// not-found result.
TEST(FindProcessTest, FirstVisibleEnabledWindowOfTheProcess) {
    FakeProcessApi os;
    os.windows = {
        {1, 20, false, true},                        // hidden
        {2, 30, true, true},  {3, 20, true, false},  // disabled behind a modal dialog
        {4, 20, true, true},  {5, 20, true, true},  {6, 0, true, true},
    };
    struct Case {
        ProcessId pid;
        WindowHandle expected;
    } cases[] = {{20, 4}, {30, 2}, {99, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(FindProcessWindow(os, c.pid), c.expected);
    }
}

}  // namespace
}  // namespace od
