// Bands on pages: rows repeated, details under their master row, memos wrapping and
// stretching their band, page breaks with repeated headers, roll paper cut to content.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <map>

#include "ReportTestSupport.h"
#include "report/ReportEngine.h"

namespace od::report::test {
namespace {

const char* const kLongName = "Karışık Izgara Tabağı Büyük Boy Acılı Bol Soğanlı Lavaş Ekmekli";

ReportData TicketData(bool withLink = true) {
    ReportData data;
    data.AddDataset(QStringLiteral("MainData"), Table({"ORDERID"}, {{N(12345)}}));
    data.AddDataset(QStringLiteral("Lines"),
                    Table({"ID", "NAME", "QUANTITY", "PRICE"}, {{N(1), T("Adana Dürüm"), N(2), N(95.5)},
                                                                {N(2), T(kLongName), N(1), N(1250)},
                                                                {N(3), T("Ayran"), N(3), N(20)}}));
    data.AddDataset(
        QStringLiteral("Options"),
        Table({"ID", "DETAYID", "NAME"},
              {{N(10), N(1), T("Acılı")}, {N(11), N(1), T("Soğansız")}, {N(12), N(2), T("Ekstra Lavaş")}}));
    if (withLink)
        data.LinkDetail({QStringLiteral("Options"), QStringLiteral("DETAYID"), QStringLiteral("Lines"),
                         QStringLiteral("ID")});
    return data;
}

QByteArray FixtureBytes(const char* name) {
    QFile f(Fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

PreparedReport Prepare(const QByteArray& bytes, const ReportData& data) {
    return PrepareReport(*ReadTemplate(bytes, QStringLiteral("fixture.fr3")), data);
}

double RightEdge(const PageItem& t) {
    return t.baseline.x() + QFontMetricsF(t.font).horizontalAdvance(t.text);
}

TEST(LayoutTest, TicketLinesWrapAlignAndCarryTheirOptions) {
    const PreparedReport r = Prepare(FixtureBytes("ticket_lines.fr3"), TicketData());
    ASSERT_EQ(r.pages.size(), 1u);
    const PreparedPage& page = r.pages[0];

    const auto names = TextsOf(page, QStringLiteral("mmName"));
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front()->text, QStringLiteral("2 x Adana Dürüm"));
    EXPECT_EQ(names.back()->text, QStringLiteral("3 x Ayran"));
    // The long name wraps inside its memo, word by word, nothing lost.
    QStringList longLines;
    for (std::size_t i = 1; i + 1 < names.size(); ++i) {
        longLines << names[i]->text;
        EXPECT_LE(RightEdge(*names[i]), names[i]->rect.right() - 2 + 0.5) << names[i]->text.toStdString();
    }
    EXPECT_GE(longLines.size(), 2);
    EXPECT_EQ(longLines.join(u' '), QStringLiteral("1 x ") + QString::fromUtf8(kLongName));

    const auto prices = TextsOf(page, QStringLiteral("mmPrice"));
    ASSERT_EQ(prices.size(), 3u);
    EXPECT_EQ(prices[0]->text, QStringLiteral("191,00"));
    EXPECT_EQ(prices[1]->text, QStringLiteral("1.250,00"));
    EXPECT_EQ(prices[2]->text, QStringLiteral("60,00"));
    for (const auto* p : prices)
        EXPECT_NEAR(RightEdge(*p), p->rect.right() - 2, 0.5) << p->text.toStdString();

    // Options sit under their own line, indented; the long line's band grew around its text.
    const auto options = TextsOf(page, QStringLiteral("mmOption"));
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0]->text, QStringLiteral("+ Acılı"));
    EXPECT_EQ(options[1]->text, QStringLiteral("+ Soğansız"));
    EXPECT_EQ(options[2]->text, QStringLiteral("+ Ekstra Lavaş"));
    EXPECT_GT(options[0]->baseline.y(), names[0]->baseline.y());
    EXPECT_LT(options[1]->baseline.y(), names[1]->baseline.y());
    EXPECT_GT(options[2]->baseline.y(), names[names.size() - 2]->baseline.y());
    EXPECT_LT(options[2]->baseline.y(), names.back()->baseline.y());
    EXPECT_GT(options[0]->baseline.x(), names[0]->baseline.x() + 10);

