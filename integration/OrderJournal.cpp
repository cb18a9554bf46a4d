/*
 * Keeps a folder of small files that carry orders and their printing between steps: order records
 * with their accepted marks, print notes, cancel and change tickets, kitchen ticket lists, package
 * lists and per-platform row maps. Each kind is one file per key, named by a stem and a suffix.
 * Writes go through WriteFileDurably, RemoveFileDurably or ApplyDurably. Read-change-write updates
 * hold the exclusive lock file from Lock, so the note read is the one written back. Batch queues
 * changes and applies them in one ApplyDurably call at Commit. Unreadable files are renamed with
 * ".bad" rather than deleted, and DropOldRecords prunes old side files.
 */
#include "integration/OrderJournal.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "integration/OrderJson.h"
#include "os/DurableFile.h"

namespace od {
namespace {

constexpr const char* kSuffix = ".order";
// An empty file beside a fetched entry: the platform accepted the order. Empty, so that
// writing and removing it costs no data blocks, and the order's record is not written twice.
constexpr const char* kAcceptedSuffix = ".accepted";
// Print, cancel and printed files are keyed by siparisId or a ticket key, tickets by siparisId,
// package lists by FileStem of the order number, and rows by platformType alone.
constexpr const char* kPrintSuffix = ".print";
constexpr const char* kCancelSuffix = ".cancel";
constexpr const char* kPrintedSuffix = ".printed";
constexpr const char* kPackagesSuffix = ".packages";
constexpr const char* kRowsMetSuffix = ".rows";
constexpr const char* kTicketsSuffix = ".tickets";
// What the platforms said and the desk applied (written by the desk's tick), pruned here.
constexpr const char* kSeenSuffix = ".seen";

// File names from order ids of any bytes: hex keeps them portable and unambiguous; very
// long ids are cut and completed with a hash so the name stays within file-system limits.
std::string FileStem(int platformType, const std::string& id) {
    // Each byte becomes two lowercase hex digits after "<platformType>-". For example, FileStem(3,
    // "AB") gives "3-4142".
    static constexpr char kHex[] = "0123456789abcdef";
    // Ids up to 80 bytes appear whole (at most 160 hex digits). A 100-byte id shows only its first
    // 40 bytes, followed by "-" and a hash, so two long ids sharing those 40 bytes still get
    // different names unless their hashes match.
    const std::size_t shown = id.size() <= 80 ? id.size() : 40;
    std::string stem = std::to_string(platformType) + "-";
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        stem += kHex[c >> 4];
        stem += kHex[c & 15];
    }
    if (shown < id.size()) {
        // The hash runs over every byte of the id, not only the shown ones, so bytes past the cut
        // still change the name.
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : id) hash = (hash ^ c) * 1099511628211ull;
        stem += "-";
        // Shifts 60 down to 0 in steps of 4 give exactly 16 hex digits, most significant first.
        for (int shift = 60; shift >= 0; shift -= 4) stem += kHex[(hash >> shift) & 15];
    }
    return stem;
}

// create_directories reports no error when the folder already exists, so this only throws when the
// folder cannot be made.
void CreateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("sipariş günlüğü klasörü oluşturulamadı (" + folder.string() +
                                 "): " + ec.message());
}

