#pragma once
// A real embedded POS database in a temp folder, opened the way the desk opens it,
// with the embedded clock fixed, and short helpers to call its procedures.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "os/Clock.h"
#include "pos/Database.h"
#include "pos/embedded/DemoData.h"
#include "pos/embedded/EmbeddedClock.h"
#include "settings/DateTime.h"

namespace od::testing_embedded {

namespace fs = std::filesystem;

using Params = std::vector<std::pair<std::string, DbValue>>;

class EmbeddedDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("od_embedded_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
        SetEmbeddedClock(&clock);
        conn.SetConnectionString("Provider=SQLite;Data Source=" + (dir_ / "pos.db").string());
        conn.SetCreateMissingDatabase(true);
        conn.Open();
    }
    void TearDown() override {
        conn.Close();
        SetEmbeddedClock(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void LoadDemo() { CreateDemoData(conn.Backend(), clock); }

    // Runs a procedure with only these parameters set; *ret gets @RETURN_VALUE.
    ResultSet Call(const std::string& proc, const Params& params = {}, std::int64_t* ret = nullptr) {
        TStoredProc sp(conn, proc);
        sp.Refresh();
        for (const auto& [name, value] : params) sp.SetParam(name, value);
        ResultSet rs = sp.Open();
        if (ret) *ret = sp.ReturnValue();
        return rs;
    }
    std::int64_t Exec(const std::string& proc, const Params& params) {
        std::int64_t ret = 0;
        Call(proc, params, &ret);
        return ret;
    }

    // A Getir Yemek order header as order persistence writes it.
    static Params Header(int platform, const std::string& orderId, const std::string& customer = "Ayşe Kaya") {
        return {{"@PLATFORMTYPE", DbValue::Int(platform)},
                {"@ORDERID", DbValue::Text(orderId)},
                {"@MESSAGEID", DbValue::Text("0")},
                {"@RESTAURANTNAME", DbValue::Text("Merkez")},
                {"@CUSTOMERNAME", DbValue::Text(customer)},
                {"@PAYMENTNOTE", DbValue::Text("Kapıda Nakit")},
                {"@ORDERTOTAL", DbValue::Money(Currency::FromRaw(4'255'000))},
                {"@CUSTOMERPHONE", DbValue::Text("0532 000 11 22")},
                {"@CUSTOMERPHONE2", DbValue::Text("")},
                {"@PROMOCODE", DbValue::Text("")},
                {"@CITY", DbValue::Text("İstanbul")},
                {"@REGION", DbValue::Text("Beşiktaş")},
                {"@ORGANIZATION", DbValue::Text("")},
                {"@ADDRESS", DbValue::Text("Yıldız Mah. Çırağan Cad. No:5 D:3")},
                {"@ADDRESSDESCIPTION", DbValue::Text("Zil çalışmıyor")},
                {"@PAYMENTMETHODID", DbValue::Int(3)},
                {"@DELIVERYTIME", DbValue::Date(EncodeDateTime(2026, 1, 1, 12, 30))},
                {"@CHANGEINTOTAL", DbValue::Text("0")},
                {"@ORDERNOTE", DbValue::Text("Servis istemiyorum")},
                {"@ORDERSTATE", DbValue::Int(1)},
                {"@KURYEADI", DbValue::Text("")},
                {"@DELIVERYTYPE", DbValue::Text("1")},
                {"@CONFIRMATIONID", DbValue::Text("G-" + orderId)},
                {"@ISECOFRIENDLY", DbValue::Bool(true)},
                {"@DONOTKNOCK", DbValue::Bool(false)},
                {"@ISSCHEDULED", DbValue::Bool(false)},
                {"@SCHEDULEDDATE", DbValue::Date(EncodeDateTime(2026, 1, 1, 12, 30))}};
    }
    static Params With(Params p, const std::string& name, DbValue value) {
        for (auto& [n, v] : p)
            if (n == name) {
                v = std::move(value);
                return p;
            }
        p.emplace_back(name, std::move(value));
        return p;
    }

    std::int64_t InsertOrder(const Params& header) {
        return Exec("SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1", header);
    }
    std::int64_t InsertLine(std::int64_t orderId, const std::string& productId, const std::string& name, int index,
                            double quantity = 1) {
        return Exec("SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1",
                    {{"@BELGEID", DbValue::Int(orderId)},
                     {"@PRODUCTID", DbValue::Text(productId)},
                     {"@NAME", DbValue::Text(name)},
                     {"@PRICE", DbValue::Money(Currency::FromUnits(100))},
                     {"@LISTPRICE", DbValue::Money(Currency::FromUnits(100) * quantity)},
                     {"@QUANTITY", DbValue::Float(quantity)},
                     {"@ORDERINDEX", DbValue::Int(index)},
                     {"@ISLEMID", DbValue::Text("line-" + std::to_string(index))}});
    }
    void InsertOption(std::int64_t lineId, const std::string& optionId, const std::string& name) {
        Exec("SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1", {{"@DETAYID", DbValue::Int(lineId)},
                                                            {"@OPTIONID", DbValue::Text(optionId)},
                                                            {"@NAME", DbValue::Text(name)}});
    }

    std::int64_t Count(const std::string& table) {
        return conn.Query("SELECT COUNT(*) AS N FROM " + table).Value(0, "N").AsInt();
    }
    static std::vector<std::string> Column(const ResultSet& rs, const std::string& column) {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < rs.RowCount(); ++i) v.push_back(rs.Value(i, column).AsString());
        return v;
    }

    FakeClock clock;
    TConnection conn;

private:
    fs::path dir_;
};

}  // namespace od::testing_embedded
