// The two templates shipped with the desk, prepared with datasets shaped like the report
// procedures' results (same column names), read as a courier and a cook would.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QRegularExpression>
#include <optional>
#include <utility>

#include "ReportTestSupport.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"

namespace od::report::test {
namespace {

// The shipped templates' directory comes from a compile-time definition.
const QString kDir = QStringLiteral(ORDERDESK_REPORT_TEMPLATES_DIR);

// The short number people use is the platform's confirmation id; the order id stands in without one.
std::shared_ptr<TableDataset> Header(const char* note, const char* confirmation = "K7Q2") {
    // Builds one order row with ID 42, which the lines' BELGEID points back to. SCHEDULEDDATE is a
    // null Value and CUSTOMERPHONE2 is empty, so the tickets print nothing for them. DONOTKNOCK is
    // true, which gives the "ZİLİ ÇALMAYIN" line. Only the note and the confirmation id vary
    // between tests.
    return Table(
        {"ID", "SUBEADI", "PLATFORMTYPE", "PLATFORM", "ORDERID", "CONFIRMATIONID", "CUSTOMERNAME",
         "CUSTOMERPHONE", "CUSTOMERPHONE2", "VADDRESS", "ORDERNOTE", "PAYMENTMETHOD", "ORDERTOTAL",
         "CREATEDATE", "DONOTKNOCK", "ISSCHEDULED", "SCHEDULEDDATE", "GRUPADI"},
        {{N(42), T("Kadıköy Şube"), N(4), T("Getir Yemek"), T("GY-1001"), T(confirmation), T("Ayşe Yılmaz"),
          T("0532 111 22 33"), T(""),
          T("Caferağa Mah. Moda Cad. No: 12 Daire 4, Kadıköy İstanbul - Kapı kodu 1234"), T(note),
          T("Kapıda Kredi Kartı"), N(1234.5), Value::Date(QDateTime(QDate(2026, 12, 13), QTime(12, 30))),
          Value::Bool(true), Value::Bool(false), Value(), T("Mutfak, Tatlı")}});
}

// Lines and options with the report procedures' columns; ids link options to lines.
void AddLines(ReportData& data, const QString& lines, const QString& options) {
    data.AddDataset(
        lines,
        Table({"ID", "BELGEID", "ORDERINDEX", "NAME", "QUANTITY", "PORTION", "PRICE", "LISTPRICE", "GRUPID"},
              {{N(1), N(42), N(1), T("Adana Dürüm"), N(2), N(1), N(95.5), N(191), N(3)},
               {N(2), N(42), N(2), T("Karışık Izgara Tabağı Büyük Boy Acılı Bol Soğanlı Lavaşlı"), N(1),
                N(1.5), N(1003.5), N(1003.5), N(3)},
               {N(3), N(42), N(3), T("Künefe"), N(1), N(1), N(40), N(40), N(7)}}));
    data.AddDataset(options, Table({"ID", "DETAYID", "BELGEID", "ORDERINDEX", "OPTIONID", "NAME", "GRUPID"},
                                   {{N(10), N(1), N(42), N(1), T("o1"), T("Acılı"), N(3)},
                                    {N(11), N(1), N(42), N(1), T("o2"), T("Soğansız"), N(3)},
                                    {N(12), N(2), N(42), N(2), T("o3"), T("Ekstra Lavaş"), N(3)}}));
    // Options are tied to their line by DETAYID = line ID, which lets the template print each
    // option under its own line.
    data.LinkDetail({options, QStringLiteral("DETAYID"), lines, QStringLiteral("ID")});
    // A fixed clock keeps the "Yazdırma" time steady at 12:34.
    data.SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(12, 34)); });
}

// The order ticket template reads MainData, DetailData and OptionData.
ReportData OrderTicketData(const char* note) {
    ReportData data;
    data.AddDataset(QStringLiteral("MainData"), Header(note));
    AddLines(data, QStringLiteral("DetailData"), QStringLiteral("OptionData"));
    return data;
}

// The kitchen template reads the same tables under the names Data_0, Data_1 and Data_2.
ReportData KitchenData(const char* note) {
    ReportData data;
    data.AddDataset(QStringLiteral("Data_0"), Header(note));
    AddLines(data, QStringLiteral("Data_1"), QStringLiteral("Data_2"));
    return data;
}

