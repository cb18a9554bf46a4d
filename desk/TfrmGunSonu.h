#pragma once
// "Gün Sonu": one business day in numbers (platforms and the total, cancel reasons, payments,
// couriers, the orders per hour). The day is built on the action worker, so the window never
// waits on the database; "Yazdır" prints the roll ticket, "PDF kaydet" writes the A4 page.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "desk/DayReport.h"
#include "desk/DeskWindows.h"

class QDateEdit;
class QLabel;
class QPushButton;

namespace od {

class BackgroundTask;
class DayChartView;
class DayTableModel;

class TfrmGunSonu final : public QWidget {
    Q_OBJECT
public:
    // Builds the day ("2026-12-14") on the worker; the database's figures unless a test sets
    // other ones.
    using Loader = std::function<DayReport(WorkerServices&, const std::string& isoDay)>;
    static DayReport FromDatabase(WorkerServices& s, const std::string& isoDay);

    explicit TfrmGunSonu(const DeskWindows& desk, Loader load = FromDatabase, QWidget* parent = nullptr);
    ~TfrmGunSonu() override;

    // Shows the day once it is built; a day asked for meanwhile is built after it.
    void Load(const std::string& isoDay);
    bool Loading() const;
    const DayReport& Report() const { return report_; }
    const std::string& Day() const { return shownDay_; }

    void dtGunChange();
    void btnYazdirClick(ReportMode mode = ReportMode::Print);
    void btnPdfClick();

private:
    void Show(DayReport r, const std::string& day, const std::string& failure);

    DeskWindows desk_;
    Loader load_;
    std::unique_ptr<BackgroundTask> task_;
    DayReport report_;
    std::string shownDay_;
    std::string pending_;  // asked for while another day was being built
    QDateEdit* dtGun_ = nullptr;
    QLabel* lblGun_ = nullptr;
    QLabel* lblDurum_ = nullptr;
    QPushButton* btnYazdir_ = nullptr;
    QPushButton* btnPdf_ = nullptr;
    std::vector<DayTableModel*> models_;
    DayChartView* chart_ = nullptr;
};

}  // namespace od
