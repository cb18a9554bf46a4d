/*
 * Lays out and paints the stacked orders-per-hour chart of a DayReport. LayOutDayChart cuts the
 * plot out of the given area, leaving room for the count axis, the hour labels and the legend. It
 * picks a rounded scale and turns each hour's per-platform counts into stacked rectangles.
 * PaintDayChart calls it again on every paint and draws the grid, bars, hour and total labels and
 * legend from that layout, inside a painter save/restore. PlatformColour gives a platform the same
 * colour in its bar segments and its legend box.
 */
#include "desk/DayChart.h"

#include <QFontMetricsF>
#include <algorithm>

#include "integration/OrderModel.h"

namespace od {
namespace {

constexpr double kAxisWidth = 34;     // the counts left of the plot
constexpr double kHourHeight = 18;    // the hours below it
constexpr double kLegendHeight = 22;  // the platforms above it

// A round step so the scale reads 0, 5, 10 ... or 0, 20, 40 ...
int Step(int most) {
    for (int step : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500})
        if (most / step <= 5) return step;
    return 1000;
}

QString Hour(int h) {
    // Two digits, zero-padded: 7 becomes "07".
    return QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
}

}  // namespace

QColor PlatformColour(int platformType, std::size_t index) {
    switch (platformType) {
        case kPlatformGetirYemek:
            return QColor(0x5D, 0x3E, 0xBC);
        case kPlatformTrendyolYemek:
            return QColor(0xF2, 0x7A, 0x1A);
        case kPlatformYemekSepeti:
            return QColor(0xEA, 0x00, 0x4B);
        default:
            break;
    }
    static const QColor others[] = {QColor(0x1F, 0x8A, 0x8A), QColor(0x3D, 0x59, 0x6D),
                                    QColor(0x7C, 0xB3, 0x42)};
    // Unknown platforms cycle through three fallback colours by index, so indexes 3 and 0 share
    // one.
    return others[index % std::size(others)];
}

DayChartLayout LayOutDayChart(const DayReport& r, const QRectF& area) {
    DayChartLayout l;
    // Axis width off the left, legend off the top, 4 off the right, hour labels off the bottom.
    l.plot = area.adjusted(kAxisWidth, kLegendHeight, -4, -kHourHeight);
    int most = 0;
    for (const auto& h : r.hours) {
        int n = 0;
        for (int x : h.perPlatform) n += x;
        most = std::max(most, n);
    }
    const int step = Step(most);
    // Rounds the tallest hour up to a whole step, never below one step, so an empty day still gets
    // scale 1 and the divisions below never divide by zero; e.g. most 23, step 5: (23+4)/5*5 = 25.
    l.scale = std::max(step, (most + step - 1) / step * step);
    // The scale is still returned, but no bars, when there are no hours or the area leaves no
    // plot.
    if (r.hours.empty() || l.plot.width() <= 0 || l.plot.height() <= 0) return l;
    const double slot = l.plot.width() / static_cast<double>(r.hours.size());
    // Each hour gets an equal slot; the bar takes 70% of it, at least one unit wide, centred in it
    // below.
    const double width = std::max(1.0, slot * 0.7);
    const double perOrder = l.plot.height() / l.scale;
    for (std::size_t i = 0; i < r.hours.size(); ++i) {
        const auto& h = r.hours[i];
        DayChartBar bar;
        bar.hour = h.hour;
        const double x = l.plot.left() + slot * static_cast<double>(i) + (slot - width) / 2;
        double y = l.plot.bottom();
        for (int n : h.perPlatform) {
            bar.orders += n;
            const double height = n * perOrder;
            // A platform with no orders keeps a null rectangle, so segment i still matches report
            // platform i; painting skips it.
            bar.segments.push_back(n > 0 ? QRectF(x, y - height, width, height) : QRectF());
            y -= height;
        }
        l.bars.push_back(std::move(bar));
    }
    return l;
}

void PaintDayChart(QPainter& p, const QRectF& area, const DayReport& r) {
    const DayChartLayout l = LayOutDayChart(r, area);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetricsF fm(font);

    // The scale: a line at each step, its count on the left.
    const int step = Step(l.scale);
    // Grid lines use the step of the scale itself, which can be coarser than the layout's: most 26
    // gives step 5, scale 30, but Step(30) is 10, so lines at 0, 10, 20, 30.
    for (int v = 0; v <= l.scale; v += step) {
        const double y = l.plot.bottom() - l.plot.height() * v / l.scale;
        p.setPen(QPen(v == 0 ? QColor(0x45, 0x5A, 0x64) : QColor(0xCF, 0xD8, 0xDC), 1));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        p.setPen(QColor(0x45, 0x5A, 0x64));
        p.drawText(QRectF(area.left(), y - 8, kAxisWidth - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    }
    for (const DayChartBar& bar : l.bars) {
        QRectF whole;
        for (std::size_t i = 0; i < bar.segments.size(); ++i) {
            if (bar.segments[i].isNull()) continue;
            // A segment past the report's platform list gets type -1 and so a fallback colour.
            const int type = i < r.platforms.size() ? r.platforms[i].platformType : -1;
            p.fillRect(bar.segments[i], PlatformColour(type, i));
            // The union of the drawn segments centres the hour label and places the total above
            // the bar.
            whole = whole.isNull() ? bar.segments[i] : whole.united(bar.segments[i]);
        }
        // Under the bar's slot even when the hour had no orders.
        const double slot = l.plot.width() / static_cast<double>(l.bars.size());
        // An hour with no drawn segment is centred on its slot, found from the bar's position in
        // the vector.
        const double centre =
            whole.isNull() ? l.plot.left() + slot * (&bar - l.bars.data() + 0.5) : whole.center().x();
        p.setPen(QColor(0x26, 0x32, 0x38));
        p.drawText(QRectF(centre - slot / 2, l.plot.bottom() + 2, slot, kHourHeight - 2), Qt::AlignCenter,
                   Hour(bar.hour));
        if (bar.orders > 0)
            p.drawText(QRectF(centre - slot / 2, whole.top() - 15, slot, 14), Qt::AlignCenter,
                       QString::number(bar.orders));
    }
    // The legend: each platform's colour and name, left to right above the plot.
    double x = l.plot.left();
    for (std::size_t i = 0; i < r.platforms.size(); ++i) {
        const QString title = QString::fromStdString(r.platforms[i].title);
        p.fillRect(QRectF(x, area.top() + 5, 12, 12), PlatformColour(r.platforms[i].platformType, i));
        p.setPen(QColor(0x26, 0x32, 0x38));
        p.drawText(QRectF(x + 16, area.top() + 2, fm.horizontalAdvance(title) + 4, 18),
                   Qt::AlignLeft | Qt::AlignVCenter, title);
        // Next legend entry starts after the box, the title's width and a gap.
        x += 16 + fm.horizontalAdvance(title) + 18;
    }
    p.restore();
}

}  // namespace od
