#pragma once
// The hours' chart of the day report window (desk/DayChart.h painted on a widget).
#include <QWidget>

#include "desk/DayReport.h"

namespace od {

class DayChartView final : public QWidget {
    Q_OBJECT
public:
    explicit DayChartView(QWidget* parent = nullptr);
    void SetReport(DayReport r);
    const DayReport& Report() const { return report_; }
    // Where the chart is drawn inside the widget.
    QRectF ChartArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DayReport report_;
};

}  // namespace od
