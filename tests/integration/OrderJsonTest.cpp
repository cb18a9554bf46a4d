// The order journal's format keeps every member of an order: an order whose members are all
// set, none to its default and no two alike, reads back equal member by member.
#include <set>

#include <gtest/gtest.h>

#include "integration/OrderJson.h"

namespace od {
namespace {

// The sizes say when the model gains a member: set it in EveryMemberSet, compare it in
// ExpectSame, then update the size here.
#if defined(__GLIBCXX__) && defined(__x86_64__)
static_assert(sizeof(TOrderOption) == 96, "a member was added to TOrderOption");
static_assert(sizeof(TOrderProduct) == 288, "a member was added to TOrderProduct");
static_assert(sizeof(TOrder) == 824, "a member was added to TOrder");
#endif

// Gives every member a value that is not its default and unlike any other member's, so a member
// the journal drops, or swaps with another, shows up as a mismatch.
std::unique_ptr<TOrder> EveryMemberSet() {
    auto o = std::make_unique<TOrder>(46086.5123456789);  // scheduledDate
    o->CustomerType = 3;
    o->ChangeInTotal = "500 TL bozuk";
    o->RestaurantName = "Köfteci Şükrü";
    o->PromoCode = "İNDİRİM10";
    // Many significant digits and a value different from scheduledDate, so any rounding in the
    // text form fails the exact comparison.
    o->DeliveryTime = 46086.49999999;
    o->AddressId = "adr-9";
    o->CustomerName = "Ayşe Çağlar";
    o->AddressDescription = "Zili çalmayın";
    o->Id = "pkg-77";
    o->CustomerPhone2 = "0532 000 00 02";
    o->RestaurantCatalog = "katalog-4";
    o->Organization = "Getir";
    o->MessageId = "msg-5";
    o->Address = "Atatürk Cd. 1";
    o->City = "İzmir";
    o->CustomerPhone = "0532 000 00 01";
    o->CustomerId = "müşteri-8";
    o->RestaurantCategory = "Kebap";
    o->Region = "Karşıyaka";
    // Set from raw units, so the comparison sees the stored value itself and not a rounded
    // decimal.
    o->OrderTotal = Currency::FromRaw(1234567);
    o->PaymentMethodId = 7;
    o->PaymentNote = "Kapıda kart";
    o->OrderNote = "Acısız olsun";
    o->Currency = "TRY";
    o->ConfirmationId = "K7Q2";
    o->OrderNumber = "10987654321";
    o->DeliveryType = "restoran";
    // Code 5, not 0: the Yemeksepeti code is 0, so a dropped member could pass as its default.
    o->PlatformType = kPlatformTrendyolYemek;
    o->SubeId = 12;
    // All three flags default to false in a fresh order, so true is the value that proves they
    // were carried.
    o->doNotKnock = true;
    o->isEcoFriendly = true;
    o->isScheduled = true;
    o->orderStatus = 1500;
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        TOrderProduct& p = o->AddProduct();
        p.Name = "Lahmacun " + n;
        p.ListPrice = Currency::FromRaw(98765 + i);
        // Negative raw prices (-6 and -7) check that the sign survives the round trip.
        p.Price = Currency::FromRaw(-5 - i);
        p.OptionIds = "o1,o2/" + n;
        p.id = "line-" + n;
        p.ProductId = "prd-" + n;
        // Gives 1.5 and 3.0, so a fractional quantity is covered.
        p.Quantity = 1.5 * i;
        p.ProductOptionId = "po-" + n;
        p.PromoParentIndex = 20 + i;
        p.ParentIndex = 30 + i;
        p.Options = "Acılı/" + n;
        p.OrderIndex = 40 + i;
        p.Note = "soğansız " + n;
        for (int k = 1; k <= 2; ++k) {
            TOrderOption& opt = p.AddOption();
            // Ids that embed both the line and the option number make a reordering within or
            // across lines fail.
            opt.ProductOrderId = "line-" + n + "/" + std::to_string(k);
            opt.Name = "Ayran " + std::to_string(k);
            opt.Id = "opt-" + n + std::to_string(k);
        }
    }
    return o;
}

// Compares with exact equality, as do the other overloads, doubles included, so the journal must
// carry values without loss.
void ExpectSame(const TOrderOption& back, const TOrderOption& sent) {
    EXPECT_EQ(back.ProductOrderId, sent.ProductOrderId);
    EXPECT_EQ(back.Name, sent.Name);
    EXPECT_EQ(back.Id, sent.Id);
}

void ExpectSame(const TOrderProduct& back, const TOrderProduct& sent) {
    EXPECT_EQ(back.Name, sent.Name);
    EXPECT_EQ(back.ListPrice, sent.ListPrice);
    EXPECT_EQ(back.Price, sent.Price);
    EXPECT_EQ(back.OptionIds, sent.OptionIds);
    EXPECT_EQ(back.id, sent.id);
    EXPECT_EQ(back.ProductId, sent.ProductId);
    EXPECT_EQ(back.Quantity, sent.Quantity);
    EXPECT_EQ(back.ProductOptionId, sent.ProductOptionId);
    EXPECT_EQ(back.PromoParentIndex, sent.PromoParentIndex);
    EXPECT_EQ(back.ParentIndex, sent.ParentIndex);
    EXPECT_EQ(back.Options, sent.Options);
    EXPECT_EQ(back.OrderIndex, sent.OrderIndex);
    EXPECT_EQ(back.Note, sent.Note);
    // ASSERT returns from this helper on a size mismatch, which keeps the indexing below within
    // bounds.
    ASSERT_EQ(back.OptionList.size(), sent.OptionList.size());
    for (std::size_t i = 0; i < sent.OptionList.size(); ++i) {
        // Labels any failure inside with the option index; nested with the line trace from the
        // order overload.
        SCOPED_TRACE("option " + std::to_string(i));
        ExpectSame(*back.OptionList[i], *sent.OptionList[i]);
    }
}

void ExpectSame(const TOrder& back, const TOrder& sent) {
    EXPECT_EQ(back.CustomerType, sent.CustomerType);
    EXPECT_EQ(back.ChangeInTotal, sent.ChangeInTotal);
    EXPECT_EQ(back.RestaurantName, sent.RestaurantName);
    EXPECT_EQ(back.PromoCode, sent.PromoCode);
    EXPECT_EQ(back.DeliveryTime, sent.DeliveryTime);
    EXPECT_EQ(back.AddressId, sent.AddressId);
    EXPECT_EQ(back.CustomerName, sent.CustomerName);
    EXPECT_EQ(back.AddressDescription, sent.AddressDescription);
    EXPECT_EQ(back.Id, sent.Id);
    EXPECT_EQ(back.CustomerPhone2, sent.CustomerPhone2);
    EXPECT_EQ(back.RestaurantCatalog, sent.RestaurantCatalog);
    EXPECT_EQ(back.Organization, sent.Organization);
    EXPECT_EQ(back.MessageId, sent.MessageId);
    EXPECT_EQ(back.Address, sent.Address);
    EXPECT_EQ(back.City, sent.City);
    EXPECT_EQ(back.CustomerPhone, sent.CustomerPhone);
    EXPECT_EQ(back.CustomerId, sent.CustomerId);
    EXPECT_EQ(back.RestaurantCategory, sent.RestaurantCategory);
    EXPECT_EQ(back.Region, sent.Region);
    EXPECT_EQ(back.OrderTotal, sent.OrderTotal);
    EXPECT_EQ(back.PaymentMethodId, sent.PaymentMethodId);
    EXPECT_EQ(back.PaymentNote, sent.PaymentNote);
    EXPECT_EQ(back.OrderNote, sent.OrderNote);
    EXPECT_EQ(back.Currency, sent.Currency);
    EXPECT_EQ(back.ConfirmationId, sent.ConfirmationId);
    EXPECT_EQ(back.OrderNumber, sent.OrderNumber);
    EXPECT_EQ(back.DeliveryType, sent.DeliveryType);
    EXPECT_EQ(back.PlatformType, sent.PlatformType);
    EXPECT_EQ(back.SubeId, sent.SubeId);
    EXPECT_EQ(back.doNotKnock, sent.doNotKnock);
    EXPECT_EQ(back.isEcoFriendly, sent.isEcoFriendly);
    EXPECT_EQ(back.isScheduled, sent.isScheduled);
    EXPECT_EQ(back.scheduledDate, sent.scheduledDate);
    EXPECT_EQ(back.orderStatus, sent.orderStatus);
    ASSERT_EQ(back.ProductList.size(), sent.ProductList.size());
    for (std::size_t i = 0; i < sent.ProductList.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        ExpectSame(*back.ProductList[i], *sent.ProductList[i]);
    }
}

TEST(OrderJson, EveryMemberOfAnOrderReadsBackFromTheJournalsForm) {
    const auto sent = EveryMemberSet();
    // Through the text the journal file holds.
    const Json written = Json::parse(OrderToExactJson(*sent).dump());
    // Reading from the re-parsed text rather than the Json object means the dump and parse of
    // every number is part of the round trip.
    const auto back = OrderFromExactJson(written);
    ExpectSame(*back, *sent);
}

// A journal file without one of the members is refused, naming it, rather than read as an
// order with that member at its default; members added later read as empty from older files.
TEST(OrderJson, AMissingMemberIsNamed) {
    // Members listed here may be absent from older files and read as empty instead of being
    // refused; OrderNumber is the only one.
    const std::set<std::string> addedLater = {"OrderNumber"};
    const Json whole = OrderToExactJson(*EveryMemberSet());
    // Each case names the record whose members are removed one at a time: the order itself, its
    // second line, and that line's first option.
    struct Case {
        const char* where;
        Json::json_pointer record;
    } records[] = {{"order", Json::json_pointer("")},
                   {"line", Json::json_pointer("/ProductList/1")},
                   {"option", Json::json_pointer("/ProductList/1/OptionList/0")}};
    for (const Case& c : records) {
        // Walks the members the writer actually emits, so any member it starts writing is tested
        // without editing this list.
        for (const auto& member : whole.at(c.record).items()) {
            const std::string name = member.key();
            SCOPED_TRACE(std::string(c.where) + " " + name);
            // A fresh copy for each member keeps exactly one member missing per attempt.
            Json cut = whole;
            cut.at(c.record).erase(name);
            // Only the root pointer is empty, so the added-later exemption applies to order-level
            // members and not to lines or options.
            if (c.record.empty() && addedLater.count(name)) {
                EXPECT_EQ(OrderFromExactJson(cut)->OrderNumber, "");
                continue;
            }
            try {
                OrderFromExactJson(cut);
                ADD_FAILURE() << "read without " << name;
            } catch (const std::runtime_error& e) {
                // The message gives only the member's name, not the path of the record it was
                // missing from.
                EXPECT_EQ(std::string(e.what()), "sipariş kaydında alan eksik: " + name);
            }
        }
    }
}

}  // namespace
}  // namespace od
