// Reading template files as the Windows designer leaves them, and refusing what cannot be read.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

#include "ReportTestSupport.h"
#include "report/ReportEngine.h"
#include "report/TemplateCache.h"

namespace od::report::test {
namespace {

bool Contains(const std::vector<QString>& list, const QString& part) {
    return std::any_of(list.begin(), list.end(), [&](const QString& s) { return s.contains(part); });
}

TEST(TemplateReaderTest, ReadsCp1254BytesBareAmpersandsAndDecimalCommas) {
    // Memo text is UTF-8, the font name raw Windows-1254 bytes, one '&' unescaped.
    const QByteArray bytes = QByteArray(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TfrxReport Version=\"4.9\" PrintOptions.Printer=\"Mutfak Yaz\xfd"
        "c\xfds\xfd\">\n"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"80\" PaperHeight=\"100\" LeftMargin=\"2,5\" "
        "RightMargin=\"2,5\" "
        "TopMargin=\"0\" BottomMargin=\"0\">\n"
        "<TfrxMasterData Name=\"B\" Top=\"0\" Width=\"283,5\" Height=\"20,5\" RowCount=\"1\">\n"
        "<TfrxMemoView Name=\"mmText\" Width=\"283,5\" Height=\"20,5\" Font.Name=\"Ar\xfd"
        "al\" ParentFont=\"False\" "
        "Text=\"\xc5\x9ei\xc5\x9f Kebap & Ayran\"/>\n"
        "<TfrxMemoView Name=\"mmCp\" Top=\"20,5\" Width=\"100\" Height=\"18\" Text=\"\xde\xfd\xfe\"/>\n"
        "</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n");
    const auto tmpl = ReadTemplate(bytes, QStringLiteral("eski.fr3"));
    const PreparedReport r = PrepareReport(*tmpl, ReportData());
    const PreparedPage& page = r.pages.at(0);
    const auto text = TextsOf(page, QStringLiteral("mmText"));
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0]->text, QStringLiteral("Şiş Kebap & Ayran"));
    EXPECT_EQ(text[0]->font.family(), QStringLiteral("Arıal"));
    EXPECT_NEAR(text[0]->rect.left(), 2.5 * kPxPerMm, 0.01);
    EXPECT_NEAR(text[0]->rect.height(), 20.5, 0.01);
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmCp")), QStringList{QStringLiteral("Şış")});
}

TEST(TemplateReaderTest, DefaultsLeftOutOfTheFileApply) {
    const auto tmpl = ReadTemplate(OneMemoTemplate(QStringLiteral(R"(Text="x")")), QStringLiteral("d.fr3"));
    const ReportObject& memo = tmpl->pages.at(0).bands.at(0).objects.at(0);
    EXPECT_EQ(memo.font.family, QStringLiteral("Arial"));
    EXPECT_NEAR(memo.font.pixelSize, 13.0, 0.01);  // 10 pt at 96 dpi
    EXPECT_EQ(memo.hAlign, HAlign::Left);
    EXPECT_EQ(memo.vAlign, VAlign::Top);
    EXPECT_TRUE(memo.clipped);
    EXPECT_EQ(memo.gapX, 2);
    EXPECT_EQ(memo.gapY, 1);
    EXPECT_EQ(memo.lineSpacing, 2);
    EXPECT_FALSE(memo.fill.isValid());
    EXPECT_EQ(memo.stretch, StretchMode::DontStretch);
}

TEST(TemplateReaderTest, UnknownPartsAreSkippedAndListedOnce) {
    const QByteArray bytes = QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptText.Text="procedure Memo1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  Memo1.Visible := False;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="100">
    <TfrxMasterData Name="B" Top="0" Width="302" Height="40" RowCount="1">
      <TfrxRichView Name="Rich1" Width="10" Height="10"/>
      <TfrxRichView Name="Rich2" Width="10" Height="10"/>
      <TfrxMemoView Name="Memo1" Width="100" Height="20" Style="Başlık" OnBeforePrint="Memo1OnBeforePrint" Text="görünür"/>
      <TfrxMemoView Name="Memo2" Top="20" Width="100" Height="20" Style="Başlık" Text="ikinci"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)");
    const auto tmpl = ReadTemplate(bytes, QStringLiteral("s.fr3"));
    const auto& skipped = tmpl->skipped;
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), QStringLiteral("TfrxRichView")), 1);
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), QStringLiteral("TfrxMemoView.Style")), 1);
    EXPECT_TRUE(Contains(skipped, QStringLiteral("OnBeforePrint")));
    EXPECT_TRUE(Contains(skipped, QStringLiteral("script")));
    // The script would hide Memo1; it is not run, so both memos print.
    const PreparedReport r = PrepareReport(*tmpl, ReportData());
    EXPECT_EQ(PageText(r.pages.at(0)), (QStringList{QStringLiteral("görünür"), QStringLiteral("ikinci")}));
}

