/*
 * Builds the datasets a ticket template is fed for one order and renders that template to a PDF.
 * RunRenderCommand parses the arguments, adds the trailing comma to the group ids and resolves the
 * template. It then opens the POS database and gets datasets from OrderReportData, chosen by the
 * template's file name. After that it makes a Gui application if none exists, loads the template
 * through a TemplateCache, prepares it and writes the PDF. Order and kitchen tickets read the
 * three procedures below, and the cancellation ticket is assembled by CancelReportData. Report
 * errors leave as std::runtime_error.
 */
#include "tools/RenderCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <stdexcept>

#include "app/dmdPrj.h"
#include "desk/ResultSetDataset.h"
#include "desk/TicketPrinting.h"
#include "integration/OrderPersistence.h"
#include "integration/OrderTexts.h"
#include "os/Clock.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"
#include "report/TemplateCache.h"
#include "settings/DateTime.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"
#include "tools/DeskCommands.h"

namespace od {
namespace {

namespace fs = std::filesystem;

// The index matters: 0 is the order row, 1 its lines, 2 their options. OrderReportData pairs
// dataset names with procedures by the same index.
const char* const kProcedures[] = {"PR_SIPARIS_PLATFORM_MAIN;1", "PR_SIPARIS_PLATFORM_DETAY;1",
                                   "PR_SIPARIS_PLATFORM_OPTION;1"};

// Names compare ignoring case, so a procedure declaring "@id" matches "@ID". When found is given
// it receives the matching entry.
bool HasParam(TStoredProc& sp, const std::string& name, const ProcParameter** found = nullptr) {
    for (const auto& p : sp.Parameters()) {
        if (EqualsIgnoreCase(p.name, name)) {
            if (found) *found = &p;
            return true;
        }
    }
    return false;
}

ResultSet OpenReportProcedure(TConnection& conn, const char* name, const std::string& orderId,
                              const std::string& groupIds) {
    // Refresh reads the declared parameters first so HasParam can see them. @ID is converted from
    // text to the parameter's own type. @GRUPIDS is set only when groupIds is non-empty and the
    // procedure declares it.
    TStoredProc sp(conn, name);
    sp.Refresh();
    const ProcParameter* id = nullptr;
    if (HasParam(sp, "@ID", &id)) sp.SetParam("@ID", ParameterValueFromText(*id, orderId));
    if (!groupIds.empty() && HasParam(sp, "@GRUPIDS")) sp.SetParam("@GRUPIDS", DbValue::Text(groupIds));
    return sp.Open();
}

// The order's cancellation ticket as the desk would print it now for all its lines: the row's
// cancel text and change time when it is cancelled already.
report::ReportData CancelReportData(TConnection& conn, const std::string& orderId,
                                    const std::string& groupIds) {
    // The order row is opened without group ids, and a missing row throws before anything else is
    // read.
    const ResultSet main = OpenReportProcedure(conn, kProcedures[0], orderId, {});
    if (main.Empty()) throw std::runtime_error("order row " + orderId + " not found");
    // A column the procedure does not return reads as "", so a result without CANCELREASON still
    // builds a ticket.
    const auto text = [&](const char* column) {
        return main.ColumnIndex(column) < 0 ? std::string() : main.Value(0, column).AsString();
    };
    OrderJournal::CancelTicket t;
    t.siparisId = static_cast<int>(main.Value(0, "ID").AsInt());
    t.platformType = static_cast<int>(main.Value(0, "PLATFORMTYPE").AsInt());
    t.orderId = text("ORDERID");
    t.customer = text("CUSTOMERNAME");
    t.reason = text("CANCELREASON");
    SystemClock clock;
    // The time is CHANGEDATE when that column exists and is not null, otherwise the local time
    // now.
    t.at = main.ColumnIndex("CHANGEDATE") >= 0 && !main.Value(0, "CHANGEDATE").IsNull()
               ? main.Value(0, "CHANGEDATE").AsDateTime()
               : LocalNow(clock);
    t.lines = ReadTicketLines(conn, t.siparisId);
    report::ReportData data;
    // Each named row set from CancelTicketDatasets becomes a dataset under the same name, its rows
    // moved in.
    for (auto& [name, rows] : CancelTicketDatasets(conn, t, groupIds))
        data.AddDataset(QString::fromStdString(name), std::make_shared<ResultSetDataset>(std::move(rows)));
    return data;
}

int Usage(std::ostream& err) {
    err << "usage: deskctl render DIR TEMPLATE ORDERID OUT.pdf [--group-ids IDS]\n";
    return 2;
}

}  // namespace

// Null when an application already exists, so the caller owns only one it made. QT_QPA_PLATFORM
// defaults to offscreen so no display is needed, but a value already set is kept. argc and argv
// are static because Qt requires them to stay valid for the application's lifetime.
std::unique_ptr<QGuiApplication> EnsureGuiApplication() {
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "deskctl";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Only the file name counts, compared ignoring case; any name but the two constants is an order
// ticket.
TicketKind TicketKindOf(const fs::path& templateFile) {
    const std::string name = templateFile.filename().string();
    if (EqualsIgnoreCase(name, kKitchenTicketTemplate)) return TicketKind::Kitchen;
    if (EqualsIgnoreCase(name, kCancelTicketTemplate)) return TicketKind::Cancel;
    return TicketKind::Order;
}

report::ReportData OrderReportData(TConnection& conn, const std::string& orderId, TicketKind kind,
                                   const std::string& groupIds) {
    if (kind == TicketKind::Cancel) return CancelReportData(conn, orderId, groupIds);
    const bool kitchen = kind == TicketKind::Kitchen;
    const QString names[] = {kitchen ? QStringLiteral("Data_0") : QStringLiteral("MainData"),
                             kitchen ? QStringLiteral("Data_1") : QStringLiteral("DetailData"),
                             kitchen ? QStringLiteral("Data_2") : QStringLiteral("OptionData")};
    ResultSet rows[3];
    for (int i = 0; i < 3; ++i) {
        // Group ids go only to the kitchen procedures. The row check runs right after procedure 0,
        // before the others are opened.
        rows[i] = OpenReportProcedure(conn, kProcedures[i], orderId, kitchen ? groupIds : std::string());
        if (i == 0 && rows[i].Empty()) throw std::runtime_error("order row " + orderId + " not found");
    }
    // As the desk prints it: the order's texts in staff words, the order ticket's sums.
    ShowOrderTexts(rows[0]);
    // Sums are added to the order ticket only; the staff texts apply to both kinds.
    if (!kitchen) AddOrderSums(rows[0], rows[1]);
    report::ReportData data;
    for (int i = 0; i < 3; ++i)
        data.AddDataset(names[i], std::make_shared<ResultSetDataset>(std::move(rows[i])));
    // Options belong to the line they were ordered with.
    data.LinkDetail({names[2], QStringLiteral("DETAYID"), names[1], QStringLiteral("ID")});
    return data;
}

// A name with a folder part, or one that exists from the working directory, is a path and must be
// a regular file, so a directory throws. Otherwise the lookup tries Print/name exactly, then scans
// Print ignoring case: "ticket.rpt" finds Print/TICKET.RPT. The error names Print/name.
fs::path ResolveTemplate(const fs::path& dir, const std::string& name) {
    const fs::path given(name);
    if (given.has_parent_path() || fs::exists(given)) {
        if (!fs::is_regular_file(given)) throw std::runtime_error("template not found: " + name);
        return given;
    }
    const fs::path print = dir / "Print";
    if (fs::is_regular_file(print / given)) return print / given;
    if (fs::is_directory(print)) {
        for (const auto& entry : fs::directory_iterator(print))
            if (entry.is_regular_file() && EqualsIgnoreCase(entry.path().filename().string(), name))
                return entry.path();
    }
    throw std::runtime_error("template not found: " + (print / given).string());
}

int RunRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> a;
    std::string groupIds;
    // --group-ids takes the next argument, and a missing value is a usage error. The rest must be
    // "render", DIR, TEMPLATE, ORDERID, OUT.pdf.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--group-ids") {
            if (i + 1 >= args.size()) return Usage(err);
            groupIds = args[++i];
        } else {
            a.push_back(args[i]);
        }
    }
    if (a.size() != 5) return Usage(err);
    const fs::path dir(a[1]);
    if (!fs::is_directory(dir)) throw std::runtime_error("program folder not found: " + a[1]);
    // The desk passes group ids with a comma after each ("3,7,").
    if (!groupIds.empty() && groupIds.back() != ',') groupIds += ',';

    // The template is resolved before the database is opened, so a wrong name fails without
    // connecting.
    const fs::path templateFile = ResolveTemplate(dir, a[2]);
    SettingsStore settings(fs::absolute(dir));
    TdmdPrj dm;
    dm.Connect(settings);
    const report::ReportData data = OrderReportData(dm.connDB, a[3], TicketKindOf(templateFile), groupIds);

    // Created before the cache loads the template, since fonts and painting need it. It is kept
    // until return.
    const auto app = EnsureGuiApplication();
    report::TemplateCache cache([&](const QString& line) { err << line.toStdString() << "\n"; });
    try {
        const auto tmpl = cache.Get(QString::fromStdString(templateFile.string()));
        const report::PreparedReport prepared = report::PrepareReport(*tmpl, data);
        if (!report::WritePdf(prepared, QString::fromStdString(a[4])))
            throw std::runtime_error("cannot write " + a[4]);
        const auto& first = prepared.pages.front();
        // Reports the count and the first page's size, e.g. "out.pdf: 2 pages, 80 x 297 mm".
        out << a[4] << ": " << prepared.pages.size() << (prepared.pages.size() == 1 ? " page" : " pages")
            << ", " << first.widthMm << " x " << first.heightMm << " mm\n";
    } catch (const report::ReportError& e) {
        // ReportError carries a QString message. Rethrowing it as std::runtime_error makes it
        // leave like every other failure here.
        throw std::runtime_error(e.message().toStdString());
    }
    return 0;
}

}  // namespace od