// A file that cannot be opened reads as an empty string, which the non-throwing Json::parse
// callers turn into a discarded value.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing file, text that is not JSON, or a non-array all give an empty list; non-string
// elements are skipped.
std::vector<std::string> ReadPackageList(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    const Json j = Json::parse(ReadWhole(file), nullptr, false);
    std::vector<std::string> ids;
    if (!j.is_array()) return ids;
    for (const Json& id : j)
        if (id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

}  // namespace

// Nothing is created on disk here: the folder appears on the first Lock, Write or note.
OrderJournal::OrderJournal(std::filesystem::path programFolder)
    : folder_(std::move(programFolder) / kFolderName) {}

// Throws instead of returning null, so every caller that gets a lock holds it until the returned
// object is destroyed.
std::unique_ptr<IFileLock> OrderJournal::Lock(std::chrono::milliseconds wait) const {
    CreateFolder(folder_);
    auto lock = LockFileExclusive(folder_ / kLockName, wait);
    if (!lock) throw std::runtime_error("sipariş günlüğü kilitli kaldı (" + folder_.string() + ")");
    return lock;
}

// The record and its mark differ only in suffix, which is how Entries and DropOldRecords pair them
// by stem.
std::filesystem::path OrderJournal::FileOf(int platformType, const std::string& orderId) const {
    return folder_ / (FileStem(platformType, orderId) + kSuffix);
}

std::filesystem::path OrderJournal::AcceptedMarkOf(int platformType, const std::string& orderId) const {
    return folder_ / (FileStem(platformType, orderId) + kAcceptedSuffix);
}

namespace {

// The replace error handler turns invalid UTF-8 in order text into replacement characters instead
// of throwing during dump.
std::string EntryText(const TOrder& order, const std::string& subeId, OrderJournal::Stage stage) {
    Json j = Json::object();
    j["stage"] = stage == OrderJournal::Stage::Accepted ? "accepted" : "fetched";
    j["subeId"] = subeId;
    j["order"] = OrderToExactJson(order);
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Runs without Lock. If the process stops after the record is written but before the mark is
// removed, Entries still reports the order as Accepted.
void OrderJournal::Write(const TOrder& order, const std::string& subeId, Stage stage) {
    CreateFolder(folder_);
    WriteFileDurably(FileOf(order.PlatformType, order.Id), EntryText(order, subeId, stage));
    // The record says the stage itself; a mark left from before would outrank a fetched one.
    RemoveFileDurably(AcceptedMarkOf(order.PlatformType, order.Id));
}

void OrderJournal::Remove(int platformType, const std::string& orderId) {
    // The mark goes first: a crash in between leaves a fetched entry, which recovery finds
    // stored, never a mark of an order that is gone.
    RemoveFileDurably(AcceptedMarkOf(platformType, orderId));
    RemoveFileDurably(FileOf(platformType, orderId));
}

// Looks at the record only; a leftover .accepted mark alone does not count.
bool OrderJournal::Has(int platformType, const std::string& orderId) const {
    std::error_code ec;
    return std::filesystem::exists(FileOf(platformType, orderId), ec);
}

// Returns records oldest write time first, with ties broken by path. Unreadable records are
// renamed and, when bad is non-null, reported there. A missing or unlistable folder gives no
// entries.
std::vector<OrderJournal::Entry> OrderJournal::Entries(std::vector<Unreadable>* bad) const {
    std::vector<Entry> entries;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) return entries;

    struct Found {
        std::filesystem::file_time_type time;
        std::filesystem::path path;
    };
    std::vector<Found> files;
    // Marks are gathered in the same pass, so a mark is matched to its record by stem whatever the
    // listing order.
    std::set<std::filesystem::path> marks;  // stems of the accepted marks
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
        if (!item.is_regular_file(ec)) continue;
        const auto extension = item.path().extension();
        if (extension == kAcceptedSuffix) marks.insert(item.path().stem());
        if (extension != kSuffix) continue;
        // If the time cannot be read, last_write_time gives the minimum time, so that record sorts
        // first.
        files.push_back({item.last_write_time(ec), item.path()});
    }
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });

    for (const Found& f : files) {
        try {
            std::ifstream in(f.path, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const Json j = Json::parse(text, nullptr, false);
            // Parse without exceptions: bad text yields a discarded value, which is turned into a
            // thrown error so the catch below sets the file aside.
            if (j.is_discarded() || !j.is_object()) throw std::runtime_error("JSON değil");
            Entry e;
            const std::string stage = j.value("stage", "");
            if (stage != "fetched" && stage != "accepted") throw std::runtime_error("aşaması bilinmiyor");
            // A mark upgrades a record: a record saying "fetched" with a matching .accepted file
            // comes back as Accepted.
            e.stage = stage == "accepted" || marks.count(f.path.stem()) ? Stage::Accepted : Stage::Fetched;
            e.subeId = j.value("subeId", "");
            if (!j.contains("order")) throw std::runtime_error("sipariş yok");
            // Any exception from OrderFromExactJson lands in the same catch and sets the file
            // aside.
            e.order = OrderFromExactJson(j["order"]);
            entries.push_back(std::move(e));
        } catch (const std::exception& ex) {
            // Set aside, not deleted: support can still read what is left of the order.
            std::filesystem::rename(f.path, f.path.string() + ".bad", ec);
            // The orphaned mark is removed so it cannot upgrade a later fetched record with the
            // same stem.
            if (marks.count(f.path.stem()))
                std::filesystem::remove(std::filesystem::path(f.path).replace_extension(kAcceptedSuffix), ec);
            if (bad) bad->push_back({f.path, ex.what()});
        }
    }
    return entries;
}

