/*
 * Builds the desk's tickets and runs them through the report component: the order ticket and its
 * designer, the kitchen tickets per printer group, and the cancellation or change tickets. Most
 * tickets follow the same path: find the template under the program folder, open stored procedures
 * into named datasets, set the head's mark columns on the first dataset, link option rows to their
 * lines, then hand the request to `report.Run` and turn the outcome into a `PrintedTicket`.
 * Printer names come from the settings and are matched against the installed list without regard
 * to case. A blocked printer gives way to the first working backup of its groups. Results are only
 * returned; nothing here writes the journal or the board's marks.
 */
#include "desk/TicketPrinting.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "desk/PrinterTrouble.h"
#include "integration/OrderTexts.h"
#include "settings/SettingKeys.h"
#include "settings/TextCodec.h"

namespace od {
namespace {

// The installed-printer check of the printer list: its own, case-insensitive match.
int IndexOfPrinter(const std::vector<std::string>& installed, const std::string& name) {
    // An empty name never matches, so an unset setting gives -1 even if some installed printer has
    // an empty name.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < installed.size(); ++i)
        if (EqualsIgnoreCase(installed[i], name)) return static_cast<int>(i);
    return -1;
}

// The printer at a 1-based position of the system's list; empty (the template's printer)
// for 0 or less and for a position the list no longer has.
std::string PrinterAt(IPrinters& printers, int index) {
    // Positions are 1-based, so 0 (what `IndexOfPrinter` + 1 gives for a missing name) leaves the
    // choice to the template.
    if (index <= 0) return {};
    // The list is read again on each call, so a position counted against an older list can name a
    // different printer or fall off the end.
    const auto installed = printers.InstalledPrinters();
    return index <= static_cast<int>(installed.size()) ? installed[static_cast<std::size_t>(index - 1)]
                                                       : std::string();
}

// Options are printed under the line they were ordered with: a dataset with DETAYID is the
// detail of the one before it when that one has the lines' ID.
void LinkOptionsToLines(ReportRequest& r) {
    // Only adjacent pairs are looked at: with MAIN, DETAY, OPTION in that order, the option
    // dataset is linked to the detail one before it.
    for (std::size_t i = 1; i < r.datasets.size(); ++i) {
        const auto& [name, rows] = r.datasets[i];
        const auto& [master, masterRows] = r.datasets[i - 1];
        if (rows.ColumnIndex("DETAYID") >= 0 && masterRows.ColumnIndex("ID") >= 0)
            r.links.push_back({name, "DETAYID", master, "ID"});
    }
}

// Turns the report's outcome into a ticket; the printer the report used wins over the one asked
// for.
PrintedTicket Outcome(const ReportOutcome& o, const std::string& printer, const std::string& grupIds) {
    PrintedTicket t;
    t.jobId = o.jobId;
    t.printer = o.printer.empty() ? printer : o.printer;
    t.grupIds = grupIds;
    // A run that succeeded but produced no pages does not count as printed, and it gets an error
    // text of its own so the failure has a reason.
    t.printed = o.ok && o.pages > 0;
    t.pages = o.pages;
    t.error = o.error;
    if (o.ok && o.pages == 0 && t.error.empty()) t.error = "yazdırılacak sayfa yok";
    // Queue starts as the printer name; backup paths overwrite it with the queue actually used.
    t.queue = t.printer;
    return t;
}

// Keeps the rows whose `column` is one of ids.
void KeepRows(ResultSet& rows, const char* column, const std::vector<std::string>& ids) {
    // A dataset without the column is left whole rather than emptied.
    const int at = rows.ColumnIndex(column);
    if (at < 0) return;
    // Null values are dropped too: with ids {"5","9"}, rows whose column is 5, NULL and 9 keep
    // only 5 and 9.
    std::erase_if(rows.rows, [&](const std::vector<DbValue>& row) {
        const DbValue& v = row[static_cast<std::size_t>(at)];
        return v.IsNull() || std::find(ids.begin(), ids.end(), v.AsString()) == ids.end();
    });
}

// The kitchen ticket's three datasets narrowed to the lines of no group; a real POS's report
// procedures know nothing of such a filter, so the desk narrows what they give.
PrintedTicket PrintUnmatched(PrintServices& s, const std::string& SiparisID, const std::string& printer,
                             const std::vector<UnmatchedLine>& lines, const std::string& reprint) {
    // Carries the names even when nothing prints, so the board can list the products either way.
    PrintedTicket ticket;
    ticket.unmatched = true;
    ticket.printer = printer;
    for (const auto& l : lines) ticket.unmatchedNames.push_back(l.name);
    const std::vector<std::string> installed = s.printers.InstalledPrinters();
    const int index = IndexOfPrinter(installed, printer);
    // An empty printer means every fallback in `UnmatchedPrinter` was empty; the cause names those
    // settings for the log.
    if (printer.empty()) {
        ticket.error = "eşleşmemiş ürünler için yazıcı tanımlı değil";
        ticket.cause = std::string(keys::kEslesmeyenPrinter.key) + ", " +
                       std::string(keys::kAdisyonPrinter.key) + " ve " + std::string(sections::kPrinters) +
                       " boş";
        return ticket;
    }
    // A name that is not installed gets a default status and, unless that counts as blocked, goes
    // to the report under the name as written.
    const PrinterStatus status =
        index < 0 ? PrinterStatus{} : s.printers.QueryPrinter(installed[static_cast<std::size_t>(index)]);
    if (PrinterBlocked(status)) {
        ticket.error = PrinterTroubleText(printer, status);
        ticket.cause = PrinterStatusForLog(status);
        return ticket;
    }
    ReportRequest r;
    r.templateFile = TemplatePath(s.settings.ProgramFolder(), kKitchenTicketTemplate);
    std::error_code ec;
    r.templateExists = std::filesystem::is_regular_file(r.templateFile, ec);
    if (!r.templateExists) s.message(std::string(kKitchenTicketTemplate) + kTemplateMissing);
    std::vector<std::string> ids;
    for (const auto& l : lines) ids.push_back(l.id);
    // The second of each pair is the column narrowed to the unmatched line ids; the head has none,
    // and options are narrowed by their line's id.
    const std::pair<const char*, const char*> sources[] = {{"PR_SIPARIS_PLATFORM_MAIN;1", nullptr},
                                                           {"PR_SIPARIS_PLATFORM_DETAY;1", "ID"},
                                                           {"PR_SIPARIS_PLATFORM_OPTION", "DETAYID"}};
    // Datasets are named Data_0, Data_1 and Data_2 in the order of `sources`.
    int n = 0;
    for (const auto& [procedure, lineColumn] : sources) {
        TStoredProc sp(s.connection, procedure);
        try {
            sp.Refresh();
            sp.SetParam("@ID", DbValue::Text(SiparisID));
            // The procedures are asked not to mark the order as printed where they take that
            // parameter.
            if (sp.HasParam("@ISPRINT")) sp.SetParam("@ISPRINT", DbValue::Bool(false));
            ResultSet rows = sp.Open();
            if (lineColumn) KeepRows(rows, lineColumn, ids);
            r.datasets.emplace_back("Data_" + std::to_string(n++), std::move(rows));
        } catch (const std::exception& e) {
            const std::string text = sp.ProcedureName() + kProcedureFailed + e.what();
            s.message(text);
            ticket.error = text;
            // `reported` says the user has already been shown the procedure's failure.
            ticket.reported = true;
            return ticket;
        }
    }
    // The head row takes the unmatched heading in place of a group name, and the backup and copy
    // marks are blanked so the template shows none of them.
    ResultSet& head = r.datasets.front().second;
    head.SetColumn("GRUPADI", DbValue::Text(kUnmatchedHeading));
    head.SetColumn(kBackupField, DbValue::Text(""));
    head.SetColumn(kCopyField, DbValue::Text(""));
    head.SetColumn(kReprintField, DbValue::Text(reprint));
    LinkOptionsToLines(r);
    // An installed printer goes under its installed spelling; one not installed goes under the
    // configured name.
    r.printer = index < 0 ? printer : installed[static_cast<std::size_t>(index)];
    r.title = s.title;
    PrintedTicket out = Outcome(s.report.Run(r), r.printer, {});
    out.unmatched = true;
    out.unmatchedNames = std::move(ticket.unmatchedNames);
    // The ticket keeps the configured name even when the report reports another, so a reprint can
    // match it.
    out.printer = printer;
    return out;
}

}  // namespace

// Lines whose group is null or only spaces belong to no printer group; each is returned with its
// id and, when the procedure gives one, its name.
std::vector<UnmatchedLine> UnmatchedLines(TConnection& connection, const std::string& SiparisID) {
    TStoredProc sp(connection, "SP_SIPARIS_PLATFORM_DETAY_LIST;1");
    sp.Refresh();
    sp.SetParam("@BELGEID", DbValue::Text(SiparisID));
    const ResultSet rows = sp.Open();
    std::vector<UnmatchedLine> out;
    // Without the group or id column no line can be judged, so nothing counts as unmatched.
    if (rows.ColumnIndex("GRUPID") < 0 || rows.ColumnIndex("ID") < 0) return out;
    const bool named = rows.ColumnIndex("NAME") >= 0;
    for (std::size_t i = 0; i < rows.RowCount(); ++i) {
        const DbValue& group = rows.Value(i, "GRUPID");
        if (!group.IsNull() && group.AsString().find_first_not_of(' ') != std::string::npos) continue;
        out.push_back(
            {rows.Value(i, "ID").AsString(), named ? rows.Value(i, "NAME").AsString() : std::string()});
    }
    return out;
}

// The unmatched lines go to their own printer setting, else the receipt printer, else the first
// kitchen printer; the no-ticket value of the receipt setting counts as unset.
std::string UnmatchedPrinter(const SettingsStore& settings, const std::string& firstKitchenPrinter) {
    std::string printer = settings.Read(keys::kEslesmeyenPrinter);
    if (printer.empty()) printer = settings.Read(keys::kAdisyonPrinter);
    if (printer == keys::kNoTicketPrinter) printer.clear();
    return printer.empty() ? firstKitchenPrinter : printer;
}

// Looks in the Print folder for an exact name, then for a name differing only in case, and
// otherwise returns the exact path even though it does not exist, so callers can show it as
// missing.
std::filesystem::path TemplatePath(const std::filesystem::path& programFolder, const std::string& name) {
    const std::filesystem::path folder = programFolder / "Print";
    const std::filesystem::path exact = folder / name;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; the iteration
    // then has nothing to yield.
    if (std::filesystem::exists(exact, ec)) return exact;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec))
        if (EqualsIgnoreCase(item.path().filename().string(), name)) return item.path();
    return exact;
}

