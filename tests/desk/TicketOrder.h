#pragma once
// An order of three lines in the demo database's three printer groups, written through the
// POS's own procedures: Adana Kebap (Mutfak, group 1) with "Acılı" and "Ekstra Lavaş", Ayran
// (Bar, group 2), Künefe (Tatlı, group 3) with "Dondurmalı". Trendyol Yemek order "TY-778",
// number "T778", customer "Mehmet Öztürk". Returns the order's row id.
#include <cstdint>
#include <utility>
#include <vector>

#include "pos/Database.h"

namespace od::testing {

inline std::int64_t InsertTicketOrder(TConnection& conn) {
    const auto exec = [&](const char* proc, const std::vector<std::pair<const char*, DbValue>>& params) {
        TStoredProc sp(conn, proc);
        sp.Refresh();
        for (const auto& [name, value] : params) sp.SetParam(name, value);
        sp.ExecProc();
        return sp.ReturnValue();
    };
    const std::int64_t order =
        exec("SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1",
             {{"@PLATFORMTYPE", DbValue::Int(5)}, {"@ORDERID", DbValue::Text("TY-778")},
              {"@CUSTOMERNAME", DbValue::Text("Mehmet Öztürk")}, {"@ORDERSTATE", DbValue::Int(1)},
              {"@CONFIRMATIONID", DbValue::Text("T778")}});
    const auto line = [&](const char* product, const char* name, int index) {
        return exec("SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1",
                    {{"@BELGEID", DbValue::Int(order)}, {"@PRODUCTID", DbValue::Text(product)},
                     {"@NAME", DbValue::Text(name)}, {"@ORDERINDEX", DbValue::Int(index)},
                     {"@QUANTITY", DbValue::Float(1)}, {"@PRICE", DbValue::Money(Currency::FromUnits(100))}});
    };
    const auto option = [&](std::int64_t detail, const char* name) {
        exec("SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1",
             {{"@DETAYID", DbValue::Int(detail)}, {"@OPTIONID", DbValue::Text(name)}, {"@NAME", DbValue::Text(name)}});
    };
    const auto adana = line("8690000000011", "Adana Kebap", 1);
    option(adana, "Acılı");
    option(adana, "Ekstra Lavaş");
    line("8690000000127", "Ayran", 2);
    option(line("8690000000189", "Künefe", 3), "Dondurmalı");
    return order;
}

}  // namespace od::testing
