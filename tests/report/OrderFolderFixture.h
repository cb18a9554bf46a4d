#pragma once
// A demo program folder (db-init: embedded POS database, settings, default templates) with
// one Trendyol Yemek order of three lines in three printer groups: Adana Kebap (Mutfak,
// group 1) with two options, Ayran (Bar, group 2), Künefe (Tatlı, group 3) with one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tools/DeskCommands.h"

namespace od::report::test {

class OrderFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        dir_ = std::filesystem::path(tmp_.path().toStdString()) / "desk";
        Run({"db-init", dir_.string()});  // gives the folder the default templates in Print
        order_ = Insert({"SP_SIPARIS_PLATFORM_MAIN_INSERT_UPDATE;1", "@PLATFORMTYPE=5", "@ORDERID=TY-778",
                         "@CUSTOMERNAME=Mehmet Öztürk", "@CUSTOMERPHONE=0555 444 33 22",
                         "@ADDRESS=Bağdat Cad. No: 5", "@ORDERNOTE=Çatal bıçak istemiyorum",
                         "@ORDERTOTAL=825", "@ORDERSTATE=1"});
        const auto line = [&](const char* product, const char* name, int index, const char* qty,
                              const char* total) {
            return Insert({"SP_SIPARIS_PLATFORM_DETAY_INSERT_UPDATE;1", "@BELGEID=" + std::to_string(order_),
                           std::string("@PRODUCTID=") + product, std::string("@NAME=") + name,
                           "@ORDERINDEX=" + std::to_string(index), std::string("@QUANTITY=") + qty,
                           std::string("@PRICE=") + total, std::string("@LISTPRICE=") + total, "@PORTION=1"});
        };
        int optionId = 0;
        const auto option = [&](std::int64_t lineId, const char* name) {
            Insert({"SP_SIPARIS_PLATFORM_OPTION_INSERT_UPDATE;1", "@DETAYID=" + std::to_string(lineId),
                    "@OPTIONID=o" + std::to_string(++optionId), std::string("@NAME=") + name});
        };
        const auto adana = line("8690000000011", "Adana Kebap", 1, "2", "640");  // Mutfak (group 1)
        option(adana, "Acılı");
        option(adana, "Ekstra Lavaş");
        line("8690000000127", "Ayran", 2, "1", "35");                        // Bar (group 2)
        const auto kunefe = line("8690000000189", "Künefe", 3, "1", "150");  // Tatlı (group 3)
        option(kunefe, "Dondurmalı");
    }

    std::string Run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int rc = RunDeskCommand(args, out, err);
        EXPECT_EQ(rc, 0) << err.str();
        return out.str();
    }
    std::int64_t Insert(std::vector<std::string> args) {
        args.insert(args.begin(), {"proc", dir_.string()});
        return nlohmann::json::parse(Run(args))["return"].get<std::int64_t>();
    }

    QTemporaryDir tmp_;
    std::filesystem::path dir_;
    std::int64_t order_ = 0;
};

}  // namespace od::report::test