    const auto total = TextsOf(page, QStringLiteral("mmTotal"));
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0]->text, QStringLiteral("TOPLAM: 1501,00"));
    EXPECT_NEAR(RightEdge(*total[0]), total[0]->rect.right() - 2, 0.5);

    const auto thanks = TextsOf(page, QStringLiteral("mmThanks"));
    ASSERT_EQ(thanks.size(), 1u);
    EXPECT_EQ(thanks[0]->text, QStringLiteral("Afiyet olsun & teşekkürler"));
    EXPECT_NEAR((thanks[0]->baseline.x() + RightEdge(*thanks[0])) / 2, thanks[0]->rect.center().x(), 0.5);

    const auto title = TextsOf(page, QStringLiteral("mmOrder"));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_TRUE(title[0]->font.bold());
    EXPECT_EQ(title[0]->font.pixelSize(), 16);

    // Roll paper: the page ends with the summary plus the bottom margin, not at 297 mm.
    EXPECT_NEAR(page.heightMm * kPxPerMm, thanks[0]->rect.bottom() + 3 * kPxPerMm, 0.01);
    EXPECT_LT(page.heightMm, 100);
    EXPECT_EQ(page.widthMm, 80);
}

TEST(LayoutTest, DetailRowsFollowTheHostsLinkOrElseTheWholeDataset) {
    const QByteArray bytes = FixtureBytes("ticket_lines.fr3");
    const QStringList linked =
        LinesOf(Prepare(bytes, TicketData(true)).pages.at(0), QStringLiteral("mmOption"));
    EXPECT_EQ(linked.count(QStringLiteral("+ Acılı")), 1);
    // Without a link every master row gets the detail dataset as it is.
    const QStringList unlinked =
        LinesOf(Prepare(bytes, TicketData(false)).pages.at(0), QStringLiteral("mmOption"));
    EXPECT_EQ(unlinked.count(QStringLiteral("+ Acılı")), 3);
    EXPECT_EQ(unlinked.size(), 9);
}

TEST(LayoutTest, MasterRowWithoutDetailRowsIsLeftOutUnlessTheBandSaysOtherwise) {
    QByteArray bytes = FixtureBytes("ticket_lines.fr3");
    bytes.replace(" PrintIfDetailEmpty=\"True\"", "");
    const PreparedReport r = Prepare(bytes, TicketData());
    const QStringList names = LinesOf(r.pages.at(0), QStringLiteral("mmName"));
    EXPECT_EQ(names.front(), QStringLiteral("2 x Adana Dürüm"));
    EXPECT_FALSE(names.contains(QStringLiteral("3 x Ayran")));
    // Totals count only the rows printed.
    EXPECT_EQ(LinesOf(r.pages.at(0), QStringLiteral("mmTotal")),
              QStringList{QStringLiteral("TOPLAM: 1441,00")});
}

TEST(LayoutTest, MissingDatasetsPrintEmptyBandsAndTheRestOfTheTicket) {
    ReportData data;  // nothing at all
    const PreparedReport r = Prepare(FixtureBytes("ticket_lines.fr3"), data);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(PageText(r.pages[0]),
              (QStringList{QStringLiteral("Sipariş No:"), QStringLiteral("Afiyet olsun & teşekkürler")}));
}

