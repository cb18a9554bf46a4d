// Painting prepared pages on real devices: images at a thermal printer's resolution and PDF files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "ReportTestSupport.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"

namespace od::report::test {
namespace {

PreparedReport Ticket() {
    ReportData data;
    data.AddDataset(QStringLiteral("MainData"), Table({"ORDERID"}, {{N(7)}}));
    data.AddDataset(QStringLiteral("Lines"),
                    Table({"ID", "NAME", "QUANTITY", "PRICE"},
                          {{N(1), T("Lahmacun"), N(2), N(60)}, {N(2), T("Ayran"), N(1), N(20)}}));
    data.AddDataset(QStringLiteral("Options"), Table({"DETAYID", "NAME"}, {}));
    return PrepareReport(*ReadTemplateFile(Fixture("ticket_lines.fr3")), data);
}

// The ink's horizontal extent in a band of rows, in 96 dpi pixels; empty when blank.
QRectF InkBetween(const QImage& img, double dpi, double top, double bottom) {
    const double scale = dpi / 96.0;
    int minX = img.width(), maxX = -1, minY = img.height(), maxY = -1;
    for (int y = std::max(0, int(top * scale)); y < std::min(img.height(), int(bottom * scale)); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(line[x]) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) return {};
    return QRectF(minX / scale, minY / scale, (maxX - minX + 1) / scale, (maxY - minY + 1) / scale);
}

TEST(PaintTest, ImageAtThermalResolutionShowsTextWhereTheLayoutPutIt) {
    const PreparedReport r = Ticket();
    const PreparedPage& page = r.pages.at(0);
    const double dpi = 203;
    const QImage img = RenderPageImage(page, dpi);
    EXPECT_NEAR(img.width(), 80 / 25.4 * dpi, 1);
    EXPECT_NEAR(img.height(), page.heightMm / 25.4 * dpi, 1);

    for (const char* object : {"mmPrice", "mmName", "mmOrder"}) {
        SCOPED_TRACE(object);
        const auto texts = TextsOf(page, QString::fromLatin1(object));
        ASSERT_FALSE(texts.empty());
        const PageItem& t = *texts.front();
        // Only this memo's column, on its first line.
        const QRectF line(t.rect.left(), t.baseline.y() - t.font.pixelSize(), t.rect.width(),
                          t.font.pixelSize() * 1.3);
        const QImage column =
            img.copy(QRectF(line.left() * dpi / 96, 0, line.width() * dpi / 96, img.height()).toRect());
        const QRectF ink = InkBetween(column, dpi, line.top(), line.bottom()).translated(line.left(), 0);
        ASSERT_FALSE(ink.isEmpty());
        const double advance = QFontMetricsF(t.font).horizontalAdvance(t.text);
        EXPECT_NEAR(ink.left(), t.baseline.x(), 2.5);
        EXPECT_NEAR(ink.right(), t.baseline.x() + advance, 2.5);
    }
}

TEST(PaintTest, PdfPagesAreCutRollPaper) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.pdf"));
    const PreparedReport r = Ticket();
    ASSERT_TRUE(WritePdf(r, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    static const QRegularExpression mediaBox(QStringLiteral(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])"));
    const auto boxes = mediaBox.globalMatch(QString::fromLatin1(pdf));
    int pages = 0;
    for (auto it = boxes; it.hasNext();) {
        const auto m = it.next();
        ++pages;
        EXPECT_NEAR(m.captured(1).toDouble(), 80 / 25.4 * 72, 1);
        EXPECT_NEAR(m.captured(2).toDouble(), r.pages[0].heightMm / 25.4 * 72, 1);
    }
    EXPECT_EQ(pages, 1);
}

// A printer is a paged device like any other; its PDF output shows the page it got.
TEST(PaintTest, PrinterGetsEachPageInItsOwnSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printer.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const PreparedReport r = Ticket();
    ASSERT_TRUE(PaintReport(printer, r));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    static const QRegularExpression mediaBox(QStringLiteral(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])"));
    const auto m = mediaBox.match(QString::fromLatin1(f.readAll()));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_NEAR(m.captured(1).toDouble(), 80 / 25.4 * 72, 1);
    EXPECT_NEAR(m.captured(2).toDouble(), r.pages[0].heightMm / 25.4 * 72, 1);
}

TEST(PaintTest, LinesShapesFillsAndFramesLandWhereTheTemplatePutsThem) {
    const QByteArray bytes = QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="50" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxReportTitle Name="T" Top="0" Width="302" Height="180">
      <TfrxLineView Name="ln" Left="10" Top="10" Width="280" Height="0" Frame.Typ="4" Frame.Width="3"/>
      <TfrxShapeView Name="dot" Left="20" Top="30" Width="60" Height="60" Shape="skEllipse" Fill.BackColor="255"/>
      <TfrxMemoView Name="box" Left="120" Top="30" Width="100" Height="60" Color="16711680" Frame.Typ="15" Frame.Color="32768" Frame.Width="4"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)");
    const auto tmpl = ReadTemplate(bytes, QStringLiteral("shapes.fr3"));
    EXPECT_TRUE(tmpl->skipped.empty());
    const QImage img = RenderPageImage(PrepareReport(*tmpl, ReportData()).pages.at(0), 96);
    struct Probe {
        int x, y;
        QColor expected;
    };
    const Probe probes[] = {
        {150, 10, Qt::black},          // on the line
        {150, 20, Qt::white},          // below it
        {50, 60, QColor(255, 0, 0)},   // inside the ellipse (colours are 0xBBGGRR)
        {22, 32, Qt::white},           // the ellipse's corner stays empty
        {170, 60, QColor(0, 0, 255)},  // the memo's fill
        {120, 60, QColor(0, 128, 0)},  // its left frame
        {170, 30, QColor(0, 128, 0)},  // its top frame
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const QColor got = img.pixelColor(p.x, p.y);
        EXPECT_NEAR(got.red(), p.expected.red(), 40);
        EXPECT_NEAR(got.green(), p.expected.green(), 40);
        EXPECT_NEAR(got.blue(), p.expected.blue(), 40);
    }
}

TEST(PaintTest, RotatedMemosRunAlongTheirBox) {
    const QByteArray bytes = QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="50" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxReportTitle Name="T" Top="0" Width="302" Height="180">
      <TfrxMemoView Name="up" Left="10" Top="10" Width="20" Height="150" Rotation="90" Font.Height="-15" Text="MUTFAK MUTFAK"/>
      <TfrxMemoView Name="flat" Left="100" Top="10" Width="150" Height="20" Font.Height="-15" Text="MUTFAK MUTFAK"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)");
    const auto tmpl = ReadTemplate(bytes, QStringLiteral("rot.fr3"));
    EXPECT_TRUE(tmpl->skipped.empty());
    const PreparedPage page = PrepareReport(*tmpl, ReportData()).pages.at(0);
    const auto up = TextsOf(page, QStringLiteral("up"));
    ASSERT_EQ(up.size(), 1u);  // wrapped along the box's height, so one line
    EXPECT_EQ(up[0]->rotation, 90);
    EXPECT_EQ(up[0]->pivot, QPointF(10, 160));
    const QImage img = RenderPageImage(page, 96);
    // The same text painted upright is wide and low; turned, it is narrow and tall and stays in its box.
    const QRectF flat = InkBetween(img.copy(95, 0, 200, img.height()), 96, 5, 35);
    const QRectF turned = InkBetween(img.copy(0, 0, 40, img.height()), 96, 0, 180);
    ASSERT_FALSE(flat.isEmpty());
    ASSERT_FALSE(turned.isEmpty());
    EXPECT_NEAR(turned.height(), flat.width(), 2);
    EXPECT_NEAR(turned.width(), flat.height(), 2);
    EXPECT_GE(turned.left(), 10);
    EXPECT_LE(turned.right(), 30.5);
    EXPECT_NEAR(turned.bottom(), 160 - 2, 2.5);  // reads upwards from the box's bottom, after the gap
}

TEST(PaintTest, BarcodesDrawBarsAndUnknownTypesPrintTheirText) {
    const QByteArray bytes = QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="100" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxMasterData Name="B" Top="0" Width="302" Height="200" RowCount="1">
      <TfrxBarCodeView Name="bc39" Width="200" Height="40" Expression="&#60;MainData.&#34;ORDERID&#34;&#62;" Text="12345678"/>
      <TfrxBarCodeView Name="bc128" Top="45" Width="200" Height="40" BarType="bcCode128" Expression="&#39;SIP-&#39; + &#60;MainData.&#34;ORDERID&#34;&#62;"/>
      <TfrxBarcode2DView Name="qr" Top="90" Width="80" Height="60" Text="[MainData.&#34;ORDERID&#34;]"/>
      <TfrxBarCodeView Name="odd" Top="155" Width="200" Height="30" BarType="bcCodeMSI" Text="[MainData.&#34;ORDERID&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)");
    ReportData data;
    data.AddDataset(QStringLiteral("MainData"), Table({"ORDERID"}, {{N(4711)}}));
    const PreparedPage page = PrepareReport(*ReadTemplate(bytes, QStringLiteral("bc.fr3")), data).pages.at(0);
    auto bars = [&](const char* name) {
        std::vector<QRectF> out;
        for (const auto& it : page.items)
            if (it.kind == PageItem::Kind::Box && it.object == QLatin1String(name)) out.push_back(it.rect);
        return out;
    };
    for (const char* name : {"bc39", "bc128", "qr"}) {
        SCOPED_TRACE(name);
        const auto b = bars(name);
        EXPECT_GT(b.size(), 10u);
        for (const QRectF& bar : b) EXPECT_TRUE(QRectF(0, 0, 302, 200).contains(bar));
    }
    EXPECT_EQ(LinesOf(page, QStringLiteral("bc128")), QStringList{QStringLiteral("SIP-4711")});
    // The QR symbol keeps its square shape, centred in its wider box.
    QRectF symbol;
    for (const QRectF& run : bars("qr")) symbol = symbol.united(run);
    EXPECT_NEAR(symbol.width(), symbol.height(), 0.01);
    EXPECT_NEAR(symbol.center().x(), 40, 0.5);
    EXPECT_NEAR(symbol.height(), 60, 0.5);
    EXPECT_TRUE(bars("odd").empty());
    EXPECT_EQ(LinesOf(page, QStringLiteral("odd")), QStringList{QStringLiteral("4711")});
}

TEST(PaintTest, EmbeddedPicturesKeepTheirAspectInTheirBox) {
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    // The class name as a short string, then the image.
    const QByteArray propData = QByteArray("\x09TPngImage") + png;
    const QByteArray bytes = QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="100" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxReportTitle Name="T" Top="0" Width="302" Height="100">
      <TfrxPictureView Name="logo" Left="10" Width="100" Height="100" Center="True" Picture.PropData=")") +
                             propData.toHex().toUpper() + QByteArray(R"("/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)");
    const auto tmpl = ReadTemplate(bytes, QStringLiteral("logo.fr3"));
    EXPECT_TRUE(tmpl->skipped.empty());
    const PreparedPage page = PrepareReport(*tmpl, ReportData()).pages.at(0);
    const PageItem* image = nullptr;
    for (const auto& it : page.items)
        if (it.kind == PageItem::Kind::Image) image = &it;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image.size(), QSize(40, 20));
    EXPECT_EQ(image->rect, QRectF(10, 25, 100, 50));
    const QImage painted = RenderPageImage(page, 96);
    EXPECT_EQ(painted.pixelColor(60, 50), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(60, 10), QColor(Qt::white));
}

}  // namespace
}  // namespace od::report::test
