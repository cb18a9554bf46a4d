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

struct GeneratedLine {
    const MenuProduct* product = nullptr;
    int quantity = 1;
    std::vector<MenuOption> options;   // chosen extras, each adds its price to the unit price
    std::vector<std::string> removed;  // "Soğan" -> the customer wants it without
    std::string note;
    Currency sellerDiscount;  // the restaurant's share of a promotion on this line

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

    std::string CustomerName() const { return firstName + " " + lastName; }
    Currency Total() const;            // before the restaurant's discounts
    Currency DiscountedTotal() const;  // what the customer pays
};

class OrderGenerator {
public:
    explicit OrderGenerator(const IClock& clock, std::uint32_t seed = 20260101);
    GeneratedOrder Next();

private:
    int Pick(int count);
    const IClock& clock_;
    std::mt19937 rng_;
    int number_ = 0;
};

}  // namespace od::sim
