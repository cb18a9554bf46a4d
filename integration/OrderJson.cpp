#include "integration/OrderJson.h"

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

}  // namespace

Json OrderToJson(const TOrder& o) {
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

namespace {

template <class T>
T Get(const Json& j, const char* name) {
    const auto it = j.find(name);
    if (it == j.end()) throw std::runtime_error(std::string("sipariş kaydında alan eksik: ") + name);
    try {
        return it->get<T>();
    } catch (const Json::exception&) {
        throw std::runtime_error(std::string("sipariş kaydında alan hatalı: ") + name);
    }
}

}  // namespace

Json OrderToExactJson(const TOrder& o) {
    Json j = Json::object();
    j["PlatformType"] = o.PlatformType;
    j["Id"] = o.Id;
    j["MessageId"] = o.MessageId;
    j["ConfirmationId"] = o.ConfirmationId;
    j["orderStatus"] = o.orderStatus;
    j["CustomerType"] = o.CustomerType;
    j["ChangeInTotal"] = o.ChangeInTotal;
    j["RestaurantName"] = o.RestaurantName;
    j["PromoCode"] = o.PromoCode;
    j["DeliveryTime"] = o.DeliveryTime;
    j["AddressId"] = o.AddressId;
    j["CustomerName"] = o.CustomerName;
    j["AddressDescription"] = o.AddressDescription;
    j["CustomerPhone2"] = o.CustomerPhone2;
    j["RestaurantCatalog"] = o.RestaurantCatalog;
    j["Organization"] = o.Organization;
    j["Address"] = o.Address;
    j["City"] = o.City;
    j["CustomerPhone"] = o.CustomerPhone;
    j["CustomerId"] = o.CustomerId;
    j["RestaurantCategory"] = o.RestaurantCategory;
    j["Region"] = o.Region;
    j["OrderTotal"] = o.OrderTotal.Raw();
    j["PaymentMethodId"] = o.PaymentMethodId;
    j["PaymentNote"] = o.PaymentNote;
    j["OrderNote"] = o.OrderNote;
    j["Currency"] = o.Currency;
    j["DeliveryType"] = o.DeliveryType;
    j["SubeId"] = o.SubeId;
    j["doNotKnock"] = o.doNotKnock;
    j["isEcoFriendly"] = o.isEcoFriendly;
    j["isScheduled"] = o.isScheduled;
    j["scheduledDate"] = o.scheduledDate;
    Json lines = Json::array();
    for (const auto& p : o.ProductList) {
        Json l = Json::object();
        l["id"] = p->id;
        l["ProductId"] = p->ProductId;
        l["Name"] = p->Name;
        l["Price"] = p->Price.Raw();
        l["ListPrice"] = p->ListPrice.Raw();
        l["Quantity"] = p->Quantity;
        l["OrderIndex"] = p->OrderIndex;
        l["Note"] = p->Note;
        l["OptionIds"] = p->OptionIds;
        l["ProductOptionId"] = p->ProductOptionId;
        l["PromoParentIndex"] = p->PromoParentIndex;
        l["ParentIndex"] = p->ParentIndex;
        l["Options"] = p->Options;
        Json options = Json::array();
        for (const auto& opt : p->OptionList)
            options.push_back(
                Json{{"Id", opt->Id}, {"Name", opt->Name}, {"ProductOrderId", opt->ProductOrderId}});
        l["OptionList"] = std::move(options);
        lines.push_back(std::move(l));
    }
    j["ProductList"] = std::move(lines);
    return j;
}

std::unique_ptr<TOrder> OrderFromExactJson(const Json& j) {
    if (!j.is_object()) throw std::runtime_error("sipariş kaydı bir JSON nesnesi değil");
    auto o = std::make_unique<TOrder>(Get<double>(j, "scheduledDate"));
    o->PlatformType = Get<int>(j, "PlatformType");
    o->Id = Get<std::string>(j, "Id");
    o->MessageId = Get<std::string>(j, "MessageId");
    o->ConfirmationId = Get<std::string>(j, "ConfirmationId");
    o->orderStatus = Get<int>(j, "orderStatus");
    o->CustomerType = Get<int>(j, "CustomerType");
    o->ChangeInTotal = Get<std::string>(j, "ChangeInTotal");
    o->RestaurantName = Get<std::string>(j, "RestaurantName");
    o->PromoCode = Get<std::string>(j, "PromoCode");
    o->DeliveryTime = Get<double>(j, "DeliveryTime");
    o->AddressId = Get<std::string>(j, "AddressId");
    o->CustomerName = Get<std::string>(j, "CustomerName");
    o->AddressDescription = Get<std::string>(j, "AddressDescription");
    o->CustomerPhone2 = Get<std::string>(j, "CustomerPhone2");
    o->RestaurantCatalog = Get<std::string>(j, "RestaurantCatalog");
    o->Organization = Get<std::string>(j, "Organization");
    o->Address = Get<std::string>(j, "Address");
    o->City = Get<std::string>(j, "City");
    o->CustomerPhone = Get<std::string>(j, "CustomerPhone");
    o->CustomerId = Get<std::string>(j, "CustomerId");
    o->RestaurantCategory = Get<std::string>(j, "RestaurantCategory");
    o->Region = Get<std::string>(j, "Region");
    o->OrderTotal = Currency::FromRaw(Get<std::int64_t>(j, "OrderTotal"));
    o->PaymentMethodId = Get<int>(j, "PaymentMethodId");
    o->PaymentNote = Get<std::string>(j, "PaymentNote");
    o->OrderNote = Get<std::string>(j, "OrderNote");
    o->Currency = Get<std::string>(j, "Currency");
    o->DeliveryType = Get<std::string>(j, "DeliveryType");
    o->SubeId = Get<int>(j, "SubeId");
    o->doNotKnock = Get<bool>(j, "doNotKnock");
    o->isEcoFriendly = Get<bool>(j, "isEcoFriendly");
    o->isScheduled = Get<bool>(j, "isScheduled");
    const Json& lines = Get<Json>(j, "ProductList");
    if (!lines.is_array()) throw std::runtime_error("sipariş kaydında alan hatalı: ProductList");
    for (const Json& l : lines) {
        TOrderProduct& p = o->AddProduct();
        p.id = Get<std::string>(l, "id");
        p.ProductId = Get<std::string>(l, "ProductId");
        p.Name = Get<std::string>(l, "Name");
        p.Price = Currency::FromRaw(Get<std::int64_t>(l, "Price"));
        p.ListPrice = Currency::FromRaw(Get<std::int64_t>(l, "ListPrice"));
        p.Quantity = Get<double>(l, "Quantity");
        p.OrderIndex = Get<int>(l, "OrderIndex");
        p.Note = Get<std::string>(l, "Note");
        p.OptionIds = Get<std::string>(l, "OptionIds");
        p.ProductOptionId = Get<std::string>(l, "ProductOptionId");
        p.PromoParentIndex = Get<int>(l, "PromoParentIndex");
        p.ParentIndex = Get<int>(l, "ParentIndex");
        p.Options = Get<std::string>(l, "Options");
        const Json& options = Get<Json>(l, "OptionList");
        if (!options.is_array()) throw std::runtime_error("sipariş kaydında alan hatalı: OptionList");
        for (const Json& opt : options) {
            TOrderOption& option = p.AddOption();
            option.Id = Get<std::string>(opt, "Id");
            option.Name = Get<std::string>(opt, "Name");
            option.ProductOrderId = Get<std::string>(opt, "ProductOrderId");
        }
    }
    return o;
}

}  // namespace od
