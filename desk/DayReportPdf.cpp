/*
 * Writes the day's report as an A4 PDF and returns "" on success or an error text otherwise.
 * WriteDayReportPdf checks that the output file can be opened, then sets up a QPdfWriter at 96 dpi
 * with 15 mm margins. It paints through a PageWriter, which keeps one running y position on the
 * current page. The title, the branch code (when settings give one), each DayReportTables table in
 * order and the hours' chart go down the page in that order. Each block asks PageWriter for room
 * first, and a new page starts when it would pass the bottom.
 */
#include "desk/DayReportPdf.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <exception>

#include "desk/DayChart.h"
#include "desk/DayReportTables.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

// The page is painted in 96 dpi pixels, as the report engine and the window paint.
constexpr int kDpi = 96;
// The same margin on all four sides; the painted area and every x and y below lie inside it.
constexpr double kMarginMm = 15;
// Pixel height of each body row, and the least height of a header row.
constexpr double kRowHeight = 18;
// Pixels kept clear at each side of a cell's text; column widths and the header height add it
// twice.
constexpr double kPad = 4;
constexpr double kChartHeight = 280;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

class PageWriter {
public:
    // paintRectPixels gives the area inside the margins, so 0,0 is its top-left corner. Every page
    // has the same layout, so width_ and bottom_ are measured once.
    PageWriter(QPdfWriter& writer, QPainter& p) : writer_(writer), p_(p) {
        const QRectF page = writer.pageLayout().paintRectPixels(kDpi);
        width_ = page.width();
        bottom_ = page.height();
    }

    double Width() const { return width_; }
    // A reference, so the caller can add spacing between blocks.
    double& Y() { return y_; }

    // Starts a new page when `height` does not fit below y.
    bool Room(double height) {
        // At y 0 the block is drawn even when taller than the page, so a new page is never started
        // for an empty one. The return value is false only when newPage fails.
        if (y_ + height <= bottom_ || y_ == 0) return true;
        if (!writer_.newPage()) return false;
        y_ = 0;
        return true;
    }

    void Heading(const QString& text, int pixelSize, bool bold = true) {
        // The font stays set on the painter after the call.
        QFont f = p_.font();
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        p_.setFont(f);
        const double h = QFontMetricsF(f).height() + 4;
        Room(h);
        p_.setPen(QColor(0x26, 0x32, 0x38));
        p_.drawText(QRectF(0, y_, width_, h), Qt::AlignLeft | Qt::AlignVCenter, text);
        y_ += h;
    }

