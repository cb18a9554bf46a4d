#pragma once
// The prepared ticket on screen, page by page, as it prints: zoom, page buttons and
// "YAZDIR" (which asks for the printer and copies). The order window's "Önizleme" opens it
// for the order ticket. Below it, the windows' hooks for the report component.
#include <QDialog>
#include <functional>
#include <string>

#include "desk/TicketReport.h"
#include "report/designer/TemplateDesigner.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace od {

class TfrmReportPreview final : public QDialog {
    Q_OBJECT
public:
    TfrmReportPreview(report::PreparedReport report, const std::string& title,
                      std::function<bool(const report::PreparedReport&)> print, QWidget* parent = nullptr);

    const report::PreparedReport& Pages() const { return report_; }
    int Page() const { return page_; }
    double Zoom() const { return zoom_; }
    void ShowPage(int page);
    void SetZoom(double zoom);
    void FitWidth();

    static constexpr double kMinZoom = 0.25, kMaxZoom = 4.0;

private:
    void Render();

    report::PreparedReport report_;
    std::function<bool(const report::PreparedReport&)> print_;
    int page_ = 0;
    double zoom_ = 1.0;
    QScrollArea* scroll_{};
    QLabel *imgPage_{}, *lblPage_{}, *lblZoom_{};
    QPushButton *btnPrev_{}, *btnNext_{};
};

// A printer of the system and the number of copies; false when the user cancels.
// printer comes in preset (empty: the first) and goes out chosen.
bool AskPrinter(IPrinters& printers, QWidget* parent, std::string& printer, int& copies);

// The desk windows' print dialog, preview and template designer for the report component.
// askSave answers the designer's "save changes?" (tests); empty: a message box.
TicketReportHooks WindowReportHooks(IPrinters& printers, std::function<void(const std::string&)> log,
                                    std::function<report::SaveAnswer(QWidget*, const QString&)> askSave = {});

}  // namespace od