PreparedPage PrepareOne(const char* file, const ReportData& data) {
    // Reads the shipped template; every object must load, and a skipped one is reported by its
    // first name.
    const auto tmpl = ReadTemplateFile(kDir + u'/' + QString::fromLatin1(file));
    EXPECT_TRUE(tmpl->skipped.empty()) << tmpl->skipped.front().toStdString();
    // Every ticket here must fit on one page; at(0) throws if preparing made none.
    const PreparedReport r = PrepareReport(*tmpl, data);
    EXPECT_EQ(r.pages.size(), 1u);
    return r.pages.at(0);
}

// ORDERDESK_SCREENSHOTS=DIR keeps a picture of the ticket for the README.
void KeepPicture(const PreparedPage& page, const char* name) {
    const QString dir = qEnvironmentVariable("ORDERDESK_SCREENSHOTS");
    // The picture is saved only when ORDERDESK_SCREENSHOTS names a directory.
    if (!dir.isEmpty()) RenderPageImage(page, 150).save(dir + u'/' + QString::fromLatin1(name));
}

// Every text stays between the margins of the 80 mm roll, and the roll is cut after the content.
void ExpectFitsTheRoll(const PreparedPage& page) {
    // The roll is 80 mm wide and must stay well under 200 mm long.
    EXPECT_EQ(page.widthMm, 80);
    EXPECT_LT(page.heightMm, 200);
    double bottom = 0;
    for (const auto& it : page.items) {
        if (it.kind != PageItem::Kind::Text) continue;
        // A text's right edge is its baseline x plus its measured advance in its own font.
        const double right = it.baseline.x() + QFontMetricsF(it.font).horizontalAdvance(it.text);
        // Each text must lie inside a 4 mm margin on both sides, with half a pixel of tolerance.
        EXPECT_GE(it.baseline.x(), 4 * kPxPerMm - 0.5) << it.text.toStdString();
        EXPECT_LE(right, 76 * kPxPerMm + 0.5) << it.text.toStdString();
        // Tracks the lowest text, which marks where the content ends.
        bottom = std::max(bottom, it.rect.bottom());
    }
    // The last band may end a few pixels below its last text.
    EXPECT_GE(page.heightMm * kPxPerMm, bottom + 8 * kPxPerMm - 0.01);
    EXPECT_LE(page.heightMm * kPxPerMm, bottom + 8 * kPxPerMm + 4);
}

