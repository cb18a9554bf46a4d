// Today's orders with products of no printer group: the board's marks and each platform's
// count, and what a match made since changes.
#include <cmath>

#include "desk/UnmatchedProducts.h"
#include "tests/desk/BoardFixture.h"

namespace od::testing {
namespace {

class UnmatchedBoard : public BoardFixture {
protected:
    // An order of the platform stored `daysAgo` before the test's now, with its lines.
    int Order(int platform, double daysAgo, std::vector<std::pair<const char*, const char*>> lines) {
        conn_.Execute(
            "INSERT INTO TBL_SIPARIS_PLATFORM_MAIN (PLATFORMTYPE, ORDERID, CREATEDATE) VALUES (?, ?, ?)",
            {DbValue::Int(platform), DbValue::Text("U" + std::to_string(++orders_)),
             DbValue::Date(LocalNow(clock_) - daysAgo)});
        const auto id = static_cast<int>(
            conn_.Query("SELECT MAX(ID) FROM TBL_SIPARIS_PLATFORM_MAIN").rows.at(0).at(0).AsInt());
        for (const auto& [product, name] : lines)
            conn_.Execute(
                "INSERT INTO TBL_SIPARIS_PLATFORM_DETAY (BELGEID, PRODUCTID, NAME) VALUES (?, ?, ?)",
                {DbValue::Int(id), DbValue::Text(product), DbValue::Text(name)});
        return id;
    }
    void Look(bool again = false) {
        board_->RefreshList();
        if (again) board_->ForgetUnmatched();
        board_->RefreshUnmatched(std::floor(LocalNow(clock_)));
    }
    int orders_ = 0;
};

TEST_F(UnmatchedBoard, TodaysOrdersCountTheirPlatformsUnmatchedProductsAndMarkTheirRows) {
    // Yemeksepeti's own ids find their stock items as the others' do; Şalgam Suyu is matched nowhere.
    const int ys = Order(kPlatformYemekSepeti, 0, {{"P1011", "Şalgam Suyu"}, {"P1001", "Adana Kebap"}});
    const int ty = Order(kPlatformTrendyolYemek, 0, {{"1011", "Şalgam Suyu"}, {"1016", "Patlıcan Kebabı"}});
    const int ty2 = Order(kPlatformTrendyolYemek, 0, {{"1016", "Patlıcan Kebabı"}});
    const int matched = Order(kPlatformGetirYemek, 0, {{"64b7e3f2a9c41d00b1001010", "Ayran"}});
    Order(kPlatformTrendyolYemek, 1.5, {{"1018", "Tavuk Kanat"}});  // not today's
    Look();

    struct Case {
        int platform;
        std::vector<std::string> today;
    } cases[] = {
        {kPlatformYemekSepeti, {"Şalgam Suyu"}},
        {kPlatformTrendyolYemek, {"Şalgam Suyu", "Patlıcan Kebabı"}},
        {kPlatformGetirYemek, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(board_->UnmatchedToday(c.platform), c.today);
    }
    const std::map<int, std::vector<std::string>> marks{
        {ys, {"Şalgam Suyu"}}, {ty, {"Şalgam Suyu", "Patlıcan Kebabı"}}, {ty2, {"Patlıcan Kebabı"}}};
    EXPECT_EQ(board_->UnmatchedProducts(), marks);
    EXPECT_EQ(board_->UnmatchedProducts().count(matched), 0u);

    // Matched for Trendyol Yemek since: looked at again, only Patlıcan Kebabı is left there.
    conn_.Execute(
        "INSERT INTO TBL_STOK_YEMEK_SEPETI_ESLESME (YEMEKSEPETIID, BARKOD) VALUES ('1011', '8690000000134')");
    Look();
    EXPECT_EQ(board_->UnmatchedToday(kPlatformTrendyolYemek).size(), 2u) << "seen orders are not read again";
    Look(true);
    EXPECT_EQ(board_->UnmatchedToday(kPlatformTrendyolYemek), std::vector<std::string>{"Patlıcan Kebabı"});
    EXPECT_EQ(board_->UnmatchedProducts().at(ty), std::vector<std::string>{"Patlıcan Kebabı"});
    EXPECT_EQ(board_->UnmatchedToday(kPlatformYemekSepeti), std::vector<std::string>{"Şalgam Suyu"});

    // The same products over a week, with how many orders had each.
    const auto week = UnmatchedOrderProducts(conn_, kPlatformTrendyolYemek, LocalNow(clock_) - 7);
    ASSERT_EQ(week.size(), 2u);
    EXPECT_EQ(week[0].productId, "1018");  // the oldest order first
    EXPECT_EQ(week[1].name, "Patlıcan Kebabı");
    EXPECT_EQ(week[1].orders, 2);
}

}  // namespace
}  // namespace od::testing
