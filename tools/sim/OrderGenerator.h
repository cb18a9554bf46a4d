#pragma once
// Believable demo orders: Turkish customers and addresses, dishes from a small
// kebab-house menu with options, totals that add up. Deterministic for a seed.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "os/Clock.h"
#include "settings/Currency.h"

namespace od::sim {

struct MenuOption {
    std::string id;
    std::string name;
    Currency price;
};

// One dish of the demo menu, the catalogue every platform offers.
struct MenuProduct {
    std::string id;
    std::string category;
    std::string name;
    std::string description;
    Currency price;
    std::vector<MenuOption> options;
};

const std::vector<MenuProduct>& DemoMenu();
// What the platforms list for the restaurant: the dishes orders are made of, then the rest of
// the menu (a few dozen products, some with options, one platter over a thousand lira).
const std::vector<MenuProduct>& CatalogueMenu();

// A product chosen with a menu or a dish (Trendyol Yemek's modifier products), with its own
// choices, and what to leave out of it or add to it.
struct GeneratedModifier {
    std::string id;
    std::string name;
    std::vector<GeneratedModifier> choices;
    std::vector<std::string> removed;
    std::vector<MenuOption> extras;
};

struct GeneratedLine {
    const MenuProduct* product = nullptr;
    int quantity = 1;
    std::vector<MenuOption> options;   // chosen extras, each adds its price to the unit price
    std::vector<std::string> removed;  // "Soğan" -> the customer wants it without
    std::string note;
    Currency sellerDiscount;  // the restaurant's share of a promotion on this line
    // Trendyol Yemek only: products chosen with it, nested; units the platform cancelled (not
    // in the quantity nor the totals); a promotion the platform pays; a coupon on its first unit.
    std::vector<GeneratedModifier> modifiers;
    int cancelledUnits = 0;
    Currency platformDiscount;
    Currency coupon;

    Currency UnitPrice() const;
    Currency LineTotal() const { return UnitPrice() * quantity; }
};

// One order in neutral form; each platform writes it in its own shape.
struct GeneratedOrder {
    int number = 0;  // running number of the generator, for readable ids
    std::string firstName, lastName, phone;
    std::string street, neighborhood, aptNo, floor, doorNo, district, city, addressDescription;
    std::string note;
    std::string paymentText;
    int paymentMethod = 1;
    std::vector<GeneratedLine> lines;
    TimePoint created;
    // Trendyol Yemek: carried by the platform's couriers ("GO") or the restaurant's ("STORE"),
    // and how the customer pays: payment.paymentType, payment.onDelivery.paymentType and
    // payment.mealCard.cardSourceType as the platform sends them (empty: not sent).
    bool platformCourier = false;
    std::string paymentType = "PAY_WITH_CARD";
    std::string onDeliveryType, mealCardSource;

    std::string CustomerName() const { return firstName + " " + lastName; }
    Currency Total() const;              // before the restaurant's discounts
    Currency DiscountedTotal() const;    // what the customer pays
    Currency PlatformDiscounts() const;  // platform-paid promotions and coupons
};

class OrderGenerator {
public:
    explicit OrderGenerator(const IClock& clock, std::uint32_t seed = 20260101);
    GeneratedOrder Next();

private:
    int Pick(int count);
    int PickMore(int count);
    void AddTrendyolShapes(GeneratedOrder& o);
    const IClock& clock_;
    std::mt19937 rng_;
    // The shapes added later draw from their own sequence: a seed's orders stay as they were.
    std::mt19937 more_;
    int number_ = 0;
};

}  // namespace od::sim
