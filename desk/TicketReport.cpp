/*
 * Runs one print request through the report engine. ReportDataOf turns the request's result sets
 * and links into engine datasets. Run then either hands them to the design hook, or loads and
 * prepares the template and shows the pages in the preview hook or prints them. Printing goes
 * through ChoosePrinter (the asked printer, else the template's installed printer, else the system
 * default) and PrintPrepared, which writes the pages to a PDF in a temporary folder and sends it
 * as one job. All hooks are optional: without a designer, design mode falls back to the preview,
 * and without a dialog hook no printer is asked for.
 */
#include "desk/TicketReport.h"

#include <QDir>
#include <QTemporaryDir>

#include "desk/ResultSetDataset.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"
#include "settings/TextCodec.h"

namespace od {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The template's printer by the name it was saved with, if this system has it.
std::string InstalledName(const std::vector<std::string>& installed, const QString& name) {
    // An empty name or "Default" in any letter case means the template names no printer, so
    // ChoosePrinter falls back to the system default.
    if (name.isEmpty() || name.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0) return {};
    const std::string wanted = name.toStdString();
    // Case is ignored in the match, but the installed spelling is returned so the print system
    // gets its own name.
    for (const auto& p : installed)
        if (EqualsIgnoreCase(p, wanted)) return p;
    return {};
}

}  // namespace

std::shared_ptr<report::ReportData> ReportDataOf(const ReportRequest& request) {
    auto data = std::make_shared<report::ReportData>();
    for (const auto& [name, rows] : request.datasets)
        data->AddDataset(Q(name), std::make_shared<ResultSetDataset>(rows));
    for (const auto& l : request.links) {
        data->LinkDetail({Q(l.detail), Q(l.detailField), Q(l.master), Q(l.masterField)});
    }
    return data;
}

TicketReportComponent::TicketReportComponent(IPrinters& printers, report::TemplateCache& templates,
                                             std::function<void(const std::string&)> log,
                                             TicketReportHooks hooks)
    : printers_(printers), templates_(templates), log_(std::move(log)), hooks_(std::move(hooks)) {}

ReportOutcome TicketReportComponent::Run(const ReportRequest& request) {
    const QString file = Q(request.templateFile.string());
    std::shared_ptr<report::ReportData> data = ReportDataOf(request);
    const std::string title = request.title;

    // Design returns at once with a default outcome (ok, no pages). Its print callback passes no
    // template printer and one copy, so the designer's pages go to the preset printer or the
    // system default.
    if (request.mode == ReportMode::Design && hooks_.design) {
        // The designer reads (and reports) the template itself; a missing one starts empty.
        hooks_.design(file, data,
                      [this, title, preset = request.printer](const report::PreparedReport& pages) {
                          return PrintChosen(pages, preset, {}, 1, title);
                      });
        return {};
    }
    // A missing template leaves ok true, so the caller does not count it as a failed print; error
    // carries the file name followed by kTemplateMissing.
    if (!request.templateExists) {
        ReportOutcome o;
        o.error = request.templateFile.filename().string() + kTemplateMissing;
        return o;
    }
    const auto tmpl = templates_.Get(file);  // a broken template raises its finished text
    const report::PreparedReport prepared = report::PrepareReport(*tmpl, *data);
    ReportOutcome o;
    o.pages = static_cast<int>(prepared.pages.size());
    // The template's printer and copies are captured by value, so the preview's print callback
    // does not need tmpl.
    const QString templatePrinter = tmpl->printer;
    const int copies = tmpl->copies;
    auto printChosen = [this, title, templatePrinter, copies,
                        preset = request.printer](const report::PreparedReport& pages) {
        return PrintChosen(pages, preset, templatePrinter, copies, title);
    };

    if (request.mode == ReportMode::Design || request.mode == ReportMode::Preview) {
        // Without a designer, design mode shows the template as it prints.
        if (request.mode == ReportMode::Design) log_(kNoDesigner + request.templateFile.string());
        // Preview and design without a designer return the prepared page count with ok true and no
        // job id, whether or not the user prints from the preview.
        if (hooks_.preview) hooks_.preview(prepared, title, printChosen);
        return o;
    }
    std::string printer = request.printer;
    int jobCopies = copies;
    // The dialog runs only when it is asked for and the hook exists. It starts from the resolved
    // printer and the template's copies; cancelling returns ok true with zero pages and a cancel
    // text.
    if (request.printDialog && hooks_.printDialog) {
        printer = ChoosePrinter(printer, templatePrinter);
        if (!hooks_.printDialog(printer, jobCopies)) {
            o.pages = 0;
            o.error = "yazdırma iptal edildi";
            return o;
        }
    }
    ReportOutcome printed = PrintPrepared(prepared, printer, templatePrinter, jobCopies, title);
    printed.pages = o.pages;
    return printed;
}

bool TicketReportComponent::PrintChosen(const report::PreparedReport& pages, const std::string& preset,
                                        const QString& templatePrinter, int copies,
                                        const std::string& title) {
    std::string printer = ChoosePrinter(preset, templatePrinter);
    // A cancelled dialog returns true, so the preview or designer treats it as nothing failed.
    if (hooks_.printDialog && !hooks_.printDialog(printer, copies)) return true;  // cancelled: nothing failed
    const ReportOutcome out = PrintPrepared(pages, printer, templatePrinter, copies, title);
    if (!out.ok) log_("Yazdırılamadı: yazıcı " + out.printer + " : " + out.error);
    return out.ok;
}

std::string TicketReportComponent::ChoosePrinter(const std::string& asked, const QString& templatePrinter) {
    if (!asked.empty()) return asked;
    std::string printer = InstalledName(printers_.InstalledPrinters(), templatePrinter);
    return printer.empty() ? printers_.DefaultPrinter() : printer;
}

ReportOutcome TicketReportComponent::PrintPrepared(const report::PreparedReport& prepared,
                                                   std::string printer, const QString& templatePrinter,
                                                   int copies, const std::string& title) {
    ReportOutcome o;
    o.pages = static_cast<int>(prepared.pages.size());
    // Resolved again because callers may pass an empty printer. For example, an empty asked
    // printer with a template printer of "Default" ends on DefaultPrinter().
    printer = ChoosePrinter(printer, templatePrinter);
    o.printer = printer;
    if (printer.empty()) {
        o.ok = false;
        o.error = "yazıcı yok: şablonun yazıcısı kurulu değil ve sistemde varsayılan yazıcı tanımlı değil";
        return o;
    }
    // Having no pages is not a failure: ok stays true and no job is sent.
    if (prepared.pages.empty()) {
        o.error = "yazdırılacak sayfa yok";
        return o;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orderdesk-print-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("ticket.pdf"));
    // A temporary folder that cannot be made, or a PDF of the upright pages that cannot be
    // written, fails the job, and the error names the temp path.
    if (!dir.isValid() || !report::WritePdf(report::UprightPages(prepared), pdf)) {
        o.ok = false;
        o.error = "yazdırma dosyası yazılamadı (" + QDir::tempPath().toStdString() + ")";
        return o;
    }
    const PrintJobResult job = printers_.PrintFile(printer, pdf.toStdString(), title, copies);
    o.ok = job.ok;
    // A job id is kept only for a job the print system accepted; otherwise it stays 0.
    o.jobId = job.ok ? job.jobId : 0;
    if (!job.ok) o.error = job.error;
    return o;
}

}  // namespace od