TEST(DefaultTemplatesTest, OrderTicketShowsWhatTheCourierNeeds) {
    // The note is a do-not-ring request, matching the DONOTKNOCK flag.
    const PreparedPage page = PrepareOne("ONLINESIPARIS.FR3", OrderTicketData("Zile basmayın, bebek uyuyor"));
    KeepPicture(page, "ticket-order.png");
    const QStringList text = PageText(page);
    for (const char* expected : {"Getir Yemek",
                                 "Kadıköy Şube",
                                 "Sipariş No: K7Q2",
                                 "Sipariş Zamanı: 13.12.2026 12:30",
                                 "Müşteri: Ayşe Yılmaz",
                                 "Telefon: 0532 111 22 33",
                                 "Not: Zile basmayın, bebek uyuyor",
                                 "Ödeme: Kapıda Kredi Kartı",
                                 "ZİLİ ÇALMAYIN",
                                 "2 x",
                                 "Adana Dürüm",
                                 "191,00",
                                 "1.003,50",
                                 "1,5 porsiyon",
                                 "+ Acılı",
                                 "+ Soğansız",
                                 "+ Ekstra Lavaş",
                                 "Künefe",
                                 "40,00",
                                 "TOPLAM",
                                 "1.234,50 TL",
                                 "Yazdırma: 13.12.2026 12:34"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.join(u'|').toStdString();
    // The long address wraps onto two or more lines, and its first line begins with the label.
    EXPECT_TRUE(LinesOf(page, QStringLiteral("mmAddress"))
                    .join(u' ')
                    .startsWith(QStringLiteral("Adres: Caferağa Mah.")));
    EXPECT_GE(LinesOf(page, QStringLiteral("mmAddress")).size(), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("1 porsiyon")));  // the usual portion is not printed
    // Nothing printed for a schedule that is not set.
    EXPECT_TRUE(LinesOf(page, QStringLiteral("mmScheduled")).isEmpty());

    // Prices end at the right margin; options sit under their line.
    for (const auto* price : TextsOf(page, QStringLiteral("mmPrice")))
        EXPECT_NEAR(price->baseline.x() + QFontMetricsF(price->font).horizontalAdvance(price->text),
                    76 * kPxPerMm - 2, 0.5);
    const auto names = TextsOf(page, QStringLiteral("mmName"));
    const auto options = TextsOf(page, QStringLiteral("mmOption"));
    // There are three options across the three lines.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_GT(options[0]->baseline.y(), names[0]->baseline.y());
    EXPECT_LT(options[1]->baseline.y(), names[1]->baseline.y());
    EXPECT_GT(options[2]->baseline.y(), names[2]->baseline.y());
    // Every ticket must also fit the roll.
    ExpectFitsTheRoll(page);
}

TEST(DefaultTemplatesTest, EmptyNoteTakesNoRoomOnTheOrderTicket) {
    const PreparedPage with = PrepareOne("ONLINESIPARIS.FR3", OrderTicketData("Acele lütfen"));
    // A note of only spaces counts as empty.
    const PreparedPage without = PrepareOne("ONLINESIPARIS.FR3", OrderTicketData("   "));
    EXPECT_TRUE(LinesOf(without, QStringLiteral("mmNote")).isEmpty());
    // Without the note, payment moves up by exactly the note's height, and the roll gets shorter.
    const double payWith = TextsOf(with, QStringLiteral("mmPayment")).at(0)->rect.top();
    const double payWithout = TextsOf(without, QStringLiteral("mmPayment")).at(0)->rect.top();
    const auto note = TextsOf(with, QStringLiteral("mmNote"));
    ASSERT_EQ(note.size(), 1u);
    EXPECT_NEAR(payWith - payWithout, note[0]->rect.height(), 0.01);
    EXPECT_LT(without.heightMm, with.heightMm);
}

TEST(DefaultTemplatesTest, KitchenTicketShowsBigNumberTimeLinesAndNoPrices) {
    // The kitchen ticket is read with the kitchen dataset names.
    const PreparedPage page = PrepareOne("ONLINEGRUPSIPARIS.FR3", KitchenData("Künefe sıcak gelsin"));
    KeepPicture(page, "ticket-kitchen.png");
    const QStringList text = PageText(page);
    // The number is "#" plus the confirmation id, and the header shows the printer group's name.
    for (const char* expected :
         {"Mutfak, Tatlı", "#K7Q2", "12:30", "Getir Yemek - 13.12.2026", "2 x", "Adana Dürüm", "+ Acılı",
          "+ Soğansız", "+ Ekstra Lavaş", "1,5 porsiyon", "Künefe", "NOT: Künefe sıcak gelsin"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.join(u'|').toStdString();
    // This matches any money amount such as "191,00". "1,5 porsiyon" does not match, because it
    // has a single digit after the comma.
    static const QRegularExpression money(QStringLiteral(R"(\d+,\d\d\b)"));
    for (const QString& line : text) EXPECT_FALSE(money.match(line).hasMatch()) << line.toStdString();
    // The number and the time are the largest text on the ticket.
    const auto number = TextsOf(page, QStringLiteral("mmOrderNo"));
    ASSERT_EQ(number.size(), 1u);
    // The order number is at least 30 px tall and the time at least 24 px.
    EXPECT_GE(number[0]->font.pixelSize(), 30);
    EXPECT_GE(TextsOf(page, QStringLiteral("mmTime")).at(0)->font.pixelSize(), 24);

    // With an empty confirmation id the number falls back to ORDERID, still with "#".
    ReportData noCode;  // a platform without a confirmation id: the order id is the number
    noCode.AddDataset(QStringLiteral("Data_0"), Header("", ""));
    AddLines(noCode, QStringLiteral("Data_1"), QStringLiteral("Data_2"));
    EXPECT_EQ(LinesOf(PrepareOne("ONLINEGRUPSIPARIS.FR3", noCode), QStringLiteral("mmOrderNo")),
              QStringList{QStringLiteral("#GY-1001")});
    ExpectFitsTheRoll(page);
}

// The kitchen ticket's marks as the desk adds them to Data_0: a copy printer's ticket says
// "KOPYA", a reprint "TEKRAR BASKI" with its time, above the printer group's name. Without them
// (empty, or a desk that gives no such columns) the ticket looks as it always did.
TEST(DefaultTemplatesTest, KitchenTicketShowsItsCopyAndReprintMarksAboveTheGroup) {
    // Copies the header row, then adds the KOPYA and TEKRARBASKI columns only when marks are
    // given. nullopt leaves the columns out entirely, as a desk that gives no such columns would.
    const auto marked = [](std::optional<std::pair<const char*, const char*>> marks) {
        const auto header = Header("");
        QStringList columns = header->ColumnNames();
        std::vector<Value> row;
        for (int c = 0; c < columns.size(); ++c) row.push_back(header->ValueAt(0, c));
        if (marks) {
            columns << QStringLiteral("KOPYA") << QStringLiteral("TEKRARBASKI");
            row.push_back(T(marks->first));
            row.push_back(T(marks->second));
        }
        auto table = std::make_shared<TableDataset>(columns);
        table->AddRow(std::move(row));
        ReportData data;
        data.AddDataset(QStringLiteral("Data_0"), table);
        AddLines(data, QStringLiteral("Data_1"), QStringLiteral("Data_2"));
        return data;
    };
    // "shown" is the marks expected above the group name. Both marks together join into one text
    // line.
    const struct {
        const char* name;
        std::optional<std::pair<const char*, const char*>> marks;
        QStringList shown;
    } cases[] = {
        {"OlderDesk", std::nullopt, {}},
        {"FirstPrint", std::make_pair("", ""), {}},
        {"Copy", std::make_pair("KOPYA", ""), {QStringLiteral("KOPYA")}},
        {"Reprint",
         std::make_pair("", "TEKRAR BASKI 13.12.2026 12:40"),
         {QStringLiteral("TEKRAR BASKI 13.12.2026 12:40")}},
        {"CopyReprinted",
         std::make_pair("KOPYA", "TEKRAR BASKI 13.12.2026 12:40"),
         {QStringLiteral("KOPYA TEKRAR BASKI 13.12.2026 12:40")}},
    };
    // The unmarked ticket gives the reference position for the order number.
    const PreparedPage plain = PrepareOne("ONLINEGRUPSIPARIS.FR3", KitchenData(""));
    const double numberTop = TextsOf(plain, QStringLiteral("mmOrderNo")).at(0)->rect.top();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedPage page = PrepareOne("ONLINEGRUPSIPARIS.FR3", marked(c.marks));
        const QStringList group = LinesOf(page, QStringLiteral("mmGroup"));
        // The last group line is always the group name; any lines before it are the marks.
        ASSERT_FALSE(group.isEmpty());
        EXPECT_EQ(group.last(), QStringLiteral("Mutfak, Tatlı"));
        EXPECT_EQ(group.mid(0, group.size() - 1).join(u' '), c.shown.join(u' '));
        const double top = TextsOf(page, QStringLiteral("mmOrderNo")).at(0)->rect.top();
        // With no marks, the number keeps its place and the roll keeps its length; any mark pushes
        // the number down.
        if (c.shown.isEmpty()) {
            EXPECT_NEAR(top, numberTop, 0.01) << "no room taken";
            EXPECT_EQ(page.heightMm, plain.heightMm);
        } else {
            EXPECT_GT(top, numberTop);
        }
        ExpectFitsTheRoll(page);
    }
}

// On a backup printer the kitchen sees whose ticket it is before anything else; on the
// group's own printer the line takes no room.
TEST(DefaultTemplatesTest, AKitchenTicketOnABackupPrinterSaysSoOnTop) {
    // Data_0 has just the four columns this heading needs. An empty YEDEKYAZICI means the group's
    // own printer.
    const auto kitchen = [](const char* backup) {
        ReportData data;
        data.AddDataset(QStringLiteral("Data_0"),
                        Table({"ORDERID", "CONFIRMATIONID", "GRUPADI", "YEDEKYAZICI"},
                              {{T("GY-1001"), T("K7Q2"), T("Mutfak"), T(backup)}}));
        AddLines(data, QStringLiteral("Data_1"), QStringLiteral("Data_2"));
        return data;
    };
    const PreparedPage own = PrepareOne("ONLINEGRUPSIPARIS.FR3", kitchen(""));
    const PreparedPage backup = PrepareOne("ONLINEGRUPSIPARIS.FR3", kitchen("YEDEK YAZICI – asıl: Mutfak"));
    // With no backup there is no heading line at all.
    EXPECT_TRUE(LinesOf(own, QStringLiteral("mmBackup")).isEmpty());
    EXPECT_EQ(LinesOf(backup, QStringLiteral("mmBackup")),
              QStringList{QString::fromUtf8("YEDEK YAZICI – asıl: Mutfak")});
    const auto heading = TextsOf(backup, QStringLiteral("mmBackup"));
    ASSERT_EQ(heading.size(), 1u);
    // The heading sits above the group name.
    EXPECT_LT(heading[0]->rect.top(), TextsOf(backup, QStringLiteral("mmGroup")).at(0)->rect.top());
    // On the group's own printer, the group name takes the heading's place, so the empty line took
    // no room.
    EXPECT_NEAR(TextsOf(own, QStringLiteral("mmGroup")).at(0)->rect.top(), heading[0]->rect.top(), 0.01);
}

// A reprinted copy on a backup printer: the backup heading on top, then the marks, then the
// group's name, none hiding another.
TEST(DefaultTemplatesTest, ABackupPrintersReprintedCopyShowsTheHeadingAndTheMarks) {
    ReportData data;
    // Data_0 carries both the backup heading and both marks.
    data.AddDataset(QStringLiteral("Data_0"),
                    Table({"ORDERID", "CONFIRMATIONID", "GRUPADI", "YEDEKYAZICI", "KOPYA", "TEKRARBASKI"},
                          {{T("GY-1001"), T("K7Q2"), T("Mutfak"), T("YEDEK YAZICI – asıl: Mutfak"),
                            T("KOPYA"), T("TEKRAR BASKI 13.12.2026 12:40")}}));
    AddLines(data, QStringLiteral("Data_1"), QStringLiteral("Data_2"));
    const PreparedPage page = PrepareOne("ONLINEGRUPSIPARIS.FR3", data);
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmBackup")),
              QStringList{QString::fromUtf8("YEDEK YAZICI – asıl: Mutfak")});
    // The marks come before the group name, joined into one line.
    const QStringList lines = LinesOf(page, QStringLiteral("mmGroup"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("Mutfak"));
    EXPECT_EQ(lines.mid(0, lines.size() - 1).join(u' '),
              QStringLiteral("KOPYA TEKRAR BASKI 13.12.2026 12:40"));
    const auto heading = TextsOf(page, QStringLiteral("mmBackup"));
    const auto group = TextsOf(page, QStringLiteral("mmGroup"));
    const auto number = TextsOf(page, QStringLiteral("mmOrderNo"));
    ASSERT_EQ(heading.size(), 1u);
    ASSERT_FALSE(group.empty());
    ASSERT_FALSE(number.empty());
    // Each part ends at or above the next one's top (within 0.01), so the heading, the marks, the
    // group and the number never overlap.
    EXPECT_LE(heading[0]->rect.bottom(), group.front()->rect.top() + 0.01);
    EXPECT_LE(group.back()->rect.bottom(), number[0]->rect.top() + 0.01);
    ExpectFitsTheRoll(page);
}

// The cancellation ticket's datasets as the desk gives them: the order row with the added
// columns, and the cancelled lines from the journal's note (three burgers, one of them meant).
ReportData CancelData(const char* title, const char* reason, const char* backup = "") {
    // Builds the order row plus the columns the desk adds: the title word, the reason, the cancel
    // time 12:41 and the backup heading.
    ReportData data;
    data.AddDataset(
        QStringLiteral("MainData"),
        Table({"PLATFORM", "SIPARISNO", "CUSTOMERNAME", "ORDERNOTE", "CREATEDATE", "GRUPADI", "BASLIK",
               "IPTALNEDENI", "IPTALZAMANI", "YEDEKYAZICI"},
              {{T("Getir Yemek"), T("K7Q2"), T("Ayşe Yılmaz"), T("Kapıda arayın"),
                Value::Date(QDateTime(QDate(2026, 12, 13), QTime(12, 30))), T("Mutfak"), T(title), T(reason),
                Value::Date(QDateTime(QDate(2026, 12, 13), QTime(12, 41))), T(backup)}}));
    // Two cancelled lines. SIRA 1 has an options text. SIRA 3 has quantity 2, a long name and no
    // options.
    data.AddDataset(QStringLiteral("DetailData"),
                    Table({"SIRA", "NAME", "QUANTITY", "OPTIONS", "GRUPID"},
                          {{N(1), T("Köfte Burger"), N(1), T("Acısız, Turşusuz"), T("1")},
                           {N(3), T("Çıtır Tavuk Burger Büyük Boy Ekstra Peynirli Soğan Halkalı"), N(2),
                            T(""), T("1")}}));
    // A fixed clock gives the "Yazdırma" time 12:42.
    data.SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(12, 42)); });
    return data;
}