namespace {

// Keyed by siparisId alone, so one print note exists per siparisId.
std::filesystem::path PrintFile(const std::filesystem::path& folder, int siparisId) {
    return folder / (std::to_string(siparisId) + kPrintSuffix);
}

// The print system's jobs a note keeps while they are followed.
Json JobsJson(const std::vector<OrderJournal::OwedPrint::SentJob>& sent) {
    // backupOf is written only when non-empty; JobsOf reads a missing one back as an empty string.
    Json jobs = Json::array();
    for (const auto& job : sent) {
        jobs.push_back({{"printer", job.printer},
                        {"queue", job.queue},
                        {"groups", job.grupIds},
                        {"copy", job.copy},
                        {"job", job.jobId}});
        if (!job.backupOf.empty()) jobs.back()["backupOf"] = job.backupOf;
    }
    return jobs;
}

// A missing or non-array "jobs" gives no jobs; non-object items are skipped, and missing fields
// take the defaults shown.
std::vector<OrderJournal::OwedPrint::SentJob> JobsOf(const Json& j) {
    std::vector<OrderJournal::OwedPrint::SentJob> out;
    if (!j.contains("jobs") || !j["jobs"].is_array()) return out;
    for (const auto& job : j["jobs"]) {
        if (!job.is_object()) continue;
        out.push_back({job.value("printer", ""), job.value("queue", ""), job.value("groups", ""),
                       job.value("copy", false), job.value("job", 0), job.value("backupOf", "")});
    }
    return out;
}

std::string PrintNoteText(const OrderJournal::OwedPrint& p) {
    Json j = Json::object();
    j["siparisId"] = p.siparisId;
    j["platformType"] = p.platformType;
    j["orderId"] = p.orderId;
    // failed outranks sent: a note with both set is written as "failed".
    j["state"] = p.failed ? "failed" : p.sent ? "sent" : "owed";
    j["error"] = p.error;
    if (!p.jobs.empty()) j["jobs"] = JobsJson(p.jobs);
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void WritePrintNote(const std::filesystem::path& folder, const OrderJournal::OwedPrint& p) {
    CreateFolder(folder);
    WriteFileDurably(PrintFile(folder, p.siparisId), PrintNoteText(p));
}

// Returns nullopt only for a non-object or a missing or non-integer siparisId; other missing
// members default, for example platformType to -1.
std::optional<OrderJournal::OwedPrint> ReadPrintNote(const std::filesystem::path& file) {
    const Json j = Json::parse(ReadWhole(file), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("siparisId") || !j["siparisId"].is_number_integer())
        return std::nullopt;
    OrderJournal::OwedPrint p;
    p.siparisId = j["siparisId"].get<int>();
    p.platformType = j.value("platformType", -1);
    p.orderId = j.value("orderId", "");
    // Both flags come from one state string, so at most one is true after reading.
    p.failed = j.value("state", "") == "failed";
    p.sent = j.value("state", "") == "sent";
    p.error = j.value("error", "");
    p.jobs = JobsOf(j);
    return p;
}

}  // namespace

// Overwrites any existing note for this siparisId with a fresh owed one that has no jobs and no
// error.
void OrderJournal::NotePrintOwed(int siparisId, const TOrder& order) {
    const auto lock = Lock();
    WritePrintNote(folder_, {siparisId, order.PlatformType, order.Id, false, {}});
}

void OrderJournal::NotePrintFailed(int siparisId, const std::string& error) {
    // The note read here is the one written back: no other writer's note comes in between.
    const auto lock = Lock();
    // Used as is when no note exists or the old one cannot be read: no platform (-1) and no order
    // id.
    OwedPrint p{siparisId, -1, {}, true, error};
    std::error_code ec;
    if (std::filesystem::exists(PrintFile(folder_, siparisId), ec)) {
        if (auto old = ReadPrintNote(PrintFile(folder_, siparisId))) {
            p = *old;
            p.failed = true;
            p.error = error;
        }
    }
    WritePrintNote(folder_, p);
}

void OrderJournal::NotePrintSent(int siparisId, const std::vector<OwedPrint::SentJob>& jobs) {
    const auto lock = Lock();
    // Starting note for the same case as in NotePrintFailed; the flags and jobs are then set below
    // in either case.
    OwedPrint p{siparisId, -1, {}, false, {}};
    std::error_code ec;
    if (std::filesystem::exists(PrintFile(folder_, siparisId), ec))
        if (auto old = ReadPrintNote(PrintFile(folder_, siparisId))) p = *old;
    p.failed = false;
    p.error.clear();
    p.sent = true;
    // The job list is replaced, not merged with the jobs the old note held.
    p.jobs = jobs;
    WritePrintNote(folder_, p);
}

void OrderJournal::PrintDone(int siparisId) {
    if (!HasPrintNote(siparisId)) return;  // most prints are by hand of orders without a note
    const auto lock = Lock();
    // The removal runs under the lock so it cannot land in the middle of another writer's
    // read-change-write of this note.
    RemoveFileDurably(PrintFile(folder_, siparisId));
}

bool OrderJournal::HasPrintNote(int siparisId) const {
    std::error_code ec;
    return std::filesystem::exists(PrintFile(folder_, siparisId), ec);
}

// Lists every readable print note, whether owed, sent or failed, sorted by siparisId; unreadable
// notes are renamed with ".bad".
std::vector<OrderJournal::OwedPrint> OrderJournal::OwedPrints() const {
    std::vector<OwedPrint> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) return out;
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
        if (!item.is_regular_file(ec) || item.path().extension() != kPrintSuffix) continue;
        if (auto p = ReadPrintNote(item.path())) {
            out.push_back(std::move(*p));
        } else {
            std::filesystem::rename(item.path(), item.path().string() + ".bad", ec);
        }
    }
    std::sort(out.begin(), out.end(),
              [](const OwedPrint& a, const OwedPrint& b) { return a.siparisId < b.siparisId; });
    return out;
}

