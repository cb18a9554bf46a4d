#pragma once
// The order journal: a fetched order is written here, flushed to disk, before its
// platform is asked to accept it, and removed only after its rows are committed. An
// order the platform may have accepted therefore survives a crash, a lost reply or a
// failing database until a later tick stores it. One file per order under "JOURNAL"
// in the program folder, so a damaged file costs one order's record, not all of them.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integration/OrderModel.h"
#include "os/DurableFile.h"
#include "os/FileLock.h"

namespace od {

class OrderJournal {
public:
    enum class Stage {
        Fetched,   // written before the acceptance: the platform may or may not have it accepted
        Accepted,  // the platform answered that it accepted (or acknowledged) the order
    };

    struct Entry {
        Stage stage = Stage::Fetched;
        std::string subeId;  // branch the fetching client stored orders under
        std::unique_ptr<TOrder> order;
    };

    // A file of the folder that could not be read back; it is set aside as "<name>.bad".
    struct Unreadable {
        std::filesystem::path file;
        std::string reason;
    };

    explicit OrderJournal(std::filesystem::path programFolder);

    // Durable on return; throws std::runtime_error when the entry could not be written.
    void Write(const TOrder& order, const std::string& subeId, Stage stage);
    // Durable on return; nothing happens when there is no entry.
    void Remove(int platformType, const std::string& orderId);
    bool Has(int platformType, const std::string& orderId) const;

    // Every entry, oldest file first. Unreadable files are moved aside and listed in `bad`.
    std::vector<Entry> Entries(std::vector<Unreadable>* bad = nullptr) const;

    // Automatic kitchen tickets still owed for committed order rows: noted before the order's
    // own entry goes, so a crash before the tickets come out prints them at the next start.
    // A failed print stays noted (and marked on the board) until a print of it succeeds.
    struct OwedPrint {
        int siparisId = 0;
        int platformType = -1;
        std::string orderId;
        bool failed = false;
        std::string error;  // the last failure
        // The print system took the tickets and they are followed until they come out: not
        // owed any more (printing them again would print them twice), nor done yet.
        struct SentJob {
            std::string printer;  // as configured
            std::string queue;    // where it went
            std::string grupIds;
            bool copy = false;
            int jobId = 0;
            std::string backupOf{};  // the printer it stood in for, as configured; empty: none
            bool operator==(const SentJob&) const = default;
        };
        bool sent = false;
        std::vector<SentJob> jobs{};  // sent, or failed while followed
    };
    // Durable on return; throws std::runtime_error when the note could not be written.
    void NotePrintOwed(int siparisId, const TOrder& order);
    // Keeps the note (writes one when there was none) as sent with these jobs.
    void NotePrintSent(int siparisId, const std::vector<OwedPrint::SentJob>& jobs);
    // Keeps the note with the failure; writes one when there was none.
    void NotePrintFailed(int siparisId, const std::string& error);
    void PrintDone(int siparisId);
    bool HasPrintNote(int siparisId) const;
    std::vector<OwedPrint> OwedPrints() const;

    // A ticket that tells the kitchen an order it has on paper was cancelled ("İPTAL") or lost
    // lines when the platform split its package ("DEĞİŞİKLİK"). Noted before the order row
    // changes and kept after it printed, so that neither a crash nor the platform's word seen
    // again prints it twice; records older than two days are dropped.
    struct CancelTicket {
        enum class Kind { Cancelled, Changed };
        // Sent: the print system took its tickets and they are followed until they come out;
        // neither owed (printing it again would print it twice) nor printed yet.
        enum class State { Owed, Failed, Printed, Sent };
        struct Line {
            std::string name;
            double quantity = 1;
            std::string options;  // ", " between them, as the kitchen ticket prints them
            std::string grupId;   // the printer group; empty when the product is matched to none
            bool operator==(const Line&) const = default;
        };
        Kind kind = Kind::Cancelled;
        int siparisId = 0;
        int platformType = -1;
        std::string orderId;  // the platform's id (for a change: the package that replaced it)
        std::string customer;
        std::string reason;
        TDateTime at = 0;  // local time the desk learnt of it
        std::vector<Line> lines;
        State state = State::Owed;
        std::string error;                       // the last failure
        std::vector<OwedPrint::SentJob> jobs{};  // sent, or failed while followed
        // One ticket per cancellation of a row and per package that replaced its lines.
        std::string Key() const;
    };
    // Durable on return; false (nothing written) when a ticket of that key was noted before,
    // owed or printed. Throws std::runtime_error when the note could not be written.
    bool NoteCancelTicket(const CancelTicket& ticket);
    void CancelTicketPrinted(const std::string& key);
    // jobs: those still followed (a failed ticket's that may come out late).
    void CancelTicketFailed(const std::string& key, const std::string& error,
                            const std::vector<OwedPrint::SentJob>& jobs = {});
    void CancelTicketSent(const std::string& key, const std::vector<OwedPrint::SentJob>& jobs);
    // Owed, failed and sent tickets, oldest first.
    std::vector<CancelTicket> OwedCancelTickets() const;
    std::optional<CancelTicket> FindCancelTicket(const std::string& key) const;

