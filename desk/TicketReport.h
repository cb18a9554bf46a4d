#pragma once
// The desk's report component: the report engine fed with a print request's datasets,
// printed as PDF jobs on the system's printers. The windows add the print dialog, the
// preview and the designer through hooks (WindowReportHooks in desk/TfrmReportPreview.h);
// deskctl and the benchmark run it without them.
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "desk/TicketPrinting.h"
#include "report/PreparedReport.h"
#include "report/ReportData.h"
#include "report/TemplateCache.h"

namespace od {

struct TicketReportHooks {
    // Lets the user pick the printer and copies (printer comes preset); false when cancelled.
    std::function<bool(std::string& printer, int& copies)> printDialog;
    // Shows prepared pages; print sends them on (to a printer the user picks).
    std::function<void(const report::PreparedReport&, const std::string& title,
                       std::function<bool(const report::PreparedReport&)> print)>
        preview;
    // Opens the template (missing or not) in the designer with the request's datasets; print
    // sends the designer's pages on (to a printer the user picks).
    std::function<void(const QString& templateFile, std::shared_ptr<const report::ReportData> data,
                       std::function<bool(const report::PreparedReport&)> print)>
        design;
};

class TicketReportComponent final : public IReportComponent {
public:
    TicketReportComponent(IPrinters& printers, report::TemplateCache& templates,
                          std::function<void(const std::string&)> log, TicketReportHooks hooks = {});

    ReportOutcome Run(const ReportRequest& request) override;

    // Prints prepared pages as one job; printer empty: the template's printer when it is
    // installed, otherwise the system's default.
    ReportOutcome PrintPrepared(const report::PreparedReport& prepared, std::string printer,
                                const QString& templatePrinter, int copies, const std::string& title);

    // Logged for design mode without a designer hook (deskctl): the template is shown in the
    // preview instead, when there is one.
    static constexpr const char* kNoDesigner =
        "Yazdırma dizaynı bu programda yok; şablon önizlemeye gönderildi: ";

private:
    // The asked printer; else the template's when installed; else the system's default.
    std::string ChoosePrinter(const std::string& asked, const QString& templatePrinter);
    // Asks for the printer and copies when the hook is there, then prints.
    bool PrintChosen(const report::PreparedReport& pages, const std::string& preset,
                     const QString& templatePrinter, int copies, const std::string& title);

    IPrinters& printers_;
    report::TemplateCache& templates_;
    std::function<void(const std::string&)> log_;
    TicketReportHooks hooks_;
};

// The request's datasets as the report engine takes them, under their own names only: the
// designer offers just what the template's print fills.
std::shared_ptr<report::ReportData> ReportDataOf(const ReportRequest& request);

}  // namespace od