// Returns the receipt printer's 1-based position, 0 when it is unset or not installed: with
// installed {A, B} and setting "b" the result is 2, which `PrinterAt` turns back into B.
int ReceiptPrinterIndex(IPrinters& printers, const SettingsStore& settings) {
    const std::string name = settings.Read(keys::kAdisyonPrinter.section, keys::kAdisyonPrinter.key);
    return IndexOfPrinter(printers.InstalledPrinters(), name) + 1;
}

// Fills `job`'s datasets for one order and group set and runs the report; returns false only when
// a Print run fails. Preview and design runs return true whatever their outcome.
bool RunPrintJob(PrintServices& s, TPrintItem& job, const std::string& ID, int GrupID,
                 const std::string& GrupIDs, PrintedTicket* ticket, const std::string& backupOf,
                 const TicketMarks& marks) {
    ReportRequest r;
    r.templateFile = TemplatePath(s.settings.ProgramFolder(), job.DosyaAdi());
    std::error_code ec;
    r.templateExists = std::filesystem::is_regular_file(r.templateFile, ec);
    // A missing template is only shown here; the request still goes to the report with
    // `templateExists` false.
    if (!r.templateExists) s.message(job.DosyaAdi() + kTemplateMissing);

    for (const TReportDataSource& ds : job.FrxDataSets()) {
        TStoredProc& sp = *ds.procedure;
        try {
            sp.Refresh();
            // Each parameter is set only when the procedure has it and the caller gave a value, so
            // one job can serve procedures with different parameter lists.
            if (sp.HasParam("@ID") && !ID.empty()) sp.SetParam("@ID", DbValue::Text(ID));
            if (!GrupIDs.empty() && sp.HasParam("@GRUPIDS")) sp.SetParam("@GRUPIDS", DbValue::Text(GrupIDs));
            if (GrupID > 0 && sp.HasParam("@GRUPID")) sp.SetParam("@GRUPID", DbValue::Int(GrupID));
            r.datasets.emplace_back(ds.name, sp.Open());
        } catch (const std::exception& e) {
            // A failing procedure ends the job before the report runs. It returns true, so the
            // failure reaches the caller through the ticket's error and `reported` flag, not
            // through the return value.
            const std::string text = sp.ProcedureName() + kProcedureFailed + e.what();
            s.message(text);
            if (ticket) {
                ticket->grupIds = GrupIDs;
                ticket->error = text;
                ticket->reported = true;
            }
            return true;
        }
    }
    if (!r.datasets.empty()) {
        ShowOrderTexts(r.datasets.front().second);
        // The backup column is set before the marks, so a mark with the same column name replaces
        // it; the groups without a printer pass their heading that way.
        r.datasets.front().second.SetColumn(
            kBackupField, DbValue::Text(backupOf.empty() ? std::string() : BackupHeading(backupOf)));
        for (const auto& [name, text] : marks) r.datasets.front().second.SetColumn(name, DbValue::Text(text));
    }
    LinkOptionsToLines(r);
    // Design and printer-choice jobs let the report show its print dialog; automatic kitchen jobs
    // are built with neither.
    r.printDialog = job.IsDesign() || job.IsPrinter();
    r.printer = PrinterAt(s.printers, job.PrinterIndex());
    r.mode = job.IsDesign() ? ReportMode::Design : job.IsPreview() ? ReportMode::Preview : ReportMode::Print;
    r.title = s.title;
    const ReportOutcome o = s.report.Run(r);
    if (ticket) *ticket = Outcome(o, r.printer, GrupIDs);
    return r.mode != ReportMode::Print || o.ok;
}

