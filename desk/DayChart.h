#pragma once
// Orders per hour of the business day, one bar per hour stacked per platform: drawn the same
// in the window and on the A4 page, with QPainter in 96 dpi units.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <vector>

#include "desk/DayReport.h"

namespace od {

struct DayChartBar {
    int hour = 0;
    int orders = 0;                // all platforms
    std::vector<QRectF> segments;  // per platform as the report lists them, bottom up; empty at 0
};

struct DayChartLayout {
    QRectF plot;                    // where the bars stand (the axes' corner is bottomLeft)
    int scale = 0;                  // the count at the top of the plot
    std::vector<DayChartBar> bars;  // one per hour of the report, in its order
};

DayChartLayout LayOutDayChart(const DayReport& r, const QRectF& area);
void PaintDayChart(QPainter& p, const QRectF& area, const DayReport& r);
// The platform's colour; `index` picks one for a platform the desk does not know.
QColor PlatformColour(int platformType, std::size_t index);

}  // namespace od