namespace {

const char* StateName(OrderJournal::CancelTicket::State state) {
    switch (state) {
        case OrderJournal::CancelTicket::State::Owed:
            return "owed";
        case OrderJournal::CancelTicket::State::Failed:
            return "failed";
        case OrderJournal::CancelTicket::State::Sent:
            return "sent";
        case OrderJournal::CancelTicket::State::Printed:
            return "printed";
    }
    // Reached only for a value outside the four enumerators, which is then stored as owed.
    return "owed";
}

std::filesystem::path CancelFile(const std::filesystem::path& folder, const std::string& key) {
    return folder / (key + kCancelSuffix);
}

void WriteCancelNote(const std::filesystem::path& folder, const OrderJournal::CancelTicket& t) {
    CreateFolder(folder);
    Json j = Json::object();
    // Only Changed is written as "changed"; the reader treats any other text as cancelled.
    j["kind"] = t.kind == OrderJournal::CancelTicket::Kind::Changed ? "changed" : "cancelled";
    j["siparisId"] = t.siparisId;
    j["platformType"] = t.platformType;
    j["orderId"] = t.orderId;
    j["customer"] = t.customer;
    j["reason"] = t.reason;
    j["at"] = t.at;
    Json lines = Json::array();
    for (const auto& line : t.lines)
        lines.push_back({{"name", line.name},
                         {"quantity", line.quantity},
                         {"options", line.options},
                         {"grupId", line.grupId}});
    j["lines"] = std::move(lines);
    j["state"] = StateName(t.state);
    j["error"] = t.error;
    if (!t.jobs.empty()) j["jobs"] = JobsJson(t.jobs);
    // The file name comes from Key, so a changed ticket and a cancelled ticket for one siparisId
    // do not overwrite each other.
    WriteFileDurably(CancelFile(folder, t.Key()), j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<OrderJournal::CancelTicket> ReadCancelNote(const std::filesystem::path& file) {
    const Json j = Json::parse(ReadWhole(file), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("siparisId") || !j["siparisId"].is_number_integer())
        return std::nullopt;
    try {
        OrderJournal::CancelTicket t;
        t.kind = j.value("kind", "") == "changed" ? OrderJournal::CancelTicket::Kind::Changed
                                                  : OrderJournal::CancelTicket::Kind::Cancelled;
        t.siparisId = j["siparisId"].get<int>();
        t.platformType = j.value("platformType", -1);
        t.orderId = j.value("orderId", "");
        t.customer = j.value("customer", "");
        t.reason = j.value("reason", "");
        t.at = j.value("at", 0.0);
        // A missing or non-array "lines" gives no lines; a line without a quantity reads as 1.
        if (const auto lines = j.find("lines"); lines != j.end() && lines->is_array())
            for (const Json& line : *lines)
                t.lines.push_back({line.value("name", ""), line.value("quantity", 1.0),
                                   line.value("options", ""), line.value("grupId", "")});
        const std::string state = j.value("state", "");
        // A missing or unknown state reads as Owed, so OwedCancelTickets still lists that note.
        t.state = state == "printed"  ? OrderJournal::CancelTicket::State::Printed
                  : state == "failed" ? OrderJournal::CancelTicket::State::Failed
                  : state == "sent"   ? OrderJournal::CancelTicket::State::Sent
                                      : OrderJournal::CancelTicket::State::Owed;
        t.error = j.value("error", "");
        t.jobs = JobsOf(j);
        return t;
    } catch (const std::exception&) {
        return std::nullopt;  // a member of the wrong type: set aside like an unreadable note
    }
}

std::filesystem::path PrintedFile(const std::filesystem::path& folder, int siparisId) {
    return folder / (std::to_string(siparisId) + kPrintedSuffix);
}

}  // namespace

// A cancellation is keyed by siparisId alone, for example "12-iptal". A change also carries the
// order's stem, for example "12-degisiklik-3-4142" for platform 3 and id "AB".
std::string OrderJournal::CancelTicket::Key() const {
    if (kind == Kind::Cancelled) return std::to_string(siparisId) + "-iptal";
    return std::to_string(siparisId) + "-degisiklik-" + FileStem(platformType, orderId);
}

// Returns false and leaves the existing note and its state untouched when the key is already
// present. The check and the write share one lock.
bool OrderJournal::NoteCancelTicket(const CancelTicket& ticket) {
    const auto lock = Lock();
    std::error_code ec;
    if (std::filesystem::exists(CancelFile(folder_, ticket.Key()), ec)) return false;
    WriteCancelNote(folder_, ticket);
    return true;
}

// Takes no lock; a missing or unreadable note gives nullopt, and an unreadable one is not renamed
// here.
std::optional<OrderJournal::CancelTicket> OrderJournal::FindCancelTicket(const std::string& key) const {
    std::error_code ec;
    if (!std::filesystem::exists(CancelFile(folder_, key), ec)) return std::nullopt;
    return ReadCancelNote(CancelFile(folder_, key));
}

// Printed clears the error and the job list along with the state change.
void OrderJournal::CancelTicketPrinted(const std::string& key) {
    SetCancelTicketState(key, CancelTicket::State::Printed, {}, {});
}

void OrderJournal::CancelTicketFailed(const std::string& key, const std::string& error,
                                      const std::vector<OwedPrint::SentJob>& jobs) {
    SetCancelTicketState(key, CancelTicket::State::Failed, error, jobs);
}

void OrderJournal::CancelTicketSent(const std::string& key, const std::vector<OwedPrint::SentJob>& jobs) {
    SetCancelTicketState(key, CancelTicket::State::Sent, {}, jobs);
}

void OrderJournal::SetCancelTicketState(const std::string& key, CancelTicket::State state,
                                        const std::string& error,
                                        const std::vector<OwedPrint::SentJob>& jobs) {
    // The note read here is the one written back: no other writer's change comes in between.
    const auto lock = Lock();
    // A key with no readable note is left alone: nothing is written.
    auto t = FindCancelTicket(key);
    if (!t) return;
    t->state = state;
    t->error = error;
    t->jobs = jobs;
    WriteCancelNote(folder_, *t);
}

// Failed and Sent tickets stay listed; only Printed ones are dropped. They are sorted by time,
// then siparisId, and the stable sort keeps directory order for equal pairs.
std::vector<OrderJournal::CancelTicket> OrderJournal::OwedCancelTickets() const {
    std::vector<CancelTicket> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) return out;
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
        if (!item.is_regular_file(ec) || item.path().extension() != kCancelSuffix) continue;
        if (auto t = ReadCancelNote(item.path())) {
            if (t->state != CancelTicket::State::Printed) out.push_back(std::move(*t));
        } else {
            std::filesystem::rename(item.path(), item.path().string() + ".bad", ec);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const CancelTicket& a, const CancelTicket& b) {
        return a.at != b.at ? a.at < b.at : a.siparisId < b.siparisId;
    });
    return out;
}

