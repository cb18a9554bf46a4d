#include "desk/TicketReport.h"

#include <QDir>
#include <QTemporaryDir>

#include "desk/ResultSetDataset.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"
#include "settings/TextCodec.h"

namespace od {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The template's printer by the name it was saved with, if this system has it.
std::string InstalledName(const std::vector<std::string>& installed, const QString& name) {
    if (name.isEmpty() || name.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0) return {};
    const std::string wanted = name.toStdString();
    for (const auto& p : installed)
        if (EqualsIgnoreCase(p, wanted)) return p;
    return {};
}

}  // namespace

std::shared_ptr<report::ReportData> ReportDataOf(const ReportRequest& request) {
    auto data = std::make_shared<report::ReportData>();
    for (const auto& [name, rows] : request.datasets)
        data->AddDataset(Q(name), std::make_shared<ResultSetDataset>(rows));
    for (const auto& l : request.links)
        data->LinkDetail({Q(l.detail), Q(l.detailField), Q(l.master), Q(l.masterField)});
    return data;
}

TicketReportComponent::TicketReportComponent(IPrinters& printers, report::TemplateCache& templates,
                                             std::function<void(const std::string&)> log, TicketReportHooks hooks)
    : printers_(printers), templates_(templates), log_(std::move(log)), hooks_(std::move(hooks)) {}

ReportOutcome TicketReportComponent::Run(const ReportRequest& request) {
    const QString file = Q(request.templateFile.string());
    std::shared_ptr<report::ReportData> data = ReportDataOf(request);

    if (request.mode == ReportMode::Design && hooks_.design) {
        hooks_.design(file, data);
        return {};
    }
    if (!request.templateExists) {
        ReportOutcome o;
        o.error = request.templateFile.filename().string() + kTemplateMissing;
        return o;
    }
    const auto tmpl = templates_.Get(file);  // a broken template raises its finished text
    const report::PreparedReport prepared = report::PrepareReport(*tmpl, *data);
    ReportOutcome o;
    o.pages = static_cast<int>(prepared.pages.size());

    const std::string title = request.title;
    const QString templatePrinter = tmpl->printer;
    const int templateCopies = tmpl->copies;
    auto printWithDialog = [this, title, templatePrinter, templateCopies,
                            preset = request.printer](const report::PreparedReport& pages) {
        std::string printer = preset;
        if (printer.empty()) printer = InstalledName(printers_.InstalledPrinters(), templatePrinter);
        if (printer.empty()) printer = printers_.DefaultPrinter();
        int copies = templateCopies;
        if (hooks_.printDialog && !hooks_.printDialog(printer, copies)) return true;  // cancelled: nothing failed
        const ReportOutcome out = PrintPrepared(pages, printer, templatePrinter, copies, title);
        if (!out.ok) log_("Yazdırılamadı: yazıcı " + out.printer + " : " + out.error);
        return out.ok;
    };

    if (request.mode == ReportMode::Design) {
        // Until the designer is part of the desk, the template is shown as it prints.
        log_(kNoDesigner + request.templateFile.string());
        if (hooks_.preview) hooks_.preview(prepared, title, printWithDialog);
        return o;
    }
    if (request.mode == ReportMode::Preview) {
        if (hooks_.preview) hooks_.preview(prepared, title, printWithDialog);
        return o;
    }
    std::string printer = request.printer;
    int copies = tmpl->copies;
    if (request.printDialog && hooks_.printDialog) {
        if (printer.empty()) printer = InstalledName(printers_.InstalledPrinters(), templatePrinter);
        if (printer.empty()) printer = printers_.DefaultPrinter();
        if (!hooks_.printDialog(printer, copies)) {
            o.pages = 0;
            o.error = "yazdırma iptal edildi";
            return o;
        }
    }
    ReportOutcome printed = PrintPrepared(prepared, printer, templatePrinter, copies, title);
    printed.pages = o.pages;
    return printed;
}

ReportOutcome TicketReportComponent::PrintPrepared(const report::PreparedReport& prepared, std::string printer,
                                                   const QString& templatePrinter, int copies,
                                                   const std::string& title) {
    ReportOutcome o;
    o.pages = static_cast<int>(prepared.pages.size());
    if (printer.empty()) printer = InstalledName(printers_.InstalledPrinters(), templatePrinter);
    if (printer.empty()) printer = printers_.DefaultPrinter();
    o.printer = printer;
    if (printer.empty()) {
        o.ok = false;
        o.error = "yazıcı yok: şablonun yazıcısı kurulu değil ve sistemde varsayılan yazıcı tanımlı değil";
        return o;
    }
    if (prepared.pages.empty()) {
        o.error = "yazdırılacak sayfa yok";
        return o;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orderdesk-print-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("ticket.pdf"));
    if (!dir.isValid() || !report::WritePdf(prepared, pdf)) {
        o.ok = false;
        o.error = "yazdırma dosyası yazılamadı (" + QDir::tempPath().toStdString() + ")";
        return o;
    }
    const PrintJobResult job = printers_.PrintFile(printer, pdf.toStdString(), title, copies);
    o.ok = job.ok;
    if (!job.ok) o.error = job.error;
    return o;
}

}  // namespace od