// On a backup printer the kitchen sees whose ticket it is right under the title; on the
// group's own printer the line takes no room.
TEST(DefaultTemplatesTest, ACancelTicketOnABackupPrinterSaysSoUnderItsTitle) {
    // Both titles are "İPTAL" with no reason; only the backup line differs.
    const PreparedPage own = PrepareOne("ONLINEIPTAL.FR3", CancelData("İPTAL", ""));
    const PreparedPage backup =
        PrepareOne("ONLINEIPTAL.FR3", CancelData("İPTAL", "", "YEDEK YAZICI – asıl: Mutfak"));
    EXPECT_TRUE(LinesOf(own, QStringLiteral("mmBackup")).isEmpty());
    EXPECT_EQ(LinesOf(backup, QStringLiteral("mmBackup")),
              QStringList{QString::fromUtf8("YEDEK YAZICI – asıl: Mutfak")});
    const auto heading = TextsOf(backup, QStringLiteral("mmBackup"));
    ASSERT_EQ(heading.size(), 1u);
    // On the cancel ticket the heading lies between the title and the group, not on top.
    EXPECT_GT(heading[0]->rect.top(), TextsOf(backup, QStringLiteral("mmTitle")).at(0)->rect.top());
    EXPECT_LT(heading[0]->rect.top(), TextsOf(backup, QStringLiteral("mmGroup")).at(0)->rect.top());
    // On the group's own printer the group takes the heading's place.
    EXPECT_NEAR(TextsOf(own, QStringLiteral("mmGroup")).at(0)->rect.top(), heading[0]->rect.top(), 0.01);
}