TEST(TemplateReaderTest, DotMatrixPagePrintsOnItsCharacterGrid) {
    const QByteArray bytes = QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxDMPPage Name="Page1" PaperWidth="80" PaperHeight="100" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxMasterData Name="B" Top="0" Width="302" Height="17" RowCount="2">
      <TfrxDMPMemoView Name="mm" Left="9,6" Width="96" Height="17" Text="Satır [Line#]"/>
    </TfrxMasterData>
  </TfrxDMPPage>
</TfrxReport>)");
    const auto tmpl = ReadTemplate(bytes, QStringLiteral("dmp.fr3"));
    const PreparedReport r = PrepareReport(*tmpl, ReportData());
    const auto texts = TextsOf(r.pages.at(0), QStringLiteral("mm"));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->text, QStringLiteral("Satır 2"));
    EXPECT_TRUE(QFontInfo(texts[0]->font).fixedPitch()) << QFontInfo(texts[0]->font).family().toStdString();
    EXPECT_NEAR(texts[1]->rect.top() - texts[0]->rect.top(), 17, 0.01);  // one grid row per line
}

// A template from another Windows machine names Windows' system colours (stored negative, or
// by name): each paints as a stock Windows shows it, not as black.
TEST(TemplateReaderTest, WindowsSystemColoursPaintAsWindowsShowsThem) {
    struct Case {
        const char* stored;
        QColor color;  // invalid: none (the memo is not filled)
    } cases[] = {
        {"-16777201", QColor(0xF0, 0xF0, 0xF0)},  // clBtnFace
        {"clBtnFace", QColor(0xF0, 0xF0, 0xF0)},
        {"$FF00000F", QColor(0xF0, 0xF0, 0xF0)},
        {"-16777216", QColor(0xC8, 0xC8, 0xC8)},  // clScrollBar
        {"-16777214", QColor(0x99, 0xB4, 0xD1)},  // clActiveCaption
        {"-16777211", Qt::white},                 // clWindow
        {"-16777208", Qt::black},                 // clWindowText
        {"-16777198", Qt::black},                 // clBtnText
        {"-16777203", QColor(0x00, 0x78, 0xD7)},  // clHighlight
        {"-16777192", QColor(0xFF, 0xFF, 0xE1)},  // clInfoBk
        {"clInfoBk", QColor(0xFF, 0xFF, 0xE1)},
        {"-16777186", QColor(0xF0, 0xF0, 0xF0)},  // clMenuBar, the last one
        {"-16777185", QColor()},                  // past the table
        {"16711680", QColor(0, 0, 255)},          // plain colours are BGR
        {"clNone", QColor()},
        {"536870911", QColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto tmpl = ReadTemplate(
            OneMemoTemplate(QStringLiteral(R"(Color="%1" Text="x")").arg(QString::fromLatin1(c.stored))),
            QStringLiteral("renk.fr3"));
        const QColor fill = tmpl->pages.at(0).bands.at(0).objects.at(0).fill;
        EXPECT_EQ(fill.isValid(), c.color.isValid());
        if (c.color.isValid()) {
            EXPECT_EQ(fill.rgb(), c.color.rgb()) << fill.name().toStdString();
        }
    }
    // Text in the window's text colour on the button face reads dark on light.
    const auto tmpl = ReadTemplate(
        OneMemoTemplate(
            QStringLiteral(R"(Color="-16777201" Font.Color="-16777208" ParentFont="False" Text="x")")),
        QStringLiteral("renk.fr3"));
    const ReportObject& memo = tmpl->pages.at(0).bands.at(0).objects.at(0);
    EXPECT_EQ(memo.font.color.rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(memo.fill.rgb(), QColor(0xF0, 0xF0, 0xF0).rgb());
}

struct BrokenCase {
    const char* name;
    const char* xml;
    const char* expected[2];  // parts of the message
};

const BrokenCase kBroken[] = {
    {"unclosed_element",
     "<?xml version=\"1.0\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"P\">\n<TfrxMasterData Name=\"B\">\n"
     "</TfrxReportPage>\n</TfrxReport>\n",
     {"bozuk.fr3", "satır 5"}},
    {"not_a_template", "<?xml version=\"1.0\"?>\n<html><body/></html>\n", {"bozuk.fr3", "FR3"}},
    {"empty_file", "", {"bozuk.fr3", "satır"}},
    {"page_built_by_script",
     "<TfrxReport>\n<TfrxReportPage Name=\"P\" OnManualBuild=\"Page1OnManualBuild\"/>\n</TfrxReport>",
     {"satır 2", "OnManualBuild"}},
    {"no_printable_page",
     "<TfrxReport>\n<TfrxDialogPage Name=\"D\"/>\n</TfrxReport>",
     {"bozuk.fr3", "sayfa yok"}},
};

class BrokenTemplate : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTemplate, ClearErrorNamingFileAndLine) {
    const BrokenCase& c = GetParam();
    try {
        ReadTemplate(QByteArray(c.xml), QStringLiteral("bozuk.fr3"));
        FAIL() << "read without error";
    } catch (const ReportError& e) {
        for (const char* part : c.expected)
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(part))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenTemplate, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever part of a file survives (a copy cut short, a disk error), reading it either
// works or says why; it never takes the program down.
TEST(TemplateReaderTest, TemplatesCutAnywhereReadOrFailWithAReason) {
    QFile f(QStringLiteral(ORDERDESK_REPORT_TEMPLATES_DIR "/ONLINESIPARIS.FR3"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    int failed = 0;
    for (qsizetype cut = 0; cut < whole.size(); cut += 37) {
        try {
            const auto tmpl = ReadTemplate(whole.left(cut), QStringLiteral("kesik.fr3"));
            PrepareReport(*tmpl, ReportData());
        } catch (const ReportError& e) {
            ++failed;
            EXPECT_TRUE(e.message().contains(QStringLiteral("kesik.fr3, satır"))) << e.what();
        }
    }
    EXPECT_GT(failed, 0);
}

TEST(TemplateCacheTest, ParsesOnceUntilTheFileChangesAndLogsSkippedPartsOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ONLINESIPARIS.FR3"));
    auto write = [&](const QString& memo) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(OneMemoTemplate(memo));
    };
    write(QStringLiteral(R"(Style="Başlık" Text="bir")"));
    QStringList log;
    TemplateCache cache([&](const QString& line) { log << line; });
    const auto first = cache.Get(path);
    const auto second = cache.Get(path);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(cache.ReadCount(), 1);
    EXPECT_EQ(log.size(), 1);
    EXPECT_TRUE(log.value(0).contains(QStringLiteral("TfrxMemoView.Style")));

    write(QStringLiteral(R"(Text="iki, daha uzun")"));
    const auto third = cache.Get(path);
    EXPECT_EQ(cache.ReadCount(), 2);
    EXPECT_EQ(LinesOf(PrepareReport(*third, ReportData()).pages.at(0), QStringLiteral("mm")),
              QStringList{QStringLiteral("iki, daha uzun")});

    try {
        cache.Get(dir.filePath(QStringLiteral("YOK.FR3")));
        FAIL() << "a missing template was read";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("YOK.FR3")));
    }
}

// The desk's window program and a print path with a cache of its own (deskctl, a worker)
// read the same template: its skipped parts are in the log once per version of the file.
TEST(TemplateCacheTest, SkippedPartsAreLoggedOncePerVersionOfTheFileWhicheverCacheReadsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ONLINEGRUPSIPARIS.FR3"));
    auto write = [&](const QString& memo) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(OneMemoTemplate(memo));
    };
    QStringList log;
    const auto logLine = [&](const QString& line) { log << line; };
    write(QStringLiteral(R"(FillGap.Top="2" Text="bir")"));
    std::optional<TemplateCache> window(std::in_place, logLine), own(std::in_place, logLine);
    for (int print = 0; print < 3; ++print) {
        window->Get(path);
        own->Get(path);
        own.emplace(logLine);  // a fresh cache at each print
    }
    ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("FillGap"))) << log[0].toStdString();

    write(QStringLiteral(R"(FillGap.Top="2" Text="iki, daha uzun")"));
    own->Get(path);
    window->Get(path);
    EXPECT_EQ(log.size(), 2) << "the changed file once more";
}

}  // namespace
}  // namespace od::report::test