TEST(LayoutTest, PageBreaksRepeatPageAndDataHeadersAndKeepRowsInOrder) {
    ReportData data;
    auto rows = std::make_shared<TableDataset>(QStringList{"NAME"});
    for (int i = 1; i <= 20; ++i) rows->AddRow({Value::Text(QStringLiteral("Satır %1").arg(i))});
    data.AddDataset(QStringLiteral("Rows"), rows);
    const PreparedReport r = PrepareReport(*ReadTemplateFile(Fixture("paged.fr3")), data);
    ASSERT_EQ(r.pages.size(), 3u);

    QStringList allRows;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const PreparedPage& page = r.pages[p];
        EXPECT_EQ(page.heightMm, 60);  // a page as tall as the template says
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmPage")),
                  QStringList{QStringLiteral("Sayfa %1 / 3").arg(p + 1)});
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmHdr")), QStringList{QStringLiteral("Ürün")});
        // The page footer is left off the last page (PrintOnLastPage="False"), its room kept.
        const double footerTop = (60 - 5) * kPxPerMm - 16;
        const auto footer = TextsOf(page, QStringLiteral("mmPF"));
        ASSERT_EQ(footer.size(), p + 1 == r.pages.size() ? 0u : 1u);
        if (!footer.empty()) {
            EXPECT_NEAR(footer[0]->rect.top(), footerTop, 0.01);
        }
        const auto rowTexts = TextsOf(page, QStringLiteral("mmRow"));
        ASSERT_FALSE(rowTexts.empty());
        EXPECT_LE(rowTexts.back()->rect.bottom(), footerTop + 0.01);
        EXPECT_GT(rowTexts.front()->rect.top(), TextsOf(page, QStringLiteral("mmHdr"))[0]->rect.top());
        for (const auto* t : rowTexts) allRows << t->text;
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmCount")).size(), p + 1 == r.pages.size() ? 1 : 0);
    }
    QStringList expected;
    for (int i = 1; i <= 20; ++i) expected << QStringLiteral("%1. Satır %1").arg(i);
    EXPECT_EQ(allRows, expected);
    EXPECT_EQ(LinesOf(r.pages.back(), QStringLiteral("mmCount")), QStringList{QStringLiteral("Adet: 20")});
}

// [Line] restarts in every group, [Line#] runs on through the groups.
TEST(LayoutTest, GroupsFilterAndAggregatesPerGroupAndRunningTotal) {
    ReportData data;
    data.AddDataset(QStringLiteral("Rows"),
                    Table({"GRUP", "NAME", "QTY"}, {{T("Mutfak"), T("Adana"), N(2)},
                                                    {T("Mutfak"), T("Lahmacun"), N(0)},
                                                    {T("Mutfak"), T("Kebap"), N(1)},
                                                    {T("Tatlı"), T("Künefe"), N(1)},
                                                    {T("Tatlı"), T("Baklava"), N(2)},
                                                    {T("Bar"), T("Ayran"), N(4)}}));
    const PreparedReport r = PrepareReport(*ReadTemplateFile(Fixture("groups.fr3")), data);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_EQ(PageText(r.pages[0]),
              (QStringList{"== Mutfak ==", "1/1 Adana", "2/2 Kebap", "2 kalem, 3 adet, koşan 3",    //
                           "== Tatlı ==", "1/3 Künefe", "2/4 Baklava", "2 kalem, 3 adet, koşan 6",  //
                           "== Bar ==", "1/5 Ayran", "1 kalem, 4 adet, koşan 10"}));
}

// One stretched band: a name that wraps, a price beside it, a note below that is empty
// for one row, and a frame as tall as the band.
const char* const kStretchTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="297" EndlessHeight="True" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxMasterData Name="Rows" Top="0" Width="302" Height="40" DataSetName="Rows" Stretched="True">
      <TfrxMemoView Name="mmBox" Width="302" Height="40" StretchMode="smMaxHeight" Frame.Typ="15"/>
      <TfrxMemoView Name="mmName" Width="120" Height="20" StretchMode="smActualHeight" Text="[Rows.&#34;NAME&#34;]"/>
      <TfrxMemoView Name="mmPrice" Left="200" Width="100" Height="20" HAlign="haRight" Text="[Rows.&#34;PRICE&#34;]"/>
      <TfrxMemoView Name="mmNote" Top="20" Width="300" Height="20" StretchMode="smActualHeight" Text="[Rows.&#34;NOTE&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)";

