#include "desk/UnmatchedProducts.h"

#include <algorithm>

namespace od {

std::vector<UnmatchedProduct> UnmatchedOrderProducts(TConnection& connection, int platformType,
                                                     TDateTime since) {
    TStoredProc orders(connection, "SP_SIPARIS_PLATFORM_MAIN_DATE_LIST");
    orders.Refresh();
    orders.SetParam("@CREATEDATE", DbValue::Date(since));
    orders.SetParam("@PLATFORMTYPE", DbValue::Int(platformType));
    const ResultSet rows = orders.Open();
    std::vector<UnmatchedProduct> out;
    if (rows.ColumnIndex("ID") < 0) return out;
    TStoredProc lines(connection, "SP_SIPARIS_PLATFORM_DETAY_LIST;1");
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
        lines.Refresh();
        lines.SetParam("@BELGEID", rows.Value(r, "ID"));
        const ResultSet l = lines.Open();
        if (l.ColumnIndex("GRUPID") < 0) return out;  // a POS that does not say: nothing to tell
        const bool withId = l.ColumnIndex("PRODUCTID") >= 0, named = l.ColumnIndex("NAME") >= 0;
        std::vector<std::size_t> seen;  // of this order, counted once
        for (std::size_t i = 0; i < l.RowCount(); ++i) {
            const DbValue& group = l.Value(i, "GRUPID");
            if (!group.IsNull() && group.AsString().find_first_not_of(' ') != std::string::npos) continue;
            const std::string id = withId ? l.Value(i, "PRODUCTID").AsString() : std::string();
            const std::string name = named ? l.Value(i, "NAME").AsString() : std::string();
            auto it = std::find_if(out.begin(), out.end(), [&](const UnmatchedProduct& p) {
                return id.empty() ? p.name == name : p.productId == id;
            });
            if (it == out.end()) it = out.insert(out.end(), UnmatchedProduct{id, name, 0});
            const auto at = static_cast<std::size_t>(it - out.begin());
            if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
            seen.push_back(at);
            ++it->orders;
        }
    }
    return out;
}

}  // namespace od
