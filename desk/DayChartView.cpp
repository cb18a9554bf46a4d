/*
 * A widget that keeps its own DayReport and schedules a repaint whenever a new one is set; it
 * fills its whole rect white before painting the chart, matching its opaque-paint attribute.
 */
#include "desk/DayChartView.h"

#include <QPainter>

#include "desk/DayChart.h"

namespace od {

DayChartView::DayChartView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DayChartView::SetReport(DayReport r) {
    report_ = std::move(r);
    update();
}

QRectF DayChartView::ChartArea() const {
    return QRectF(rect()).adjusted(6, 4, -6, -4);
}

void DayChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    PaintDayChart(p, ChartArea(), report_);
}

}  // namespace od
