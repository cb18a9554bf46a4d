#include "desk/PlatformCancellations.h"

#include <sstream>

namespace od {

std::string AppliedCancellation::Line() const {
    std::string line = std::string(PlatformName(platformType)) + " siparişi " + orderId;
    if (!customer.empty()) line += " – " + customer;
    return line + (changed ? " – platform siparişi değiştirdi: " : " – platform iptal etti: ") + reason;
}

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
    if (last == std::string::npos || last + 1 >= name.size()) return name;
    std::size_t end = last + 2;  // one letter of UTF-8: its continuation bytes go with it
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    return name.substr(0, last + 1) + name.substr(last + 1, end - last - 1) + ".";
}

}  // namespace

std::string AppliedCancellation::BannerText() const {
    std::string line =
        std::string(PlatformName(platformType)) + " siparişi " + (orderNo.empty() ? orderId : orderNo);
    if (!customer.empty()) line += " – " + ShortName(customer);
    line += (changed ? " – platform siparişi değiştirdi: " : " – platform iptal etti: ") + reason;
    const std::string when = FormatTurkish(at);  // "dd.MM.yyyy HH:mm:ss"
    return line + (when.size() >= 16 ? ", " + when.substr(11, 5) : std::string());
}

std::vector<StoredOrderState> RecentStoredOrders(TConnection& connection, int platformType, TDateTime since) {
    // The table itself: the POS's date listing promises only ID, ORDERID and CREATEDATE, and
    // the check needs the state, the customer and the number staff know the order by.
    const ResultSet rows = connection.Query(
        "SELECT ID, ORDERID, CUSTOMERNAME, ORDERSTATE, CONFIRMATIONID FROM TBL_SIPARIS_PLATFORM_MAIN "
        "WHERE PLATFORMTYPE = ? AND CREATEDATE > ? ORDER BY CREATEDATE, ID",
        {DbValue::Int(platformType), DbValue::Date(since)});
    auto text = [&](std::size_t row, const char* column) {
        const DbValue& value = rows.Value(row, column);
        return value.IsNull() ? std::string() : value.AsString();
    };
    std::vector<StoredOrderState> orders;
    for (std::size_t row = 0; row < rows.RowCount(); ++row)
        orders.push_back({static_cast<int>(rows.Value(row, "ID").AsInt()), platformType, text(row, "ORDERID"),
                          text(row, "CUSTOMERNAME"), static_cast<int>(rows.Value(row, "ORDERSTATE").AsInt()),
                          text(row, "CONFIRMATIONID")});
    return orders;
}

bool ApplyPlatformCancellation(TSiparisEntegrasyon& client, TConnection& connection,
                               const StoredOrderState& order, const std::string& reason,
                               const std::function<void()>& beforeChange) {
    const ResultSet now = connection.Query("SELECT ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?",
                                           {DbValue::Int(order.siparisId)});
    if (now.RowCount() == 0 || !OpenForPlatformCancel(static_cast<int>(now.Value(0, "ORDERSTATE").AsInt())))
        return false;
    if (beforeChange) beforeChange();
    // The base update only: the platform cancelled the order, it is not told back.
    client.TSiparisEntegrasyon::ChangeStatus(order.platformType, order.orderId, order.orderId,
                                             TSiparisDurumu::stIptalEdildi, "", "", "",
                                             reason.empty() ? kPlatformCancelledText : reason, "");
    return true;
}

}  // namespace od
