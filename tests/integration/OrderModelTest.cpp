/*
 * Checks the order model in memory without any relay or database: the defaults of a fresh order,
 * ownership of a tree of orders, lines and options by a result set, and success judged by
 * ErrorMessage alone. It also covers catalogue products with their options and cancel reasons, the
 * mapping between order states, ordinals and display texts, and platform codes to section and
 * display names.
 */
#include <gtest/gtest.h>

#include "integration/OrderModel.h"

namespace od {
namespace {

TEST(OrderModel, FreshOrderStartsScheduledAtCreationWithEmptyLists) {
    FakeClock clock;
    TOrder order(clock);
    // The schedule date comes from the clock passed to the constructor, read as local time.
    EXPECT_DOUBLE_EQ(order.scheduledDate, LocalNow(clock));
    // Guards against the equality above passing only because both sides are zero.
    EXPECT_NE(order.scheduledDate, 0.0);
    EXPECT_EQ(order.SubeId, 0);
    EXPECT_FALSE(order.isEcoFriendly);
    EXPECT_FALSE(order.doNotKnock);
    EXPECT_FALSE(order.isScheduled);
    EXPECT_TRUE(order.ProductList.empty());
    EXPECT_EQ(order.OrderTotal, Currency{});
}

TEST(OrderModel, ResultSetOwnsTheWholeTree) {
    // Two orders of three lines with options each; the leak checker of the sanitizer build
    // proves that dropping the holder frees every order, line and option.
    auto result = std::make_unique<TSiparisResultSet<TOrder>>();
    FakeClock clock;
    for (int o = 0; o < 2; ++o) {
        // emplace_back returns a reference to the new unique_ptr, dereferenced here to fill the
        // order in place.
        auto& order = *result->Results().emplace_back(std::make_unique<TOrder>(clock));
        order.Id = "order-" + std::to_string(o);
        for (int l = 1; l <= 3; ++l) {
            auto& line = order.AddProduct();
            line.OrderIndex = l;
            line.Quantity = 1.5;
            line.AddOption().Name = "Acı sos";
            line.AddOption().Name = "Soğansız";
        }
    }
    ASSERT_EQ(result->Results().size(), 2u);
    EXPECT_EQ(result->Results()[1]->ProductList[2]->OptionList.size(), 2u);
    EXPECT_DOUBLE_EQ(result->Results()[0]->ProductList[0]->Quantity, 1.5);
    // Dropping the holder is the step the leak checker judges; nothing else here keeps a pointer
    // into the tree.
    result.reset();
}

TEST(OrderModel, SuccessIsDecidedByErrorMessageAlone) {
    // Both result sets hold "OK"; only ErrorMessage differs, so Succeeded ignores the results.
    TSiparisResultSet<std::string> ok;
    ok.Results().push_back("OK");
    EXPECT_TRUE(ok.Succeeded());

    TSiparisResultSet<std::string> failed;
    failed.Results().push_back("OK");
    failed.ErrorMessage = "Token Alınamadı";
    EXPECT_FALSE(failed.Succeeded());
}

TEST(OrderModel, CatalogueProductOwnsOptions) {
    TSiparisProduct product("p1", "Lahmacun", "İnce hamur", "LAH", 95.5);
    product.Options().push_back(std::make_unique<TSiparisOption>("o1", "Ekstra acı", 5));
    EXPECT_EQ(product.Id(), "p1");
    EXPECT_EQ(product.Kod(), "LAH");
    EXPECT_DOUBLE_EQ(product.Price(), 95.5);
    ASSERT_EQ(product.Options().size(), 1u);
    EXPECT_EQ(product.Options()[0]->Name(), "Ekstra acı");

    TCancelReason reason("7", "Müşteri vazgeçti");
    EXPECT_EQ(reason.Id(), "7");
    EXPECT_EQ(reason.Message(), "Müşteri vazgeçti");
}

TEST(OrderModel, StateDescriptionsAndOrdinals) {
    struct Case {
        int ordinal;
        const char* text;
    } cases[] = {
        {0, "BEKLİYOR"}, {1, "HAZIRLANIYOR"}, {2, "YOLA ÇIKTI"}, {3, "TESLİM EDİLDİ"}, {4, "İPTAL EDİLDİ"},
        {5, ""},  // assigned to a branch: valid, but the desk shows no text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ordinal);
        // The ordinals 0 to 5 map to states and back; 6 and -1 give no state.
        auto state = SiparisDurumuFromOrdinal(c.ordinal);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(Ordinal(*state), c.ordinal);
        EXPECT_EQ(SiparisDurumuText(*state), c.text);
    }
    EXPECT_FALSE(SiparisDurumuFromOrdinal(6).has_value());
    EXPECT_FALSE(SiparisDurumuFromOrdinal(-1).has_value());
}

TEST(OrderModel, PlatformCodes) {
    struct Case {
        int code;
        const char* section;
        const char* name;
    } cases[] = {
        {0, "YEMEKSEPETI", "Yemeksepeti"},
        {4, "GETIRYEMEK", "Getir Yemek"},
        {5, "TRENDYOLYEMEK", "Trendyol Yemek"},
        {2, "", ""},  // present in old databases, served by no client
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Sections are uppercase names and names are display names; an unserved code gives empty
        // strings for both.
        EXPECT_EQ(PlatformSection(c.code), c.section);
        EXPECT_EQ(PlatformName(c.code), c.name);
    }
}

}  // namespace
}  // namespace od