// Only the file's existence matters; its content is just the id. The check before the lock skips
// taking the lock when the mark is already there.
void OrderJournal::NoteKitchenPrinted(int siparisId) {
    if (KitchenPrinted(siparisId)) return;
    const auto lock = Lock();
    WriteFileDurably(PrintedFile(folder_, siparisId), std::to_string(siparisId));
}

bool OrderJournal::KitchenPrinted(int siparisId) const {
    std::error_code ec;
    return std::filesystem::exists(PrintedFile(folder_, siparisId), ec);
}

// Merges into the stored list: a new ticket replaces an old one with the same copy flag and
// printer. With an empty printer, the groups must match too. For example, old {"", false, "1"} and
// new {"", false, "2"} are both kept.
void OrderJournal::NoteKitchenTickets(int siparisId, const std::vector<KitchenTicket>& tickets) {
    const auto lock = Lock();
    // Read under the lock, so another writer's tickets are not lost between this read and the
    // write below.
    std::vector<KitchenTicket> all = KitchenTickets(siparisId);
    for (const KitchenTicket& t : tickets) {
        const auto same = std::find_if(all.begin(), all.end(), [&](const KitchenTicket& old) {
            return old.copy == t.copy && old.printer == t.printer &&
                   (!t.printer.empty() || old.grupIds == t.grupIds);
        });
        if (same != all.end())
            *same = t;
        else
            all.push_back(t);
    }
    Json j = Json::array();
    for (const KitchenTicket& t : all)
        j.push_back(
            {{"printer", t.printer}, {"copy", t.copy}, {"printed", t.printed}, {"groups", t.grupIds}});
    WriteFileDurably(folder_ / (std::to_string(siparisId) + kTicketsSuffix),
                     j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Entries without a string printer are skipped; an unreadable file gives an empty list and is not
// renamed.
std::vector<OrderJournal::KitchenTicket> OrderJournal::KitchenTickets(int siparisId) const {
    const auto file = folder_ / (std::to_string(siparisId) + kTicketsSuffix);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    const Json j = Json::parse(ReadWhole(file), nullptr, false);
    std::vector<KitchenTicket> tickets;
    if (!j.is_array()) return tickets;
    for (const Json& t : j) {
        if (!t.is_object() || !t.contains("printer") || !t["printer"].is_string()) continue;
        tickets.push_back({t["printer"].get<std::string>(), t.value("copy", false), t.value("printed", false),
                           t.value("groups", "")});
    }
    return tickets;
}

// Ids keep the order in which they were first noted; a duplicate is a no-op and causes no write.
void OrderJournal::NotePackage(int platformType, const std::string& orderNumber,
                               const std::string& packageId) {
    const auto lock = Lock();
    std::vector<std::string> ids = PackagesOf(platformType, orderNumber);
    if (std::find(ids.begin(), ids.end(), packageId) != ids.end()) return;
    ids.push_back(packageId);
    WriteFileDurably(folder_ / (FileStem(platformType, orderNumber) + kPackagesSuffix),
                     Json(ids).dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Same two steps as OrderJournal::Write: a nullopt content in a change stands for removing that
// file.
void OrderJournal::Batch::Write(const TOrder& order, const std::string& subeId, Stage stage) {
    changes_.push_back({journal_.FileOf(order.PlatformType, order.Id), EntryText(order, subeId, stage)});
    changes_.push_back({journal_.AcceptedMarkOf(order.PlatformType, order.Id), std::nullopt});
}

// An empty string writes the empty mark file described at kAcceptedSuffix.
void OrderJournal::Batch::MarkAccepted(int platformType, const std::string& orderId) {
    changes_.push_back({journal_.AcceptedMarkOf(platformType, orderId), std::string()});
}

void OrderJournal::Batch::NotePackage(int platformType, const std::string& orderNumber,
                                      const std::string& packageId) {
    // Only the pair is queued; the list file is read and merged at Commit, under the lock.
    packages_.emplace_back(journal_.folder_ / (FileStem(platformType, orderNumber) + kPackagesSuffix),
                           packageId);
}

// Produces the same note text that NotePrintOwed writes.
void OrderJournal::Batch::NotePrintOwed(int siparisId, const TOrder& order) {
    changes_.push_back({PrintFile(journal_.folder_, siparisId),
                        PrintNoteText({siparisId, order.PlatformType, order.Id, false, {}})});
}

// Mark before record, in the same order as OrderJournal::Remove.
void OrderJournal::Batch::Remove(int platformType, const std::string& orderId) {
    changes_.push_back({journal_.AcceptedMarkOf(platformType, orderId), std::nullopt});
    changes_.push_back({journal_.FileOf(platformType, orderId), std::nullopt});
}

// An empty batch takes no lock. Otherwise Lock also creates the folder before anything is applied.
void OrderJournal::Batch::Commit() {
    if (Empty()) return;
    // Package lists and print notes are read-change-write files other writers share.
    const auto lock = journal_.Lock();
    std::vector<FileChange> all = std::move(changes_);
    // A moved-from vector is left in a valid but unspecified state, so it is cleared before the
    // batch can be reused.
    changes_.clear();
    // Each list file is read once, then gets every queued id. For example, stored ["p0"] plus
    // queued "p1" and "p2" is written once as ["p0","p1","p2"].
    std::map<std::filesystem::path, std::vector<std::string>> lists;
    for (const auto& [file, id] : packages_) {
        auto [at, fresh] = lists.try_emplace(file);
        if (fresh) at->second = ReadPackageList(file);
        if (std::find(at->second.begin(), at->second.end(), id) == at->second.end()) at->second.push_back(id);
    }
    packages_.clear();
    for (const auto& [file, ids] : lists)
        all.push_back({file, Json(ids).dump(-1, ' ', false, Json::error_handler_t::replace)});
    // The merged package lists follow the queued record and note changes in the same ApplyDurably
    // call.
    ApplyDurably(all);
}

std::vector<std::string> OrderJournal::PackagesOf(int platformType, const std::string& orderNumber) const {
    return ReadPackageList(folder_ / (FileStem(platformType, orderNumber) + kPackagesSuffix));
}

// A missing file or a non-object gives nullopt. Non-number values are skipped, and keys that stoi
// rejects are dropped by the catch.
std::optional<OrderJournal::RowsMet> OrderJournal::RowsMetOf(int platformType) const {
    const auto file = folder_ / (std::to_string(platformType) + kRowsMetSuffix);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    // A damaged record counts as none: the rows listed now are taken as met, none prints twice.
    const Json j = Json::parse(ReadWhole(file), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    RowsMet rows;
    for (const auto& [id, met] : j.items()) {
        if (!met.is_number()) continue;
        try {
            rows[std::stoi(id)] = met.get<TDateTime>();
        } catch (const std::exception&) {
        }
    }
    return rows;
}

// Replaces the platform's whole map; ids not in rows are gone after this.
void OrderJournal::KeepRowsMet(int platformType, const RowsMet& rows) {
    const auto lock = Lock();
    Json j = Json::object();
    for (const auto& [id, met] : rows) j[std::to_string(id)] = met;
    WriteFileDurably(folder_ / (std::to_string(platformType) + kRowsMetSuffix), j.dump());
}

// Order records and print notes never match the suffix filter, so this pass never drops them. The
// cutoff is taken before waiting for the lock.
void OrderJournal::DropOldRecords(std::chrono::hours age) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) return;
    const auto before = std::filesystem::file_time_type::clock::now() - age;
    const auto lock = Lock();
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
        const auto extension = item.path().extension();
        if (!item.is_regular_file(ec) ||
            (extension != kCancelSuffix && extension != kPrintedSuffix && extension != kTicketsSuffix &&
             extension != kPackagesSuffix && extension != kSeenSuffix && extension != kAcceptedSuffix))
            continue;
        // A file whose write time cannot be read is kept.
        if (item.last_write_time(ec) >= before || ec) continue;
        // A mark stays as long as its entry; one left alone (a crash while both went) is dropped.
        if (extension == kAcceptedSuffix &&
            std::filesystem::exists(std::filesystem::path(item.path()).replace_extension(kSuffix), ec))
            continue;
        if (extension == kCancelSuffix) {
            // Owed tickets stay whatever their age: only a print ends them.
            const auto t = ReadCancelNote(item.path());
            // An old note that cannot be read gives nullopt and is removed like a printed one.
            if (t && t->state != CancelTicket::State::Printed) continue;
        }
        std::filesystem::remove(item.path(), ec);
    }
}

}  // namespace od