std::string BackupHeading(const std::string& mainPrinter) {
    return "YEDEK YAZICI – asıl: " + mainPrinter;
}

OrderJournal::KitchenTicket KitchenRecord(const PrintedTicket& t, bool printed) {
    return {t.backupOf.empty() ? t.printer : t.backupOf, t.copy, printed, t.grupIds};
}

std::string UnsetGroupBackupHeading(const std::string& groupName) {
    return "YEDEK YAZICI – " + groupName + " grubuna yazıcı tanımlı değil";
}

// One ticket per due printer entry, copies first, then groups without a printer, then the
// unmatched lines. A reprint (`run.earlier`) skips what printed last time unless everything did.
std::vector<PrintedTicket> PrintKitchenGroups(PrintServices& s, const std::string& SiparisID,
                                              const KitchenPrintRun& run) {
    std::vector<PrintedTicket> tickets;
    TStoredProc spGrup(s.connection, "SP_SIPARIS_PLATFORM_DETAY_GRUP_LIST;1");
    spGrup.Refresh();
    spGrup.SetParam("@BELGEID", DbValue::Text(SiparisID));
    const ResultSet groups = spGrup.Open();

    // A name that is set is meant to print, installed or not: a missing one must not drop its lines.
    TPrinterGrupList main, copies;
    // Groups with no main printer: they still print, through a backup or as a failed ticket, so
    // their lines are not dropped.
    std::vector<std::pair<std::string, std::string>> unset;  // groups without a printer: id, name
    bool anySet = false;
    const std::vector<std::string> installed = s.printers.InstalledPrinters();
    for (std::size_t row = 0; row < groups.RowCount(); ++row) {
        const std::string grupId = groups.Value(row, "GRUPID").AsString();
        const std::string printer = s.settings.Read(sections::kPrinters, grupId);
        if (!printer.empty()) main.AddPrinterGrup(printer, grupId);
        const std::string copy = s.settings.Read(sections::kCopyPrinters, grupId);
        if (!copy.empty()) copies.AddPrinterGrup(copy, grupId);
        if (printer.empty()) {
            const int name = groups.ColumnIndex("GRUPADI");
            unset.emplace_back(grupId, name < 0 ? std::string() : groups.Value(row, "GRUPADI").AsString());
        }
        // A copy or backup setting alone is enough to count the order as set up for printing.
        anySet =
            anySet || !printer.empty() || !copy.empty() || !s.settings.Read(kBackupPrinters, grupId).empty();
    }
    // Printing set up for none of its groups: the caller fails the order as a whole.
    if (!anySet) unset.clear();

    TStoredProc spDetay(s.connection, "PR_SIPARIS_PLATFORM_DETAY;1");
    spDetay.Refresh();
    spDetay.SetParam("@ID", DbValue::Text(SiparisID));
    if (spDetay.HasParam("@ISPRINT")) spDetay.SetParam("@ISPRINT", DbValue::Bool(false));
    // Without `@GRUPIDS` the detail procedure cannot be narrowed, so every due ticket is kept
    // whenever the order has any line.
    const bool narrows = spDetay.HasParam("@GRUPIDS");

    // The first installed, working backup printer of the groups; empty when there is none.
    const auto backupOf = [&](const std::string& grupIds) {
        // Group ids come comma-terminated, as in "3,7,"; each id is read up to its comma, 3 then
        // 7, and the first installed, unblocked backup wins.
        std::size_t from = 0;
        for (std::size_t comma = grupIds.find(','); comma != std::string::npos;
             from = comma + 1, comma = grupIds.find(',', from)) {
            const std::string name = s.settings.Read(kBackupPrinters, grupIds.substr(from, comma - from));
            const int index = IndexOfPrinter(installed, name);
            if (index < 0) continue;
            const std::string queue = installed[static_cast<std::size_t>(index)];
            if (!PrinterBlocked(s.printers.QueryPrinter(queue))) return queue;
        }
        return std::string();
    };

    // The tickets with lines, copies first, then the groups without a printer (printer empty);
    // a reprint leaves out those the last print got out, unless that is every one of them.
    struct Due {
        std::string printer, grupIds;
        bool copy = false;
        std::string groupName;   // a group without a printer
        bool unmatched = false;  // the lines of no group
    };
    std::vector<Due> due;
    // A ticket is due only when its group set has lines, so a printer entry whose groups have no
    // lines on this order prints nothing.
    const auto addDue = [&](Due d) {
        if (narrows) spDetay.SetParam("@GRUPIDS", DbValue::Text(d.grupIds));
        if (!spDetay.Open().Empty()) due.push_back(std::move(d));
    };
    for (const auto& [list, copy] : {std::pair{&copies, true}, std::pair{&main, false}})
        for (const auto& entry : list->Items()) addDue({entry->PrinterAdi(), entry->GrupIDs(), copy, {}});
    // The trailing comma keeps the format `backupOf` and the procedures expect; a nameless group
    // is shown by its id.
    for (const auto& [grupId, name] : unset) addDue({{}, grupId + ",", false, name.empty() ? grupId : name});
    const std::vector<UnmatchedLine> unmatched = UnmatchedLines(s.connection, SiparisID);
    if (!unmatched.empty()) {
        const std::string firstKitchen =
            main.Items().empty() ? std::string() : main.Items().front()->PrinterAdi();
        // The unmatched ticket has no group ids; it is matched against earlier prints by its
        // printer alone.
        due.push_back({UnmatchedPrinter(s.settings, firstKitchen), {}, false, {}, true});
    }
    // Earlier tickets are recorded under the configured printer (see `KitchenRecord`), so a backup
    // print still matches its due entry here.
    const auto printedBefore = [&](const Due& d) {
        return std::any_of(run.earlier.begin(), run.earlier.end(), [&](const OrderJournal::KitchenTicket& t) {
            return t.printed && t.copy == d.copy && t.printer == d.printer && t.grupIds == d.grupIds;
        });
    };
    // With three due tickets of which one failed last time, only that one prints again; when all
    // three printed, all three print again.
    if (!std::all_of(due.begin(), due.end(), printedBefore)) std::erase_if(due, printedBefore);

    for (const Due& d : due) {
        if (d.unmatched) {
            tickets.push_back(PrintUnmatched(s, SiparisID, d.printer, unmatched, run.reprint));
            continue;
        }
        if (d.printer.empty()) {
            // No printer for the group: its backup, or a ticket failed in staff words.
            const std::string trouble = d.groupName + " grubu için yazıcı tanımlı değil";
            const std::string backup = backupOf(d.grupIds);
            PrintedTicket ticket;
            const std::string setting =
                std::string(sections::kPrinters) + "/" + d.grupIds.substr(0, d.grupIds.size() - 1) + " boş";
            if (backup.empty()) {
                ticket.error = trouble;
                ticket.cause = setting;
            } else {
                TPrintItem job(s.connection, kKitchenTicketTemplate, kKitchenTicketProcedures, false, false,
                               false);
                job.SetPrinterIndex(IndexOfPrinter(installed, backup) + 1);
                // No backup-of name is passed; the unset-group heading comes in through the marks
                // instead.
                RunPrintJob(s, job, SiparisID, 0, d.grupIds, &ticket, {},
                            {{kCopyField, ""},
                             {kReprintField, run.reprint},
                             {kBackupField, UnsetGroupBackupHeading(d.groupName)}});
                ticket.queue = backup;
                ticket.cause = trouble + " (" + setting + ")";
            }
            // Cleared so the record is keyed by the empty printer the due entry had, and a reprint
            // finds it.
            ticket.printer.clear();
            ticket.grupIds = d.grupIds;
            tickets.push_back(std::move(ticket));
            continue;
        }
        const bool copy = d.copy;
        const std::string& name = d.printer;
        const int index = IndexOfPrinter(installed, name);
        // Not installed: `queue` stays empty, `IndexOfPrinter` gives -1, and the job goes out with
        // index 0, so the template decides the printer.
        std::string queue = index < 0 ? std::string() : installed[static_cast<std::size_t>(index)];
        const PrinterStatus status = index < 0 ? PrinterStatus{} : s.printers.QueryPrinter(queue);
        std::string standsFor, trouble, cause;
        if (PrinterBlocked(status)) {
            trouble = PrinterTroubleText(name, status);
            cause = PrinterStatusForLog(status);
            const std::string backup = backupOf(d.grupIds);
            if (backup.empty()) {
                // A blocked printer with no working backup is a failed ticket under the configured
                // name; nothing is sent.
                PrintedTicket failed;
                failed.printer = name;
                failed.grupIds = d.grupIds;
                failed.copy = copy;
                failed.error = trouble;
                failed.cause = cause;
                tickets.push_back(std::move(failed));
                continue;
            }
            queue = backup;
            standsFor = name;
        }
        TPrintItem job(s.connection, kKitchenTicketTemplate, kKitchenTicketProcedures, false, false, false);
        job.SetPrinterIndex(IndexOfPrinter(installed, queue) + 1);
        PrintedTicket ticket;
        RunPrintJob(s, job, SiparisID, 0, d.grupIds, &ticket, standsFor,
                    {{kCopyField, copy ? kCopyMark : ""}, {kReprintField, run.reprint}});
        // On a backup the ticket carries the backup's queue and, in `backupOf`, the printer it
        // stands for; `KitchenRecord` records the latter.
        ticket.printer = standsFor.empty() ? name : queue;
        ticket.grupIds = d.grupIds;
        ticket.copy = copy;
        ticket.backupOf = standsFor;
        if (!standsFor.empty()) ticket.cause = trouble + " (" + cause + ")";
        tickets.push_back(std::move(ticket));
    }
    return tickets;
}