TEST(LayoutTest, StretchedBandsGrowShiftWhatIsBelowAndShrinkEmptyNotes) {
    ReportData data;
    data.AddDataset(QStringLiteral("Rows"),
                    Table({"NAME", "PRICE", "NOTE"}, {{T(kLongName), N(10), T("Kapıda nakit")},
                                                      {T("Su"), N(5), T("")},
                                                      {T("Ayran"), N(7), T("Soğuk olsun")}}));
    const PreparedPage page = Prepare(QByteArray(kStretchTemplate), data).pages.at(0);
    const auto names = TextsOf(page, QStringLiteral("mmName"));
    const auto notes = TextsOf(page, QStringLiteral("mmNote"));
    const auto prices = TextsOf(page, QStringLiteral("mmPrice"));
    ASSERT_EQ(notes.size(), 2u);
    ASSERT_EQ(prices.size(), 3u);
    const std::size_t longLines = names.size() - 2;
    ASSERT_GE(longLines, 3u);
    // The note moved down below the wrapped name; the price beside the name did not move.
    EXPECT_GT(notes[0]->rect.top(), names[longLines - 1]->baseline.y());
    EXPECT_NEAR(prices[0]->rect.top(), 0, 0.01);
    // The second row starts after the first row's note; its empty note takes no room,
    // so the third row follows the second's name and price directly.
    const auto* su = names[longLines];
    const auto* ayran = names[longLines + 1];
    EXPECT_NEAR(su->rect.top(), notes[0]->rect.bottom(), 0.01);
    EXPECT_NEAR(ayran->rect.top(), prices[1]->rect.bottom(), 0.01);
    // The frame of each row is as tall as its band.
    std::vector<QLineF> lefts;
    for (const auto& it : page.items)
        if (it.kind == PageItem::Kind::Line && it.object == u"mmBox" && it.line.x1() == it.line.x2() &&
            it.line.x1() < 1)
            lefts.push_back(it.line);
    ASSERT_EQ(lefts.size(), 3u);
    EXPECT_NEAR(lefts[0].y2(), notes[0]->rect.bottom(), 0.01);
    EXPECT_NEAR(lefts[1].y1(), lefts[0].y2(), 0.01);
}

// Older designers write only the component name on bands and memos; the Datasets list
// gives the name the host registers. A child band follows its parent on every row.
const char* const kComponentTemplate = R"fr3(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.0">
  <Datasets>
    <item DataSet="frxDetay" DataSetName="DetailData"/>
  </Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="297" EndlessHeight="True" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxPageHeader Name="PH" Top="0" Width="302" Height="16" PrintOnFirstPage="False">
      <TfrxMemoView Name="mmPH" Width="300" Height="16" Text="not on the first page"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="Rows" Top="20" Width="302" Height="16" DataSet="frxDetay" Child="RowNote">
      <TfrxMemoView Name="mmRow" Width="300" Height="16" DataSet="frxDetay" DataField="NAME"/>
    </TfrxMasterData>
    <TfrxChild Name="RowNote" Top="40" Width="302" Height="14">
      <TfrxMemoView Name="mmChild" Left="20" Width="280" Height="14" Text="([Line#])"/>
    </TfrxChild>
  </TfrxReportPage>
</TfrxReport>)fr3";

TEST(LayoutTest, ComponentNamesResolveAndChildBandsFollowEveryRow) {
    ReportData data;
    data.AddDataset(QStringLiteral("DetailData"), Table({"NAME"}, {{T("Çorba")}, {T("Pilav")}}));
    const PreparedPage page = Prepare(QByteArray(kComponentTemplate), data).pages.at(0);
    EXPECT_EQ(PageText(page), (QStringList{"Çorba", "(1)", "Pilav", "(2)"}));
    EXPECT_NEAR(TextsOf(page, QStringLiteral("mmRow")).at(0)->rect.top(), 0, 0.01);
    EXPECT_NEAR(TextsOf(page, QStringLiteral("mmChild")).at(0)->rect.top(), 16, 0.01);
    EXPECT_NEAR(TextsOf(page, QStringLiteral("mmRow")).at(1)->rect.top(), 30, 0.01);
}

TEST(LayoutTest, JustifiedTextFillsEveryLineButTheLast) {
    const auto tmpl = ReadTemplate(QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="100" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxReportTitle Name="T" Top="0" Width="302" Height="100">
      <TfrxMemoView Name="mm" Width="150" Height="100" HAlign="haBlock" Text="Siparişiniz özenle hazırlanıp en kısa sürede yola çıkacaktır, afiyet olsun"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)"),
                                   QStringLiteral("block.fr3"));
    const PreparedPage page = PrepareReport(*tmpl, ReportData()).pages.at(0);
    const auto words = TextsOf(page, QStringLiteral("mm"));
    ASSERT_GE(words.size(), 4u);
    std::map<double, std::vector<const PageItem*>> lines;
    for (const auto* w : words) lines[w->baseline.y()].push_back(w);
    ASSERT_GE(lines.size(), 2u);
    const double left = words.front()->rect.left() + 2, right = words.front()->rect.right() - 2;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        const auto& line = it->second;
        EXPECT_NEAR(line.front()->baseline.x(), left, 0.01);
        const double end = RightEdge(*line.back());
        if (std::next(it) != lines.end())
            EXPECT_NEAR(end, right, 0.5);
        else
            EXPECT_LT(end, right - 5);  // the last line keeps its natural spacing
    }
}

