#pragma once
// The order vocabulary every platform client, the persistence and the desk
// share: a fetched order with its lines and options, catalogue items, cancel
// reasons, the result holder of every client operation, states and platform codes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "os/Clock.h"
#include "settings/Currency.h"
#include "settings/DateTime.h"

namespace od {

// A list that owns its elements; destroying it frees them in index order.
template <class T>
using OwnedList = std::vector<std::unique_ptr<T>>;

// Order state, stored as the one-byte ORDERSTATE.
enum class TSiparisDurumu : std::uint8_t {
    stBekliyor = 0,      // waiting: stored, not yet taken into work
    stHazirlaniyor = 1,  // preparing
    stYolaCikti = 2,     // on the way
    stTeslimEdildi = 3,  // delivered
    stIptalEdildi = 4,   // cancelled
    stSubeyeAtandi = 5,  // assigned to a branch (only ever read from the database)
};

// "BEKLİYOR", "HAZIRLANIYOR", "YOLA ÇIKTI", "TESLİM EDİLDİ", "İPTAL EDİLDİ"; empty for
// stSubeyeAtandi.
std::string_view SiparisDurumuText(TSiparisDurumu state);
// nullopt for an ordinal outside 0..5.
std::optional<TSiparisDurumu> SiparisDurumuFromOrdinal(std::int64_t ordinal);
constexpr int Ordinal(TSiparisDurumu s) {
    return static_cast<int>(s);
}

// Platform codes, stored as PLATFORMTYPE; the same number indexes the platform images.
inline constexpr int kPlatformYemekSepeti = 0;
inline constexpr int kPlatformGetirYemek = 4;
inline constexpr int kPlatformTrendyolYemek = 5;

// Settings section of a platform ("YEMEKSEPETI", "GETIRYEMEK", "TRENDYOLYEMEK"); empty for others.
std::string_view PlatformSection(int platformType);
// Name shown to people ("Yemeksepeti", "Getir Yemek", "Trendyol Yemek"); empty for others.
std::string_view PlatformName(int platformType);

// One chosen option of an order line.
struct TOrderOption {
    std::string ProductOrderId;  // platform id of the line it belongs to
    std::string Name;
    std::string Id;
};
using TOptions = OwnedList<TOrderOption>;

// One line of an order; owns its options.
struct TOrderProduct {
    std::string Name;  // as shown on tickets
    Currency ListPrice;
    Currency Price;
    std::string OptionIds;        // reserved
    std::string id;               // the platform's id of this line
    std::string ProductId;        // the platform's catalogue id
    double Quantity = 0;          // may be fractional
    std::string ProductOptionId;  // reserved
    int PromoParentIndex = 0;     // reserved
    int ParentIndex = 0;          // reserved
    std::string Options;          // reserved
    int OrderIndex = 0;           // 1-based position in the order
    TOptions OptionList;
    std::string Note;  // not stored

    TOrderOption& AddOption() { return *OptionList.emplace_back(std::make_unique<TOrderOption>()); }
};
using TProducts = OwnedList<TOrderProduct>;

// One order as fetched from a platform; owns its lines.
struct TOrder {
    // scheduledDate starts at the creation time (local), as the POS expects for unscheduled orders.
    explicit TOrder(TDateTime createdLocal) : scheduledDate(createdLocal) {}
    explicit TOrder(const IClock& clock) : TOrder(LocalNow(clock)) {}
    TOrder() : TOrder(SystemClock{}) {}

    int CustomerType = 0;       // not filled, not stored
    std::string ChangeInTotal;  // change the courier must bring
    std::string RestaurantName;
    std::string PromoCode;
    TDateTime DeliveryTime = 0;  // order time sent by the platform
    std::string AddressId;       // not stored
    std::string CustomerName;
    std::string AddressDescription;
    std::string Id;  // the platform's order id; with PlatformType, the unique key
    std::string CustomerPhone2;
    std::string RestaurantCatalog;  // not stored
    std::string Organization;
    std::string MessageId;
    std::string Address;
    std::string City;
    std::string CustomerPhone;
    std::string CustomerId;          // not stored
    std::string RestaurantCategory;  // not stored
    std::string Region;
    od::Currency OrderTotal;
    int PaymentMethodId = 0;
    std::string PaymentNote;
    std::string OrderNote;
    std::string Currency;  // currency code; not stored
    TProducts ProductList;
    std::string ConfirmationId;  // short order number people see
    // Trendyol Yemek: the customer's order, of which Id is one package; a package that loses a
    // line is replaced by a new one of the same order number. Empty elsewhere; not stored.
    std::string OrderNumber;
    std::string DeliveryType;
    int PlatformType = 0;
    int SubeId = 0;
    bool doNotKnock = false;
    bool isEcoFriendly = false;
    bool isScheduled = false;
    TDateTime scheduledDate = 0;
    int orderStatus = 0;  // Getir: the platform's numeric status; Trendyol: a TSiparisDurumu ordinal

    TOrderProduct& AddProduct() { return *ProductList.emplace_back(std::make_unique<TOrderProduct>()); }
};

// One option of a catalogue product.
class TSiparisOption {
public:
    TSiparisOption(std::string AId, std::string AName, double APrice)
        : Name_(std::move(AName)), Price_(APrice), Id_(std::move(AId)) {}
    const std::string& Name() const { return Name_; }
    double Price() const { return Price_; }
    const std::string& Id() const { return Id_; }

private:
    std::string Name_;
    double Price_;
    std::string Id_;
};

// One product of a platform's catalogue; owns its options.
class TSiparisProduct {
public:
    TSiparisProduct(std::string AId, std::string AName, std::string ADescription, std::string AKod,
                    double APrice)
        : Name_(std::move(AName)),
          Price_(APrice),
          Kod_(std::move(AKod)),
          Description_(std::move(ADescription)),
          Id_(std::move(AId)) {}
    const std::string& Name() const { return Name_; }
    double Price() const { return Price_; }
    const std::string& Kod() const { return Kod_; }
    const std::string& Description() const { return Description_; }
    const std::string& Id() const { return Id_; }
    OwnedList<TSiparisOption>& Options() { return Options_; }
    const OwnedList<TSiparisOption>& Options() const { return Options_; }

private:
    std::string Name_;
    double Price_;
    std::string Kod_;
    std::string Description_;
    std::string Id_;
    OwnedList<TSiparisOption> Options_;
};

// A reason a platform accepts for cancelling an order.
class TCancelReason {
public:
    TCancelReason(std::string AId, std::string AMessage)
        : Message_(std::move(AMessage)), Id_(std::move(AId)) {}
    const std::string& Message() const { return Message_; }
    const std::string& Id() const { return Id_; }

private:
    std::string Message_;
    std::string Id_;
};

// Result of a client operation. It succeeded exactly when ErrorMessage is empty; callers
// test that before looking at Results. Class elements are owned; texts are held by value.
template <class T>
class TSiparisResultSet {
public:
    using Element = std::conditional_t<std::is_same_v<T, std::string>, std::string, std::unique_ptr<T>>;

    std::string Response;      // raw response text, kept when the call failed
    std::string ErrorMessage;  // empty on success; otherwise the complete text for the log
    std::vector<std::string>
        Skipped;  // one text per element of the reply that could not be read and was left out

    std::vector<Element>& Results() { return Results_; }
    const std::vector<Element>& Results() const { return Results_; }
    bool Succeeded() const { return ErrorMessage.empty(); }

private:
    std::vector<Element> Results_;
};

template <class T>
using ResultPtr = std::unique_ptr<TSiparisResultSet<T>>;

}  // namespace od