namespace {

// The first row's value, or empty for no rows or no such column.
std::string Text(const ResultSet& rows, const char* column) {
    return rows.Empty() || rows.ColumnIndex(column) < 0 ? std::string() : rows.Value(0, column).AsString();
}

// The order row for the ticket's head; the note stands in for a row that is gone, with the
// columns the default template shows.
ResultSet CancelTicketMain(TConnection& connection, const OrderJournal::CancelTicket& t,
                           const std::string& grupIds) {
    TStoredProc sp(connection, "PR_SIPARIS_PLATFORM_MAIN;1");
    sp.Refresh();
    sp.SetParam("@ID", DbValue::Int(t.siparisId));
    if (!grupIds.empty() && sp.HasParam("@GRUPIDS")) sp.SetParam("@GRUPIDS", DbValue::Text(grupIds));
    ResultSet main = sp.Open();
    // The order row may be gone by the time a cancellation prints; a single row is built from the
    // note so the head still shows the order, its platform, customer and time.
    if (main.Empty()) {
        main.columns = {"ID",           "PLATFORMTYPE",   "PLATFORM",  "ORDERID",
                        "CUSTOMERNAME", "CONFIRMATIONID", "ORDERNOTE", "CREATEDATE"};
        main.rows.push_back({DbValue::Int(t.siparisId), DbValue::Int(t.platformType),
                             DbValue::Text(std::string(PlatformName(t.platformType))),
                             DbValue::Text(t.orderId), DbValue::Text(t.customer), DbValue::Text(""),
                             DbValue::Text(""), DbValue::Date(t.at)});
    }
    const bool changed = t.kind == OrderJournal::CancelTicket::Kind::Changed;
    std::string number = Text(main, "CONFIRMATIONID");
    // The number shown is the confirmation id if it is not blank, else the platform's order id
    // from the row, else the one from the note.
    if (number.find_first_not_of(' ') == std::string::npos) number = Text(main, "ORDERID");
    if (number.empty()) number = t.orderId;
    main.SetColumn("BASLIK", DbValue::Text(changed ? "DEĞİŞİKLİK" : "İPTAL"));
    main.SetColumn("SIPARISNO", DbValue::Text(number));
    main.SetColumn("IPTALNEDENI", DbValue::Text(t.reason));
    main.SetColumn("IPTALZAMANI", DbValue::Date(t.at));
    // The column is added empty so a template that shows the group name finds it on every ticket.
    if (main.ColumnIndex("GRUPADI") < 0) main.SetColumn("GRUPADI", DbValue::Text(""));
    if (Text(main, "CUSTOMERNAME").empty()) main.SetColumn("CUSTOMERNAME", DbValue::Text(t.customer));
    return main;
}

// The note's lines for the given groups; empty `grupIds` keeps every line, and a line without a
// group is kept only then.
ResultSet CancelTicketLines(const OrderJournal::CancelTicket& t, const std::string& grupIds) {
    ResultSet lines;
    lines.columns = {"SIRA", "NAME", "QUANTITY", "OPTIONS", "GRUPID"};
    // A leading comma makes each id matchable as ",id,": "3,7," becomes ",3,7," and a line of
    // group 7 matches ",7,", while group 17 does not.
    const std::string among = "," + grupIds;
    int index = 0;
    for (const auto& line : t.lines) {
        // Counted before the filter, so each row keeps its position in the whole note.
        ++index;
        if (!grupIds.empty() &&
            (line.grupId.empty() || among.find("," + line.grupId + ",") == std::string::npos))
            continue;
        lines.rows.push_back({DbValue::Int(index), DbValue::Text(line.name), DbValue::Float(line.quantity),
                              DbValue::Text(line.options), DbValue::Text(line.grupId)});
    }
    return lines;
}

}  // namespace

