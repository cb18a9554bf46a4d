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

std::string AppliedCancellation::BannerText() const {
    const std::string when = FormatTurkish(at);  // "dd.MM.yyyy HH:mm:ss"
    return Line() + (when.size() >= 16 ? ", " + when.substr(11, 5) : std::string());
}

std::vector<StoredOrderState> RecentStoredOrders(TConnection& connection, int platformType, TDateTime since,
                                                 int commandTimeout) {
    TStoredProc list(connection, "SP_SIPARIS_PLATFORM_MAIN_DATE_LIST");
    list.SetCommandTimeout(commandTimeout);
    list.Refresh();
    list.SetParam("@CREATEDATE", DbValue::Date(since));
    list.SetParam("@PLATFORMTYPE", DbValue::Int(platformType));
    const ResultSet rows = list.Open();
    std::vector<StoredOrderState> orders;
    for (std::size_t row = 0; row < rows.RowCount(); ++row)
        orders.push_back({static_cast<int>(rows.Value(row, "ID").AsInt()), platformType,
                          rows.Value(row, "ORDERID").AsString(), rows.Value(row, "CUSTOMERNAME").AsString(),
                          static_cast<int>(rows.Value(row, "ORDERSTATE").AsInt())});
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
