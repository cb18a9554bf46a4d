#pragma once
// Ticket printing: the order ticket on the receipt printer and one kitchen ticket per
// printer that serves the order's printer groups (copy printers first), each a template
// of the "Print" folder fed by the POS's report procedures. The report engine itself sits
// behind IReportComponent, so this logic runs without Qt.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desk/PrintItem.h"
#include "integration/OrderJournal.h"
#include "os/Platform.h"
#include "settings/untGeneral.h"

namespace od {

inline constexpr const char* kOrderTicketTemplate = "ONLINESIPARIS.FR3";
inline constexpr const char* kKitchenTicketTemplate = "ONLINEGRUPSIPARIS.FR3";
inline constexpr const char* kCancelTicketTemplate = "ONLINEIPTAL.FR3";
inline constexpr const char* kKitchenTicketProcedures =
    "PR_SIPARIS_PLATFORM_MAIN,PR_SIPARIS_PLATFORM_DETAY,PR_SIPARIS_PLATFORM_OPTION";
inline constexpr const char* kTemplateMissing = " Dosya Print Klasöründe Bulunamadı.!";
inline constexpr const char* kProcedureFailed = " isimli Rutinde Hata : ";

enum class ReportMode { Print, Preview, Design };

// Rows of `detail` belong to the row of `master` whose masterField equals their detailField.
struct ReportDatasetLink {
    std::string detail, detailField, master, masterField;
};

// One run of the report component: everything it is given between its reset and its clear.
struct ReportRequest {
    std::filesystem::path templateFile;                       // where the template is (or would be)
    bool templateExists = false;                              // false: prepared without a template
    std::vector<std::pair<std::string, ResultSet>> datasets;  // report name → rows, in order
    std::vector<ReportDatasetLink> links;
    bool printDialog = false;
    std::string printer;  // empty: the template's own printer
    ReportMode mode = ReportMode::Print;
    std::string title;  // the print job's title
};

struct ReportOutcome {
    bool ok = true;  // false only for a print that did not reach the printer
    int pages = 0;
    std::string printer;  // where it went
    std::string error;
    int jobId = 0;  // the print system's job; 0 when none was made
};

// What the desk needs of a report engine.
class IReportComponent {
public:
    virtual ~IReportComponent() = default;
    // A template that cannot be read or prepared raises std::runtime_error with a finished text.
    virtual ReportOutcome Run(const ReportRequest& request) = 0;
};

struct PrintServices {
    const SettingsStore& settings;
    TConnection& connection;
    IPrinters& printers;
    IReportComponent& report;
    std::function<void(const std::string&)> message;  // what the user is told (box or log)
    std::string title;                                // job title, e.g. "Sipariş G24104"
};

// One ticket as it went (or did not go) to a printer.
struct PrintedTicket {
    std::string printer;  // as configured
    std::string grupIds;  // kitchen tickets: "3,7,"
    bool copy = false;
    bool printed = false;
    int pages = 0;
    std::string error;      // why it was not printed, in staff words
    bool reported = false;  // the user has been told already
    int jobId = 0;          // printed: the job the print system took, followed until it is done
    std::string queue;      // printed: the installed printer it went to
    std::string backupOf;   // printed on the group's backup printer instead of this one ("Mutfak")
    // A kitchen ticket of a group that has no printer set has printer empty: failed, or printed
    // on the group's backup (queue).
    std::string cause;  // the print system's own word on the trouble, for the log
    // The ticket of the order's lines that belong to no printer group; grupIds is empty.
    bool unmatched = false;
    std::vector<std::string> unmatchedNames;  // those lines' product names
};

// Section of the backup printers: one key per printer group id, as PRINTERS.
inline constexpr const char* kBackupPrinters = "BACKUPPRINTERS";
// Column of the kitchen ticket's first dataset: "YEDEK YAZICI – asıl: Mutfak" on a backup
// printer, empty otherwise.
inline constexpr const char* kBackupField = "YEDEKYAZICI";
std::string BackupHeading(const std::string& mainPrinter);
// The heading on the backup printer of a group that has no printer set.
std::string UnsetGroupBackupHeading(const std::string& groupName);

// The template's path: "Print" under the program folder, letter case as Windows ignores it.
std::filesystem::path TemplatePath(const std::filesystem::path& programFolder, const std::string& name);

// 1-based position of ADISYONPRINTER among the installed printers (case ignored); 0 when not installed.
int ReceiptPrinterIndex(IPrinters& printers, const SettingsStore& settings);

// Columns a job adds to its first dataset (name → text), e.g. a kitchen ticket's marks.
using TicketMarks = std::vector<std::pair<std::string, std::string>>;

// Runs one job. False only when its print failed; a procedure that cannot be opened is told
// and ends the job with nothing printed (true). ticket, when given, says what happened.
// backupOf: the printer this job stands in for (kBackupField).
bool RunPrintJob(PrintServices& s, TPrintItem& job, const std::string& ID, int GrupID,
                 const std::string& GrupIDs, PrintedTicket* ticket = nullptr,
                 const std::string& backupOf = {}, const TicketMarks& marks = {});

// A kitchen ticket's Data_0 always has KOPYA ("KOPYA" on a copy printer's ticket) and
// TEKRARBASKI ("TEKRAR BASKI" and the time, when the order's kitchen tickets print again),
// empty otherwise; a template that does not show them prints as before.
inline constexpr const char* kCopyField = "KOPYA";
inline constexpr const char* kReprintField = "TEKRARBASKI";
inline constexpr const char* kCopyMark = "KOPYA";
inline constexpr const char* kReprintMark = "TEKRAR BASKI";

// Lines of no printer group (their product matched to nothing, to a stock item the POS does
// not know, or to one without a group) print together on one ticket under this heading
// (Data_0's GRUPADI), so no dish of an accepted order is lost to the kitchen.
inline constexpr const char* kUnmatchedHeading = "EŞLEŞMEMİŞ ÜRÜN – mutfağa iletin";
struct UnmatchedLine {
    std::string id;  // the line's row id
    std::string name;
};
// The order's lines without a printer group, in order; none when the line list gives no GRUPID.
std::vector<UnmatchedLine> UnmatchedLines(TConnection& connection, const std::string& SiparisID);
// The printer of those lines as set: ESLESMEYENPRINTER, else ADISYONPRINTER, else the order's
// first kitchen printer; empty when none is set.
std::string UnmatchedPrinter(const SettingsStore& settings, const std::string& firstKitchenPrinter);

// Which kitchen tickets of an order print, and whether as a reprint.
struct KitchenPrintRun {
    std::string reprint;  // the reprint's mark with its time; empty: a first print
    // The order's tickets as the last print left them. Those it got out (copy or main, the
    // printer as configured whatever backup stood in for it, with the same groups) are not
    // printed again unless every ticket due now is one of them; empty: all print.
    std::vector<OrderJournal::KitchenTicket> earlier;
};

// The ticket's entry in the order's kitchen record (OrderJournal::NoteKitchenTickets): under
// the printer as configured, whichever backup printed it, so a reprint goes to that printer
// (or its backup) again.
OrderJournal::KitchenTicket KitchenRecord(const PrintedTicket& t, bool printed);

// Every kitchen ticket of one order: copies first, then the main printers, in the order
// their printers were first met, then one per group without a printer set, then the ticket
// of the lines of no group (UnmatchedPrinter; not installed or blocked: failed, with why). A printer that
// is not installed, paused or refusing jobs, and a group without a printer, send the ticket
// to the backup printer of its groups (kBackupPrinters); without one the ticket is failed
// with why, nothing printed. When printing is set up for none of the order's groups (no
// printer, copy or backup) there are no tickets at all.
std::vector<PrintedTicket> PrintKitchenGroups(PrintServices& s, const std::string& SiparisID,
                                              const KitchenPrintRun& run = {});

// The kitchen's ticket of a cancellation or a split package: one per printer that serves the
// groups of its lines, copies first, as the kitchen tickets went. Lines without a group or
// whose groups have no installed printer print nowhere. The template gets MainData (the order
// row as PR_SIPARIS_PLATFORM_MAIN gives it, with BASLIK, SIPARISNO, IPTALNEDENI, IPTALZAMANI
// and GRUPADI added) and DetailData (the ticket's lines of that printer: SIRA, NAME, QUANTITY,
// OPTIONS, GRUPID): the lines come from the journal's note, since a split package's lines are
// gone from the database by the time it prints.
std::vector<PrintedTicket> PrintCancelTicket(PrintServices& s, const OrderJournal::CancelTicket& ticket);
// Those two datasets for the printer of grupIds ("3,7,"); empty: every line of the ticket.
std::vector<std::pair<std::string, ResultSet>> CancelTicketDatasets(TConnection& connection,
                                                                    const OrderJournal::CancelTicket& ticket,
                                                                    const std::string& grupIds);

// "YAZDIR" and its menu items: tag 0 prints the order ticket on the receipt printer,
// 1 designs the order ticket, 2 the kitchen ticket (as DesignKitchenTicket),
// 3 shows the order ticket in the preview (its "YAZDIR" asks for the printer).
PrintedTicket PrintOrderTicket(PrintServices& s, const std::string& SiparisID, int tag);

// The kitchen ticket in the designer with what its print fills: Data_0..Data_2 of the kitchen
// procedures, for all the groups of the order's lines, so the field list and the preview
// offer nothing that prints blank.
PrintedTicket DesignKitchenTicket(PrintServices& s, const std::string& SiparisID);

}  // namespace od