std::vector<std::pair<std::string, ResultSet>> CancelTicketDatasets(TConnection& connection,
                                                                    const OrderJournal::CancelTicket& ticket,
                                                                    const std::string& grupIds) {
    std::vector<std::pair<std::string, ResultSet>> datasets;
    datasets.emplace_back("MainData", CancelTicketMain(connection, ticket, grupIds));
    datasets.emplace_back("DetailData", CancelTicketLines(ticket, grupIds));
    return datasets;
}

// Prints a cancellation or change note as kitchen tickets: copies, then main printers, then groups
// without a printer. Each goes to its printer, else a working backup of its groups, else it
// becomes a failed ticket.
std::vector<PrintedTicket> PrintCancelTicket(PrintServices& s, const OrderJournal::CancelTicket& ticket) {
    // As the kitchen tickets went: a name that is set is meant to print, installed or not, and a
    // group without a printer is a ticket of its own.
    TPrinterGrupList main, copies;
    std::vector<std::string> unset;  // group ids, in the order of the lines
    const std::vector<std::string> installed = s.printers.InstalledPrinters();
    for (const auto& line : ticket.lines) {
        // Lines without a group are in no printer entry and in no unset list, so no ticket here
        // carries them.
        if (line.grupId.empty()) continue;
        const std::string printer = s.settings.Read(sections::kPrinters, line.grupId);
        if (!printer.empty())
            main.AddPrinterGrup(printer, line.grupId);
        else if (std::find(unset.begin(), unset.end(), line.grupId) == unset.end())
            unset.push_back(line.grupId);
        const std::string copy = s.settings.Read(sections::kCopyPrinters, line.grupId);
        if (!copy.empty()) copies.AddPrinterGrup(copy, line.grupId);
    }

    // The first installed, working backup printer of the groups; empty when there is none.
    const auto backupOf = [&](const std::string& grupIds) {
        std::size_t from = 0;
        for (std::size_t comma = grupIds.find(','); comma != std::string::npos;
             from = comma + 1, comma = grupIds.find(',', from)) {
            const int index = IndexOfPrinter(
                installed, s.settings.Read(kBackupPrinters, grupIds.substr(from, comma - from)));
            if (index < 0) continue;
            const std::string queue = installed[static_cast<std::size_t>(index)];
            if (!PrinterBlocked(s.printers.QueryPrinter(queue))) return queue;
        }
        return std::string();
    };

    std::vector<PrintedTicket> tickets;
    // printer: as configured, empty for a group without one.
    const auto print = [&](const std::string& printer, const std::string& grupIds, bool copy) {
        std::string queue, trouble, cause, heading;
        if (printer.empty()) {
            // The group's name is read from the head procedure narrowed to that group, which opens
            // it once more; without a name the id stands in.
            const std::string name = Text(CancelTicketMain(s.connection, ticket, grupIds), "GRUPADI");
            const std::string group = name.empty() ? grupIds.substr(0, grupIds.size() - 1) : name;
            trouble = group + " grubu için yazıcı tanımlı değil";
            cause = std::string(sections::kPrinters) + "/" + grupIds.substr(0, grupIds.size() - 1) + " boş";
            heading = UnsetGroupBackupHeading(group);
        } else {
            const int index = IndexOfPrinter(installed, printer);
            queue = index < 0 ? std::string() : installed[static_cast<std::size_t>(index)];
            const PrinterStatus status = index < 0 ? PrinterStatus{} : s.printers.QueryPrinter(queue);
            if (PrinterBlocked(status)) {
                trouble = PrinterTroubleText(printer, status);
                cause = PrinterStatusForLog(status);
                heading = BackupHeading(printer);
                // A blocked printer empties the queue so the backup search below runs.
                queue.clear();
            }
        }
        // Reached for a group without a printer, a blocked printer, and a configured printer that
        // is not installed; in that last case `trouble` is empty.
        if (queue.empty()) {
            queue = backupOf(grupIds);
            if (queue.empty()) {
                PrintedTicket failed;
                // The ticket keeps the configured name, or empty for a group without one, so the
                // failure is recorded the way the kitchen tickets are.
                failed.printer = printer;
                failed.grupIds = grupIds;
                failed.copy = copy;
                failed.error = trouble;
                failed.cause = cause;
                tickets.push_back(std::move(failed));
                return;
            }
        }
        ReportRequest r;
        r.templateFile = TemplatePath(s.settings.ProgramFolder(), kCancelTicketTemplate);
        std::error_code ec;
        r.templateExists = std::filesystem::is_regular_file(r.templateFile, ec);
        if (!r.templateExists) s.message(std::string(kCancelTicketTemplate) + kTemplateMissing);
        r.datasets = CancelTicketDatasets(s.connection, ticket, grupIds);
        // The heading prints only when there was trouble, so a backup taken because the printer is
        // not installed shows no heading.
        r.datasets.front().second.SetColumn(kBackupField, DbValue::Text(trouble.empty() ? "" : heading));
        r.printer = queue;
        r.title = s.title;
        PrintedTicket t = Outcome(s.report.Run(r), r.printer, grupIds);
        t.copy = copy;
        t.queue = queue;
        // With no trouble the ticket is recorded under the configured printer even when a backup
        // queue took it.
        if (trouble.empty()) {
            t.printer = printer;
        } else {
            // On the backup: under the backup's name, standing for the printer as configured.
            t.printer = printer.empty() ? std::string() : queue;
            t.backupOf = printer;
            t.cause = trouble + " (" + cause + ")";
        }
        tickets.push_back(std::move(t));
    };
    for (const auto& entry : copies.Items()) print(entry->PrinterAdi(), entry->GrupIDs(), true);
    for (const auto& entry : main.Items()) print(entry->PrinterAdi(), entry->GrupIDs(), false);
    for (const auto& grupId : unset) print({}, grupId + ",", false);
    return tickets;
}