TEST(DefaultTemplatesTest, CancelTicketSaysWhatNotToCookInLargeLetters) {
    // One case has a reason, which gives a "Neden:" line. The other has an empty reason, which
    // gives no line.
    const struct {
        const char* title;
        const char* reason;
        const char* reasonLine;  // empty: no reason line at all
    } cases[] = {
        {"İPTAL", "Müşteri iptal talep etti", "Neden: Müşteri iptal talep etti"},
        {"DEĞİŞİKLİK", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const PreparedPage page = PrepareOne("ONLINEIPTAL.FR3", CancelData(c.title, c.reason));
        // The picture is kept only for the İPTAL case.
        if (std::string(c.title) == "İPTAL") KeepPicture(page, "ticket-cancel.png");
        const QStringList text = PageText(page);
        // The ticket shows the cancel time 12:41 next to the order time 12:30. Options print as
        // one "+" line.
        for (const char* expected :
             {c.title, "Mutfak", "#K7Q2", "12:41", "Getir Yemek - sipariş 13.12.2026 12:30",
              "Müşteri: Ayşe Yılmaz", "NOT: Kapıda arayın", "HAZIRLAMAYIN:", "1 x", "Köfte Burger",
              "+ Acısız, Turşusuz", "2 x", "Yazdırma: 13.12.2026 12:42"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                    << text.join(u'|').toStdString();
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmReason")).join(u' '), QString::fromUtf8(c.reasonLine));
        // The word is the largest text, white on a black bar: it cannot pass for a kitchen ticket.
        const auto title = TextsOf(page, QStringLiteral("mmTitle"));
        ASSERT_EQ(title.size(), 1u);
        // Every other text must be smaller than the title word.
        for (const auto& it : page.items) {
            if (it.kind == PageItem::Kind::Text && &it != title[0]) {
                EXPECT_LT(it.font.pixelSize(), title[0]->font.pixelSize()) << it.text.toStdString();
            }
        }
        // The title is white, and a black box of the same object must contain its baseline.
        EXPECT_EQ(title[0]->color, QColor(Qt::white));
        bool bar = false;
        for (const auto& it : page.items)
            bar = bar || (it.kind == PageItem::Kind::Box && it.object == QStringLiteral("mmTitle") &&
                          it.fill == QColor(Qt::black) && it.rect.contains(title[0]->baseline));
        EXPECT_TRUE(bar);
        // A line without options takes no room for them; the long name wraps within the roll.
        const auto names = TextsOf(page, QStringLiteral("mmName"));
        const auto options = TextsOf(page, QStringLiteral("mmOptions"));
        // Only the first line has options.
        ASSERT_EQ(options.size(), 1u);
        // That options line lies between the two names, so the second line left no empty room for
        // options.
        EXPECT_GT(options[0]->baseline.y(), names[0]->baseline.y());
        EXPECT_LT(options[0]->baseline.y(), names[1]->baseline.y());
        // "Köfte Burger" takes one line, so the long name must wrap onto at least two.
        EXPECT_GE(LinesOf(page, QStringLiteral("mmName")).size(), 3);
        ExpectFitsTheRoll(page);
    }
}

}  // namespace
}  // namespace od::report::test
