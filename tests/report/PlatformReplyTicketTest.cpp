// A Trendyol Yemek package paid at the door with a meal card, fetched from the simulated
// platform, stored as the desk stores it and prepared with the default templates: the courier
// reads what to collect, the cook every choice of the menu, nobody the units the platform
// cancelled, and the order ticket adds up from its lines through its discounts to its total.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "OrderFolderFixture.h"
#include "ReportTestSupport.h"
#include "app/dmdPrj.h"
#include "integration/HttpTransport.h"
#include "integration/OrderPersistence.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"
#include "settings/untGeneral.h"
#include "tools/RenderCommand.h"
#include "tools/sim/PlatformSimulator.h"

namespace od::report::test {
namespace {

namespace fs = std::filesystem;

// The documented package with its dishes on the demo menu: Adana (Mutfak), Künefe (Tatlı),
// Ayran (Bar), and a salad whose only unit the platform cancelled.
Json MealCardPackage() {
    std::ifstream in(std::string(OD_TEST_DATA_DIR) + "/trendyol_package_at_door.json");
    std::stringstream s;
    s << in.rdbuf();
    Json p = Json::parse(s.str())["content"][0];
    const int dishes[] = {1001, 1009, 1010, 1008};
    for (std::size_t i = 0; i < std::size(dishes); ++i) p["lines"][i]["productId"] = dishes[i];
    return p;
}

class PlatformReplyTicketTest : public OrderFolderFixture {
protected:
    void SetUp() override {
        OrderFolderFixture::SetUp();
        settings_ = std::make_unique<SettingsStore>(dir_);
        dm_.Connect(*settings_);
        sim_.Start();
        sim_.WriteSettings(*settings_);
        Json package = MealCardPackage();
        package["storeId"] = std::stoll(sim_.Credentials().trendyolStoreId);
        sim_.AddTrendyolPackage(package);
        // Fetched, accepted and stored as a tick of the desk does it.
        TClientContext context{*settings_, &dm_.connDB, clock_, transport_, dir_};
        TSiparisTrendyolYemekEntegrasyon client(context, false);
        const auto orders = client.GetOrders();
        ASSERT_TRUE(orders->ErrorMessage.empty()) << orders->ErrorMessage;
        const auto saved = SaveOrders(client, orders->Results());
        ASSERT_TRUE(saved->ErrorMessage.empty()) << saved->ErrorMessage;
        const ResultSet row = dm_.connDB.Query(
            "SELECT ID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = 5 AND ORDERID = '3602001'");
        ASSERT_EQ(row.RowCount(), 1u);
        row_ = row.Value(0, "ID").AsString();
    }
    void TearDown() override { sim_.Stop(); }

    PreparedPage Prepare(const char* templ, const std::string& groups, const char* picture) {
        const fs::path file = ResolveTemplate(dir_, templ);
        const ReportData data = OrderReportData(dm_.connDB, row_, TicketKindOf(file), groups);
        const PreparedReport r =
            PrepareReport(*ReadTemplateFile(QString::fromStdString(file.string())), data);
        EXPECT_EQ(r.pages.size(), 1u);
        // ORDERDESK_SCREENSHOTS=DIR keeps a picture of the ticket for the README.
        if (const QString dir = qEnvironmentVariable("ORDERDESK_SCREENSHOTS"); picture && !dir.isEmpty())
            RenderPageImage(r.pages.at(0), 150).save(dir + u'/' + QString::fromLatin1(picture));
        return r.pages.at(0);
    }

    std::unique_ptr<SettingsStore> settings_;
    TdmdPrj dm_;
    FakeClock clock_;
    sim::PlatformSimulator sim_{clock_};
    SystemHttpTransport transport_{HttpTransportOptions::WithTimeout(std::chrono::seconds(60))};
    std::string row_;
};

QString Joined(const PreparedPage& page, const char* object) {
    return LinesOf(page, QString::fromLatin1(object)).join(u' ');
}

TEST_F(PlatformReplyTicketTest, OrderTicketSaysWhatToCollectAndAddsUp) {
    const PreparedPage page = Prepare("ONLINESIPARIS.FR3", "", "ticket-order-meal-card.png");
    const QStringList text = PageText(page);
    for (const char* expected : {"Ödeme: Kapıda Pluxee Kart", "Künefe", "Ayran", "318,00 TL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.join(u'|').toStdString();
    EXPECT_TRUE(Joined(page, "mmName").startsWith(QString::fromUtf8("Adana Menü (Kola")));
    EXPECT_FALSE(text.join(u' ').contains(QString::fromUtf8("Çoban Salata")));
    // The lines, "Ara Toplam" and each discount, then the total: 225 + 90 + 20 = 335; 335 - 15 - 2 = 318.
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmPrice")), (QStringList{"225,00", "90,00", "20,00"}));
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmSumNames")),
              (QStringList{"Ara Toplam", QString::fromUtf8("Hoş geldin kuponu"), "Trendyol'dan %10"}));
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmSumAmounts")), (QStringList{"335,00", "-15,00", "-2,00"}));
    EXPECT_EQ(Joined(page, "mmTotal"), QStringLiteral("318,00 TL"));
    // The sums sit above the total, not over it.
    EXPECT_LT(TextsOf(page, QStringLiteral("mmSumAmounts")).back()->rect.bottom(),
              TextsOf(page, QStringLiteral("mmTotal")).at(0)->rect.top() + 0.5);
}

// The platform's couriers get the address from the platform: the ticket says who collects it
// instead of printing the package's placeholder.
TEST_F(PlatformReplyTicketTest, APlatformCouriersPackageShowsNoPlaceholderAddress) {
    dm_.connDB.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET DELIVERYTYPE = 'GO' WHERE ID = ?",
                       {DbValue::Text(row_)});
    const PreparedPage page = Prepare("ONLINESIPARIS.FR3", "", nullptr);
    EXPECT_EQ(Joined(page, "mmAddress"), QString::fromUtf8("Adres: Platform kuryesi teslim alacak"));
}

TEST_F(PlatformReplyTicketTest, KitchenTicketShowsEveryChoiceAndNoCancelledUnit) {
    const PreparedPage page = Prepare("ONLINEGRUPSIPARIS.FR3", "1,3,", "ticket-kitchen-meal-card.png");
    const QString names = Joined(page, "mmName");
    EXPECT_TRUE(
        names.contains(QString::fromUtf8("Adana Menü (Kola (Büyük Boy (Buzsuz ) ) - Patates Kızartması")))
        << names.toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("Tuz olmasın"))) << names.toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("Soğan olmasın"))) << names.toStdString();
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmOption")),
              (QStringList{QString::fromUtf8("+ Kola: Limon"), QString::fromUtf8("+ Ekstra Lavaş")}));
    // One Adana and one Künefe: their cancelled units are not made; the cancelled salad is not there.
    EXPECT_EQ(LinesOf(page, QStringLiteral("mmQty")), (QStringList{"1 x", "1 x"}));
    EXPECT_FALSE(PageText(page).join(u' ').contains(QString::fromUtf8("Çoban Salata")));
}

}  // namespace
}  // namespace od::report::test