// Opens the kitchen ticket in the designer with all of the order's groups, so the designer sees
// every line.
PrintedTicket DesignKitchenTicket(PrintServices& s, const std::string& SiparisID) {
    TStoredProc spGrup(s.connection, "SP_SIPARIS_PLATFORM_DETAY_GRUP_LIST;1");
    spGrup.Refresh();
    spGrup.SetParam("@BELGEID", DbValue::Text(SiparisID));
    const ResultSet groups = spGrup.Open();
    std::string grupIds;
    for (std::size_t row = 0; row < groups.RowCount(); ++row)
        grupIds += groups.Value(row, "GRUPID").AsString() + ",";
    TPrintItem job(s.connection, kKitchenTicketTemplate, kKitchenTicketProcedures, false, false, true);
    // The designer starts a missing template itself: nothing to tell.
    PrintServices quiet = s;
    const std::string missing = std::string(kKitchenTicketTemplate) + kTemplateMissing;
    quiet.message = [&s, missing](const std::string& text) {
        if (text != missing) s.message(text);
    };
    PrintedTicket ticket;
    // The marks' columns as a print has them, empty, for the designer to place.
    RunPrintJob(quiet, job, SiparisID, 0, grupIds, &ticket, {}, {{kCopyField, ""}, {kReprintField, ""}});
    return ticket;
}

