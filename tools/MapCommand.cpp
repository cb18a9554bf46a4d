#include "tools/MapCommand.h"

#include <iterator>
#include <sstream>

#include "integration/TSiparisEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

Json OptionJson(const TOrderOption& o) {
    Json j = Json::object();
    j["ProductOrderId"] = o.ProductOrderId;
    j["Name"] = o.Name;
    j["Id"] = o.Id;
    return j;
}

Json LineJson(const TOrderProduct& p) {
    Json j = Json::object();
    j["Name"] = p.Name;
    j["ListPrice"] = p.ListPrice.ToString();
    j["Price"] = p.Price.ToString();
    j["OptionIds"] = p.OptionIds;
    j["id"] = p.id;
    j["ProductId"] = p.ProductId;
    j["Quantity"] = p.Quantity;
    j["ProductOptionId"] = p.ProductOptionId;
    j["PromoParentIndex"] = p.PromoParentIndex;
    j["ParentIndex"] = p.ParentIndex;
    j["Options"] = p.Options;
    j["OrderIndex"] = p.OrderIndex;
    j["OptionList"] = Json::array();
    for (const auto& o : p.OptionList) j["OptionList"].push_back(OptionJson(*o));
    j["Note"] = p.Note;
    return j;
}

// Property names and order of the order model, so support reads what the desk stores.
Json OrderJson(const TOrder& o) {
    Json j = Json::object();
    j["CustomerType"] = o.CustomerType;
    j["ChangeInTotal"] = o.ChangeInTotal;
    j["RestaurantName"] = o.RestaurantName;
    j["PromoCode"] = o.PromoCode;
    j["DeliveryTime"] = FormatIso(o.DeliveryTime);
    j["AddressId"] = o.AddressId;
    j["CustomerName"] = o.CustomerName;
    j["AddressDescription"] = o.AddressDescription;
    j["Id"] = o.Id;
    j["CustomerPhone2"] = o.CustomerPhone2;
    j["RestaurantCatalog"] = o.RestaurantCatalog;
    j["Organization"] = o.Organization;
    j["MessageId"] = o.MessageId;
    j["Address"] = o.Address;
    j["City"] = o.City;
    j["CustomerPhone"] = o.CustomerPhone;
    j["CustomerId"] = o.CustomerId;
    j["RestaurantCategory"] = o.RestaurantCategory;
    j["Region"] = o.Region;
    j["OrderTotal"] = o.OrderTotal.ToString();
    j["PaymentMethodId"] = o.PaymentMethodId;
    j["PaymentNote"] = o.PaymentNote;
    j["OrderNote"] = o.OrderNote;
    j["Currency"] = o.Currency;
    j["ProductList"] = Json::array();
    for (const auto& p : o.ProductList) j["ProductList"].push_back(LineJson(*p));
    j["ConfirmationId"] = o.ConfirmationId;
    j["DeliveryType"] = o.DeliveryType;
    j["PlatformType"] = o.PlatformType;
    j["SubeId"] = o.SubeId;
    j["doNotKnock"] = o.doNotKnock;
    j["isEcoFriendly"] = o.isEcoFriendly;
    j["isScheduled"] = o.isScheduled;
    j["scheduledDate"] = FormatIso(o.scheduledDate);
    j["orderStatus"] = o.orderStatus;
    return j;
}

}  // namespace

int RunMapCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    if (args.size() != 2 || (args[1] != "getir" && args[1] != "trendyol")) {
        err << "usage: deskctl map getir|trendyol < reply.json\n";
        return 2;
    }
    const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The replies are read exactly as the clients read them: compacted, then parsed.
    const Json reply = Json::parse(CompactJson(body), nullptr, false);
    if (reply.is_discarded()) {
        err << "deskctl map: the reply is not JSON\n";
        return 1;
    }
    SystemClock clock;
    try {
        const OwnedList<TOrder> orders = args[1] == "getir"
                                             ? TSiparisGetirYemekEntegrasyon::MapOrders(reply, clock)
                                             : TSiparisTrendyolYemekEntegrasyon::MapPackages(reply, clock);
        Json list = Json::array();
        for (const auto& o : orders) list.push_back(OrderJson(*o));
        out << list.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        return 0;
    } catch (const PlatformReplyError& e) {
        err << "deskctl map: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace od
