#include "desk/OrderDetail.h"

#include <charconv>

namespace od {
namespace {

// A column the row may lack (older POS databases) reads as null.
DbValue Column(const ResultSet& rs, std::size_t row, std::string_view name) {
    return rs.ColumnIndex(name) < 0 ? DbValue() : rs.Value(row, name);
}

std::string Text(const ResultSet& rs, std::size_t row, std::string_view name) {
    return Column(rs, row, name).AsString();
}

std::int64_t WholeOrZero(const std::string& text) {
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc{} && ptr == text.data() + text.size() ? v : 0;
}

}  // namespace

std::string FormatMoneyTr(Currency value) {
    std::int64_t cents = value.Raw() / 100;
    if (const std::int64_t rest = value.Raw() % 100; rest >= 50)
        ++cents;
    else if (rest <= -50)
        --cents;
    const bool negative = cents < 0;
    if (negative) cents = -cents;
    std::string units = std::to_string(cents / 100);
    for (int i = static_cast<int>(units.size()) - 3; i > 0; i -= 3)
        units.insert(static_cast<std::size_t>(i), ".");
    const std::int64_t frac = cents % 100;
    return (negative ? "-" : "") + units + "," + (frac < 10 ? "0" : "") + std::to_string(frac);
}

OrderDetail::OrderDetail(DetailServices services, std::string siparisId, std::string siparisOrderId)
    : SiparisID(std::move(siparisId)),
      SiparisOrderId(std::move(siparisOrderId)),
      services_(std::move(services)) {
    Load();
}

OrderDetail::~OrderDetail() = default;

void OrderDetail::Load() {
    TStoredProc header(services_.connection, "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1");
    header.Refresh();
    header.SetParam("@ID", DbValue::Text(SiparisID));
    const ResultSet row = header.Open();
    if (!row.Empty()) {
        DeliveryType = Text(row, 0, "DELIVERYTYPE");
        FSiparisDurumu = static_cast<int>(WholeOrZero(Text(row, 0, "ORDERSTATE")));
        PlatformType = static_cast<int>(WholeOrZero(Text(row, 0, "PLATFORMTYPE")));
        const DbValue when = Column(row, 0, "DELIVERYTIME");
        Tarih = when.IsNull() ? "" : FormatTurkish(when.AsDateTime());
        OdemeSekli = Text(row, 0, "PAYMENTMETHOD");
        AdSoyad = Text(row, 0, "CUSTOMERNAME");
        Telefon = Text(row, 0, "CUSTOMERPHONE");
        Adres = Text(row, 0, "ADDRESS");
        Aciklama = Text(row, 0, "ORDERNOTE");
        const DbValue total = Column(row, 0, "ORDERTOTAL");
        Tutar = total.IsNull() ? Currency() : total.AsCurrency();
        Durum = Text(row, 0, "STATEDESCRIPTION");
        ConfirmationId = Text(row, 0, "CONFIRMATIONID");
        SiparisNo = "Sipariş No : " + ConfirmationId;
        KuryeAdi = Text(row, 0, "KURYEADI");
        SubeId = Text(row, 0, "SUBEID");
        HandedOver = !Text(row, 0, "POSFISID").empty();
    }

    TStoredProc lines(services_.connection, "SP_SIPARIS_PLATFORM_DETAY_LIST;1");
    lines.Refresh();
    lines.SetParam("@BELGEID", DbValue::Text(SiparisID));
    const ResultSet products = lines.Open();
    for (std::size_t i = 0; i < products.RowCount(); ++i) {
        if (!OrderProductIds.empty()) OrderProductIds += ",";
        OrderProductIds += "\"" + Text(products, i, "PRODUCTID") + "\"";
    }

    TStoredProc options(services_.connection, "SP_SIPARIS_PLATFORM_DETAY_OPTION_LIST;1");
    options.Refresh();
    options.SetParam("@BELGEID", DbValue::Text(SiparisID));
    const ResultSet grid = options.Open();
    for (std::size_t i = 0; i < grid.RowCount(); ++i) {
        auto money = [&](std::string_view c) {
            const DbValue v = Column(grid, i, c);
            return FormatMoneyTr(v.IsNull() ? Currency() : v.AsCurrency());
        };
        Lines.push_back({static_cast<int>(i) + 1, Text(grid, i, "NAME"), Text(grid, i, "QUANTITY"),
                         Text(grid, i, "PORTION"), money("PRICE"), money("LISTPRICE"),
                         Text(grid, i, "PRODUCTID")});
    }

    const SettingsStore& s = services_.settings;
    switch (PlatformType) {
        case kPlatformYemekSepeti:
            client_ = services_.clients.YemekSepeti(s.Read(keys::kYemekSepetiApiUrl));
            if (DeliveryType == "2") YolEnabled = false;
            break;
        case kPlatformGetirYemek:
            client_ = services_.clients.GetirYemek(s.Read(keys::kGetirTest) == "1");
            client_->RestaurantSecretKey = s.Read(keys::kGetirRestaurantSecretKey);
            client_->SubeId = SubeId;
            break;
        case kPlatformTrendyolYemek:
            client_ = services_.clients.TrendyolYemek();
            break;
        default:
            break;
    }
}

void OrderDetail::Failed(std::string text) {
    services_.log(text);
    lastError_ = std::move(text);
}

bool OrderDetail::Change(TSiparisDurumu state, const std::string& kuryeAdi, const std::string& iptalId,
                         const std::string& iptalNedeni, const char* logPrefix) {
    lastError_.clear();
    if (!client_) {
        // A platform the desk has no client for.
        lastError_ = logPrefix + std::string("bu platform için bağlantı yok");
        return false;
    }
    const bool yemekSepeti = PlatformType == kPlatformYemekSepeti;
    const auto result = client_->ChangeStatus(PlatformType, yemekSepeti ? SiparisID : SiparisOrderId,
                                              yemekSepeti ? SiparisOrderId : "", state, DeliveryType,
                                              kuryeAdi, iptalId, iptalNedeni, "");
    // No answer at all is a failure too: the state box must not claim a change nobody made.
    if (!result || !result->ErrorMessage.empty()) {
        Failed(logPrefix + (result ? result->ErrorMessage : std::string("platformdan yanıt alınamadı")));
        return false;
    }
    ShowOrderState(Ordinal(state));
    return true;
}

bool OrderDetail::Hazir() {
    if (FSiparisDurumu != 0) {
        services_.dialogs.Information(kOnlyWaiting);
        return false;
    }
    return Change(TSiparisDurumu::stHazirlaniyor, "", "", "",
                  "Sipariş Hazırlanıyor Durumuna Geçirmede Hata : ");
}

bool OrderDetail::CouriersDefined() {
    // COUNT(*) reads the same on SQL Server and the embedded database.
    const ResultSet rs = services_.connection.Query("SELECT COUNT(*) AS N FROM TBL_ADISYON_KURYE");
    return !rs.Empty() && rs.Value(0, "N").AsInt() > 0;
}

bool OrderDetail::Yol(const std::string& courierName) {
    if (!Change(TSiparisDurumu::stYolaCikti, courierName, "", "",
                "Sipariş Yola Çıktı Durumuna Geçirmede Hata : "))
        return false;
    KuryeAdi = courierName;
    return true;
}

bool OrderDetail::Teslim(bool viaCloseMenu) {
    std::string kurye;
    if (viaCloseMenu) {
        if (!services_.dialogs.Confirm(kCloseQuestion)) return false;
        kurye = kNotSend;
    } else if (KuryeAdi != kNotSend) {
        // Delivered by whoever took it out: the stored courier stays on the order (the
        // platforms only look for the NOTSEND marker here).
        kurye = KuryeAdi;
    }
    if (PlatformType == kPlatformYemekSepeti &&
        WholeOrZero(services_.settings.Read(keys::kYemekSepetiKuryesi)) != 0) {
        // The platform's own couriers deliver: nothing to report, nothing to record.
        ShowOrderState(Ordinal(TSiparisDurumu::stTeslimEdildi));
        return true;
    }
    return Change(TSiparisDurumu::stTeslimEdildi, kurye, "", "", "Sipariş Teslim Durumuna Geçirmede Hata : ");
}

std::optional<std::vector<TCancelReason>> OrderDetail::CancelReasons() {
    if (!client_) return std::nullopt;
    lastError_.clear();
    const auto result = client_->CancelReasons(SiparisOrderId);
    if (!result || !result->ErrorMessage.empty()) {
        Failed(std::string("Sipariş İptal Durumuna Geçirmede Hata : ") +
               (result ? result->ErrorMessage : std::string("platformdan yanıt alınamadı")));
        return std::nullopt;
    }
    std::vector<TCancelReason> out;
    for (const auto& r : result->Results()) out.push_back(*r);
    return out;
}

bool OrderDetail::Cancel(const std::string& reasonId, const std::string& reasonText) {
    if (reasonId.empty()) return false;
    return Change(TSiparisDurumu::stIptalEdildi, OrderProductIds, reasonId, reasonText,
                  "Sipariş Durum Değiştirmede Hata : ");
}

std::string OrderDetail::PosNotStartedMessage(const std::string& program) {
    return "Servinek programı çalışmıyor ve başlatılamadı (" + program +
           "). Sipariş Servinek'e aktarılmadı.";
}

bool OrderDetail::HandOver() {
    lastError_.clear();
    if (HandedOver) {
        services_.dialogs.Information(kAlreadyHandedOver);
        return false;
    }
    PosProgram pos(services_.os, services_.settings);
    const std::string before = services_.settings.Read(keys::kSiparisId);
    if (pos.HandOver(SiparisID)) return true;
    // Nobody will take the order over: the POS must not find it waiting at its next start.
    services_.settings.Write(keys::kSiparisId.section, keys::kSiparisId.key, before);
    const std::string message = PosNotStartedMessage(pos.ExecutablePath().string());
    Failed(message);
    services_.dialogs.Error(message);
    return false;
}

}  // namespace od