PrintedTicket PrintOrderTicket(PrintServices& s, const std::string& SiparisID, int tag) {
    // Tag 2 is the kitchen designer; among the rest, 0 or less prints, 3 previews, and any other
    // value opens the order ticket's designer.
    if (tag == 2) return DesignKitchenTicket(s, SiparisID);
    ReportRequest r;
    r.templateFile = TemplatePath(s.settings.ProgramFolder(), kOrderTicketTemplate);
    std::error_code ec;
    r.templateExists = std::filesystem::is_regular_file(r.templateFile, ec);

    const std::pair<const char*, const char*> sources[] = {{"PR_SIPARIS_PLATFORM_MAIN;1", "MainData"},
                                                           {"PR_SIPARIS_PLATFORM_DETAY;1", "DetailData"},
                                                           {"PR_SIPARIS_PLATFORM_OPTION", "OptionData"}};
    // Unlike the kitchen jobs, a failing procedure here is not caught, so the exception leaves
    // this function.
    for (const auto& [procedure, name] : sources) {
        TStoredProc sp(s.connection, procedure);
        sp.Refresh();
        sp.SetParam("@ID", DbValue::Text(SiparisID));
        r.datasets.emplace_back(name, sp.Open());
    }
    ShowOrderTexts(r.datasets[0].second);
    // What is printed adds up: the lines, each discount, the total.
    AddOrderSums(r.datasets[0].second, r.datasets[1].second);
    LinkOptionsToLines(r);
    // The receipt printer setting, matched against the installed list; unset or not installed
    // leaves the template's printer.
    r.printer = PrinterAt(s.printers, ReceiptPrinterIndex(s.printers, s.settings));
    r.mode = tag <= 0 ? ReportMode::Print : tag == 3 ? ReportMode::Preview : ReportMode::Design;
    r.title = s.title;
    const ReportOutcome o = s.report.Run(r);
    PrintedTicket ticket = Outcome(o, r.printer, {});
    // A missing template is an error only for a real print; preview and design let the report
    // component deal with it.
    if (!r.templateExists && r.mode == ReportMode::Print)
        ticket.error = r.templateFile.filename().string() + kTemplateMissing;
    return ticket;
}

}  // namespace od
