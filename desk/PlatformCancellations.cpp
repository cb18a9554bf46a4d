/*
 * Records what the platforms cancelled or changed after the desk stored an order. It builds the
 * staff-facing text for an applied cancellation and reads a platform's recent order rows. It
 * writes a cancellation into a row that is still open, through the client's base status update and
 * a best-effort canceller note. It also keeps each applied cancellation as a JSON record in a
 * per-order ".seen" file in the journal folder. KeepApplied and KeepAcknowledged hold the
 * journal's lock while they read, change and rewrite a file. KeptCancellations reads every such
 * file back without that lock and sorts the records by the time they were applied.
 */
#include "desk/PlatformCancellations.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "desk/DayReport.h"
#include "os/DurableFile.h"

namespace od {

// Uses the platform's id and the full customer name, unlike BannerText; `changed` chooses between
// the split-package wording and the cancelled wording.
std::string AppliedCancellation::Line() const {
    std::string line = std::string(PlatformName(platformType)) + " siparişi " + orderId;
    if (!customer.empty()) line += " – " + customer;
    return line + (changed ? " – platform siparişi değiştirdi: " : " – platform iptal etti: ") + reason;
}

// Each line becomes "quantity × name", with any options in parentheses, joined by ", "; for
// example {1, "Ayran", ""} and {2, "Lahmacun", "acılı"} give "1 × Ayran, 2 × Lahmacun (acılı)
// çıkarıldı". An empty list gives the generic "ürünler değişti" instead.
std::string RemovedLinesText(const std::vector<OrderJournal::CancelTicket::Line>& removed) {
    std::string text;
    for (const auto& line : removed) {
        std::ostringstream quantity;
        quantity << line.quantity;
        if (!text.empty()) text += ", ";
        text += quantity.str() + " × " + line.name;
        if (!line.options.empty()) text += " (" + line.options + ")";
    }
    return text.empty() ? "ürünler değişti" : text + " çıkarıldı";
}

namespace {

// "Mustafa Özkan" → "Mustafa Ö.": enough for staff to find the order, little to read aloud.
std::string ShortName(const std::string& name) {
    const auto last = name.find_last_of(' ');
    // A name with no space, or one ending in a space, comes back unchanged.
    if (last == std::string::npos || last + 1 >= name.size()) return name;
    std::size_t end = last + 2;  // one letter of UTF-8: its continuation bytes go with it
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    // Keeps everything up to and including the last space, then the surname's first letter and a
    // dot; for "Ali Veli", last is 3 and end is 5, giving "Ali " + "V" + ".".
    return name.substr(0, last + 1) + name.substr(last + 1, end - last - 1) + ".";
}

}  // namespace

std::string AppliedCancellation::BannerText() const {
    std::string line =
        std::string(PlatformName(platformType)) + " siparişi " + (orderNo.empty() ? orderId : orderNo);
    if (!customer.empty()) line += " – " + ShortName(customer);
    line += (changed ? " – platform siparişi değiştirdi: " : " – platform iptal etti: ") + reason;
    const std::string when = FormatTurkish(at);  // "dd.MM.yyyy HH:mm:ss"
    // In "dd.MM.yyyy HH:mm:ss", the five characters from offset 11 are "HH:mm"; a formatted time
    // shorter than 16 characters adds no time at all.
    return line + (when.size() >= 16 ? ", " + when.substr(11, 5) : std::string());
}

std::vector<StoredOrderState> RecentStoredOrders(TConnection& connection, int platformType, TDateTime since) {
    // The table itself: the POS's date listing promises only ID, ORDERID and CREATEDATE, and
    // the check needs the state, the customer and the number staff know the order by.
    const ResultSet rows = connection.Query(
        "SELECT ID, ORDERID, CUSTOMERNAME, ORDERSTATE, CONFIRMATIONID FROM TBL_SIPARIS_PLATFORM_MAIN "
        "WHERE PLATFORMTYPE = ? AND CREATEDATE > ? ORDER BY CREATEDATE, ID",
        {DbValue::Int(platformType), DbValue::Date(since)});
    // NULL text columns read as empty strings, so a row without a customer or confirmation number
    // still gives an entry; ID and ORDERSTATE are read as integers directly.
    auto text = [&](std::size_t row, const char* column) {
        const DbValue& value = rows.Value(row, column);
        return value.IsNull() ? std::string() : value.AsString();
    };
    std::vector<StoredOrderState> orders;
    // One entry per row, in the query's order (creation date, then ID); the board's order number
    // comes from CONFIRMATIONID.
    for (std::size_t row = 0; row < rows.RowCount(); ++row)
        orders.push_back({static_cast<int>(rows.Value(row, "ID").AsInt()), platformType, text(row, "ORDERID"),
                          text(row, "CUSTOMERNAME"), static_cast<int>(rows.Value(row, "ORDERSTATE").AsInt()),
                          text(row, "CONFIRMATIONID")});
    return orders;
}

void NoteCancelledByPlatform(TConnection& connection, int siparisId) {
    // A POS database its IT has not given the report's procedures yet still takes the
    // cancellation: the report then counts it by its reason.
    try {
        // Any DbError from creating, refreshing or running the procedure is dropped by the catch
        // below, so the row stays cancelled without the canceller mark.
        TStoredProc sp(connection, kMarkCancellerProc);
        sp.Refresh();
        sp.SetParam("@ID", DbValue::Int(siparisId));
        sp.SetParam("@IPTALEDEN", DbValue::Int(kCancelledByPlatform));
        sp.ExecProc();
    } catch (const DbError&) {
    }
}

bool ApplyPlatformCancellation(TSiparisEntegrasyon& client, TConnection& connection,
                               const StoredOrderState& order, const std::string& reason,
                               const std::function<void()>& beforeChange) {
    // The state is read again by ID rather than taken from `order`, whose state was read earlier
    // and may no longer hold.
    const ResultSet now = connection.Query("SELECT ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?",
                                           {DbValue::Int(order.siparisId)});
    // A missing row, or one already delivered or cancelled, returns false before beforeChange
    // runs, so no kitchen ticket is noted for an order that is not changed.
    if (now.RowCount() == 0 || !OpenForPlatformCancel(static_cast<int>(now.Value(0, "ORDERSTATE").AsInt())))
        return false;
    if (beforeChange) beforeChange();
    // The base update only: the platform cancelled the order, it is not told back.
    client.TSiparisEntegrasyon::ChangeStatus(order.platformType, order.orderId, order.orderId,
                                             TSiparisDurumu::stIptalEdildi, "", "", "",
                                             reason.empty() ? kPlatformCancelledText : reason, "");
    // Runs only after the status update has returned, so the mark is only attempted on a row that
    // was set to cancelled.
    NoteCancelledByPlatform(connection, order.siparisId);
    return true;
}

namespace {

// Marks the kept-cancellation files among the journal folder's other files; KeptCancellations
// skips every file without this extension.
constexpr const char* kKeptSuffix = ".seen";

// One file per order row, named by its row id; for example, row 42 maps to "42.seen" in the
// journal's folder.
std::filesystem::path KeptFile(const std::filesystem::path& programFolder, int siparisId) {
    return OrderJournal(programFolder).Folder() / (std::to_string(siparisId) + kKeptSuffix);
}

// Parsing runs with exceptions off, so a missing, unreadable or non-array file reads as an empty
// array; the next write then replaces its content with the new records alone.
Json ReadKept(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Json j = Json::parse(text, nullptr, false);
    return j.is_array() ? j : Json::array();
}

// `at` is written as a number, and KeptCancellations reads it back as a double.
Json ToJson(const AppliedCancellation& a, bool acknowledged) {
    return {{"platformType", a.platformType}, {"siparisId", a.siparisId}, {"orderId", a.orderId},
            {"customer", a.customer},         {"reason", a.reason},       {"at", a.at},
            {"changed", a.changed},           {"orderNo", a.orderNo},     {"acknowledged", acknowledged}};
}

void WriteKept(const std::filesystem::path& file, const Json& records) {
    // The replace error handler swaps invalid UTF-8 in names or reasons for replacement characters
    // instead of letting dump throw.
    WriteFileDurably(file, records.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

// Appends and never replaces, so a row changed twice (a split package, then a cancellation) gets
// two records, each written unacknowledged.
void KeepApplied(const std::filesystem::path& programFolder, const AppliedCancellation& applied) {
    const OrderJournal journal(programFolder);
    const auto lock = journal.Lock();
    const auto file = KeptFile(programFolder, applied.siparisId);
    Json records = ReadKept(file);
    records.push_back(ToJson(applied, false));
    WriteKept(file, records);
}

// A row without a file gets no file; otherwise every object record in the file is marked, not one
// record alone.
void KeepAcknowledged(const std::filesystem::path& programFolder, int siparisId) {
    const OrderJournal journal(programFolder);
    const auto lock = journal.Lock();
    const auto file = KeptFile(programFolder, siparisId);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    Json records = ReadKept(file);
    for (Json& r : records)
        if (r.is_object()) r["acknowledged"] = true;
    WriteKept(file, records);
}

// Missing fields fall back to the defaults given to value(); a field of the wrong type throws
// inside the try block and drops that record alone.
std::vector<KeptCancellation> KeptCancellations(const std::filesystem::path& programFolder) {
    std::vector<KeptCancellation> out;
    const auto folder = OrderJournal(programFolder).Folder();
    std::error_code ec;
    // A missing folder gives an empty list; the error_code overloads keep folder and iteration
    // errors from throwing.
    if (!std::filesystem::is_directory(folder, ec)) return out;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        if (!item.is_regular_file(ec) || item.path().extension() != kKeptSuffix) continue;
        for (const Json& r : ReadKept(item.path())) {
            if (!r.is_object()) continue;
            try {
                KeptCancellation k;
                k.applied.platformType = r.value("platformType", 0);
                k.applied.siparisId = r.value("siparisId", 0);
                k.applied.orderId = r.value("orderId", "");
                k.applied.customer = r.value("customer", "");
                k.applied.reason = r.value("reason", "");
                k.applied.at = r.value("at", 0.0);
                k.applied.changed = r.value("changed", false);
                k.applied.orderNo = r.value("orderNo", "");
                k.acknowledged = r.value("acknowledged", false);
                out.push_back(std::move(k));
            } catch (const Json::exception&) {
                // A record of the wrong shape is one banner line less, never a stopped desk.
            }
        }
    }
    // A stable sort keeps records with equal times in the order the files and their arrays were
    // read.
    std::stable_sort(out.begin(), out.end(), [](const KeptCancellation& a, const KeptCancellation& b) {
        return a.applied.at < b.applied.at;
    });
    return out;
}

}  // namespace od