    // The order row's kitchen tickets reached a printer at least once (automatically or by
    // hand): only then is the kitchen told of a cancellation on paper.
    void NoteKitchenPrinted(int siparisId);
    bool KitchenPrinted(int siparisId) const;
    // The row's kitchen tickets as their last print left them, one per printer: printing the
    // order again goes only where a ticket did not print.
    struct KitchenTicket {
        std::string printer;  // as configured; empty: a group without a printer
        bool copy = false;
        bool printed = false;
        std::string grupIds{};  // the groups it had: "1,3,"
        bool operator==(const KitchenTicket&) const = default;
    };
    // A printer's earlier entry is replaced, the other printers' are kept; a group without a
    // printer (printer empty) has an entry of its own. Durable on return;
    // throws std::runtime_error when it could not be written.
    void NoteKitchenTickets(int siparisId, const std::vector<KitchenTicket>& tickets);
    std::vector<KitchenTicket> KitchenTickets(int siparisId) const;
    // The packages met of one customer order (Trendyol Yemek's order number), oldest first: a
    // new package of a known order replaces the stored one instead of becoming a second order.
    // Durable on return; throws std::runtime_error when it could not be written.
    void NotePackage(int platformType, const std::string& orderNumber, const std::string& packageId);
    std::vector<std::string> PackagesOf(int platformType, const std::string& orderNumber) const;

    // Rows another program stores for the platform (Yemeksepeti's) as the tick has met them,
    // row id → local time first met: each row met for the first time prints once. nullopt
    // while the desk has no record yet (rows that were there before it kept one never print).
    using RowsMet = std::map<int, TDateTime>;
    std::optional<RowsMet> RowsMetOf(int platformType) const;
    // Replaces the record; durable on return. Throws std::runtime_error when it could not be
    // written.
    void KeepRowsMet(int platformType, const RowsMet& rows);

    // Changes to several orders' records made durable together by Commit (one flush for all,
    // instead of a few per order): a poll's fetched orders before any is accepted, their
    // acceptances, their print notes and their removal once their rows are committed. Nothing
    // reaches the disk before Commit; Commit throws std::runtime_error when it could not write.
    class Batch {
    public:
        explicit Batch(OrderJournal& journal) : journal_(journal) {}
        void Write(const TOrder& order, const std::string& subeId, Stage stage);
        // The order's fetched entry, on disk already, is now accepted: an empty mark beside it
        // instead of the whole record written again.
        void MarkAccepted(int platformType, const std::string& orderId);
        void NotePackage(int platformType, const std::string& orderNumber, const std::string& packageId);
        void NotePrintOwed(int siparisId, const TOrder& order);
        void Remove(int platformType, const std::string& orderId);
        bool Empty() const { return changes_.empty() && packages_.empty(); }
        void Commit();

    private:
        OrderJournal& journal_;
        std::vector<FileChange> changes_;
        std::vector<std::pair<std::filesystem::path, std::string>> packages_;  // file, package id
    };

    // Drops printed cancellation tickets, kitchen marks and records and package lists older
    // than `age`.
    void DropOldRecords(std::chrono::hours age = std::chrono::hours(48));

    // The folder's lock, held for every read-change-write of a file in it: the window's thread
    // (print notes), the tick's worker (owed prints, Yemeksepeti acceptances) and another
    // program on the same folder take turns. Throws std::runtime_error when it is not had
    // within `wait` or cannot be taken at all.
    std::unique_ptr<IFileLock> Lock(std::chrono::milliseconds wait = kLockWait) const;
    // Holders keep it for one small file's rewrite; the bound only matters when one hangs.
    static constexpr std::chrono::milliseconds kLockWait{60'000};

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path FileOf(int platformType, const std::string& orderId) const;

    static constexpr const char* kFolderName = "JOURNAL";
    static constexpr const char* kLockName = "journal.lock";

private:
    std::filesystem::path AcceptedMarkOf(int platformType, const std::string& orderId) const;
    void SetCancelTicketState(const std::string& key, CancelTicket::State state, const std::string& error,
                              const std::vector<OwedPrint::SentJob>& jobs);

    std::filesystem::path folder_;
};

}  // namespace od