// Paged groups: the group's header comes back on every page its rows run on to.
const char* const kPagedGroups = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxGroupHeader Name="GH" Top="20" Width="302" Height="16" Condition="Rows.&#34;GRUP&#34;" ReprintOnNewPage="True">
      <TfrxMemoView Name="mmGroup" Width="300" Height="16" Text="[Rows.&#34;GRUP&#34;]"/>
    </TfrxGroupHeader>
    <TfrxMasterData Name="Rows" Top="40" Width="302" Height="16" DataSetName="Rows">
      <TfrxMemoView Name="mmRow" Width="300" Height="16" Text="[Rows.&#34;NAME&#34;]"/>
    </TfrxMasterData>
    <TfrxGroupFooter Name="GF" Top="60" Width="302" Height="16">
      <TfrxMemoView Name="mmEnd" Width="300" Height="16" Text="son"/>
    </TfrxGroupFooter>
  </TfrxReportPage>
</TfrxReport>)";

TEST(LayoutTest, GroupHeadersMarkedToReprintComeBackOnEveryPage) {
    ReportData data;
    auto rows = std::make_shared<TableDataset>(QStringList{"GRUP", "NAME"});
    for (int i = 1; i <= 12; ++i)
        rows->AddRow({T(i <= 10 ? "Mutfak" : "Bar"), Value::Text(QString::number(i))});
    data.AddDataset(QStringLiteral("Rows"), rows);
    const PreparedReport r = Prepare(QByteArray(kPagedGroups), data);
    // 40 mm hold nine 16 px bands: the Mutfak group runs on to the second page under its header again.
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(PageText(r.pages[0]), (QStringList{"Mutfak", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(PageText(r.pages[1]), (QStringList{"Mutfak", "9", "10", "son", "Bar", "11", "12", "son"}));
}

const char* const kKeepTogether = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="40" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxMasterData Name="Lines" Top="20" Width="302" Height="16" DataSetName="Lines" %1>
      <TfrxMemoView Name="mmLine" Width="300" Height="16" Text="[Lines.&#34;NAME&#34;]"/>
    </TfrxMasterData>
    <TfrxDetailData Name="Opts" Top="40" Width="302" Height="16" DataSetName="Opts">
      <TfrxMemoView Name="mmOpt" Width="300" Height="16" Text="[Opts.&#34;NAME&#34;]"/>
    </TfrxDetailData>
  </TfrxReportPage>
</TfrxReport>)";

// 40 mm hold nine 16 px bands; the third line with its three options needs four.
TEST(LayoutTest, KeepTogetherMovesARowWithItsDetailsToTheNextPage) {
    ReportData data;
    data.AddDataset(QStringLiteral("Lines"),
                    Table({"ID", "NAME"}, {{N(1), T("L1")}, {N(2), T("L2")}, {N(3), T("L3")}}));
    auto opts = std::make_shared<TableDataset>(QStringList{"LINE", "NAME"});
    for (int line = 1; line <= 3; ++line)
        for (const char* o : {"a", "b", "c"}) opts->AddRow({N(line), T(o)});
    data.AddDataset(QStringLiteral("Opts"), opts);
    data.LinkDetail(
        {QStringLiteral("Opts"), QStringLiteral("LINE"), QStringLiteral("Lines"), QStringLiteral("ID")});
    struct Case {
        const char* attributes;
        QStringList first, second;
    };
    const Case cases[] = {
        {"KeepTogether=\"True\"", {"L1", "a", "b", "c", "L2", "a", "b", "c"}, {"L3", "a", "b", "c"}},
        {"", {"L1", "a", "b", "c", "L2", "a", "b", "c", "L3"}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const QByteArray bytes =
            QString::fromUtf8(kKeepTogether).arg(QString::fromUtf8(c.attributes)).toUtf8();
        const PreparedReport r = Prepare(bytes, data);
        ASSERT_EQ(r.pages.size(), 2u);
        EXPECT_EQ(PageText(r.pages[0]), c.first);
        EXPECT_EQ(PageText(r.pages[1]), c.second);
    }
}

}  // namespace
}  // namespace od::report::test