    void Table(const DayTable& t) {
        QFont f = p_.font();
        f.setPixelSize(11);
        f.setBold(false);
        QFont bold = f;
        bold.setBold(true);
        const QFontMetricsF fmBold(bold);
        // Columns as wide as their widest cell, headers wrapped; when the page is too narrow
        // the headers give way first, the figures never wrap.
        const std::size_t n = t.columns.size();
        // need is the least width (the widest cell, or the widest header word, plus padding). w is
        // the wanted width: need, or the unwrapped header capped at 80 px plus padding, whichever
        // is larger. Example: a header 150 px long whose widest word or cell is 40 px gets need 48
        // and w max(48, 88) = 88.
        std::vector<double> need(n, 0), w(n, 0);
        for (std::size_t c = 0; c < n; ++c) {
            for (const auto& row : t.rows)
                if (c < row.size()) need[c] = std::max(need[c], fmBold.horizontalAdvance(Q(row[c])));
            // A header wraps between its words, never inside one.
            for (const QString& word : Q(t.columns[c]).split(u' '))
                need[c] = std::max(need[c], fmBold.horizontalAdvance(word));
            need[c] += 2 * kPad;
            w[c] = std::max(need[c], std::min(fmBold.horizontalAdvance(Q(t.columns[c])), 80.0) + 2 * kPad);
        }
        double sumNeed = 0, sumWant = 0;
        for (std::size_t c = 0; c < n; ++c) {
            sumNeed += need[c];
            sumWant += w[c];
        }
        // Example for shrinking: width 700, sumNeed 600, sumWant 800. Every column keeps its need
        // and gets 100/200 of its extra. If sumNeed were 1400, every column would get need ×
        // 700/1400.
        if (sumWant > width_) {
            for (std::size_t c = 0; c < n; ++c)
                w[c] = sumNeed <= width_
                           ? need[c] + (w[c] - need[c]) * (width_ - sumNeed) / (sumWant - sumNeed)
                           : need[c] * width_ / sumNeed;
        }
        // Each header is measured wrapped at its column's inner width, inside a 200 px tall box.
        // The row is as tall as the tallest one plus padding, and at least kRowHeight.
        double headerHeight = kRowHeight;
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            headerHeight = std::max(headerHeight, fmBold.boundingRect(QRectF(0, 0, w[c] - 2 * kPad, 200),
                                                                      Qt::TextWordWrap, Q(t.columns[c]))
                                                          .height() +
                                                      2 * kPad);

        Heading(Q(t.title), 14);
        // The header row and one body row must fit together, so a header never ends a page alone.
        Room(headerHeight + kRowHeight);
        // Each row asks for its own room, so a table can break between rows. The header row is not
        // repeated on the next page.
        auto row = [&](const std::vector<std::string>& cells, double height, bool header, bool shaded) {
            Room(height);
            double x = 0;
            p_.setFont(header ? bold : f);
            // Runs over the column count: a short row gets empty cells, and cells past the last
            // column are not drawn.
            for (std::size_t c = 0; c < w.size(); ++c) {
                const QRectF cell(x, y_, w[c], height);
                if (header)
                    p_.fillRect(cell, QColor(0x3D, 0x59, 0x6D));
                else if (shaded)
                    p_.fillRect(cell, QColor(0xEC, 0xEF, 0xF1));
                p_.setPen(QColor(0xB0, 0xBE, 0xC5));
                p_.drawRect(cell);
                p_.setPen(header ? QColor(Qt::white) : QColor(0x26, 0x32, 0x38));
                // Only body cells of a column marked numeric are right-aligned; headers always sit
                // on the left.
                const bool right = !header && c < t.numeric.size() && t.numeric[c];
                p_.drawText(cell.adjusted(kPad, 0, -kPad, 0),
                            (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                                (header ? Qt::TextWordWrap : 0),
                            c < cells.size() ? Q(cells[c]) : QString());
                x += w[c];
            }
            y_ += height;
        };
        row(t.columns, headerHeight, true, false);
        // A table without rows still shows one row, with "—" in its first cell.
        if (t.rows.empty()) row({"—"}, kRowHeight, false, false);
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            // The platforms' total closes their table and reads as one.
            const bool total = t.name == "Platformlar" && i + 1 == t.rows.size();
            // The lambda captures f by reference, so this makes only the last platforms row bold;
            // the next line resets f for the rows after it.
            if (total) f.setBold(true);
            row(t.rows[i], kRowHeight, false, i % 2 == 1);
            f.setBold(false);
        }
        // Gap below each table.
        y_ += 14;
    }

    void Chart(const DayReport& r) {
        Heading(QStringLiteral("Saatlere göre siparişler"), 14);
        Room(kChartHeight);
        // The chart gets the full width and a fixed height, on a page of its own if it does not
        // fit.
        PaintDayChart(p_, QRectF(0, y_, width_, kChartHeight), r);
        y_ += kChartHeight;
    }

private:
    QPdfWriter& writer_;
    QPainter& p_;
    double width_ = 0, bottom_ = 0, y_ = 0;
};

std::string BranchOf(const std::filesystem::path& programDir) {
    // With no program folder there is no branch line.
    if (programDir.empty()) return {};
    try {
        // Any std::exception from reading the settings gives "" as well.
        return SettingsStore(programDir).Read(keys::kSubeKodu);
    } catch (const std::exception&) {
        return {};  // the page goes out without it
    }
}

}  // namespace

std::string WriteDayReportPdf(const DayReport& r, const std::filesystem::path& programDir,
                              const std::filesystem::path& out) {
    const QString file = QString::fromStdString(out.string());
    {
        // QPdfWriter says nothing of a file it could not open; ask first.
        QFile probe(file);
        // Opening for writing creates or empties the file. The probe closes at the end of this
        // block, before QPdfWriter opens the file.
        if (!probe.open(QIODevice::WriteOnly))
            return out.string() + " yazılamadı: " + probe.errorString().toStdString();
    }
    QPdfWriter writer(file);
    // The writer's resolution matches the dpi passed to paintRectPixels, so painter units are the
    // pixels measured there.
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Gün Sonu Raporu ") + Q(r.dayTitle));
    writer.setCreator(QStringLiteral("Sipariş masası"));
    QPainter p;
    // When begin fails the text gives no reason.
    if (!p.begin(&writer)) return out.string() + " yazılamadı";
    PageWriter page(writer, p);
    page.Heading(QStringLiteral("Gün Sonu Raporu – ") + Q(r.dayTitle), 20);
    const std::string branch = BranchOf(programDir);
    if (!branch.empty()) page.Heading(QStringLiteral("Şube kodu: ") + Q(branch), 12, false);
    // 8 px below the title block, before the first table.
    page.Y() += 8;
    for (const DayTable& t : DayReportTables(r)) page.Table(t);
    page.Chart(r);
    // end() finishes the document; a false result is reported as an error text.
    if (!p.end()) return out.string() + " yazılamadı";
    return {};
}

}  // namespace od
