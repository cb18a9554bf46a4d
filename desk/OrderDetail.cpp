/*
 * Loads one stored platform order from the POS database through three stored procedures (header,
 * product lines, option grid) and then builds the platform client for it. Each state change comes
 * in two halves: a Prepare method checks for refusals and builds a StatusRequest, SendStatus sends
 * it over whatever client factory the calling thread owns, and Apply records the answer. The
 * single-call actions run both halves here through SendHere. Cancel reasons are fetched and then
 * applied the same way. Every action clears lastError_ first, and Failed fills it and writes to
 * the log.
 */
#include "desk/OrderDetail.h"

#include <charconv>

namespace od {
namespace {

// A column the row may lack (older POS databases) reads as null.
DbValue Column(const ResultSet& rs, std::size_t row, std::string_view name) {
    // A negative ColumnIndex means the column is missing, so the caller gets a null DbValue and
    // never reads a column that is absent.
    return rs.ColumnIndex(name) < 0 ? DbValue() : rs.Value(row, name);
}

std::string Text(const ResultSet& rs, std::size_t row, std::string_view name) {
    return Column(rs, row, name).AsString();
}

// The whole text must parse, or the result is 0. For example, "12" gives 12, while "12a", "", " 3"
// (from_chars skips no spaces) and out-of-range numbers all give 0.
std::int64_t WholeOrZero(const std::string& text) {
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc{} && ptr == text.data() + text.size() ? v : 0;
}

}  // namespace

OrderDetail::OrderDetail(DetailServices services, std::string siparisId, std::string siparisOrderId)
    : SiparisID(std::move(siparisId)),
      SiparisOrderId(std::move(siparisOrderId)),
      services_(std::move(services)) {
    // Loading runs inside the constructor, so database errors escape from it and no half-built
    // detail is left behind.
    Load();
}

OrderDetail::~OrderDetail() = default;

void OrderDetail::Load() {
    TStoredProc header(services_.connection, "SP_SIPARIS_PLATFORM_MAIN_VORTAGLE_LIST;1");
    header.Refresh();
    header.SetParam("@ID", DbValue::Text(SiparisID));
    ResultSet row = header.Open();
    ShowOrderTexts(row);
    // With no header row, the fields keep their defaults. PlatformType stays -1, so no client is
    // made further down, and FSiparisDurumu stays 0.
    if (!row.Empty()) {
        DeliveryType = Text(row, 0, "DELIVERYTYPE");
        // A missing or non-numeric ORDERSTATE reads as 0, which PrepareHazir treats as a waiting
        // order.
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
        // Any non-empty POSFISID text counts as handed over, and HandOver then refuses a second
        // hand-over.
        HandedOver = !Text(row, 0, "POSFISID").empty();
    }

    TStoredProc lines(services_.connection, "SP_SIPARIS_PLATFORM_DETAY_LIST;1");
    lines.Refresh();
    lines.SetParam("@BELGEID", DbValue::Text(SiparisID));
    const ResultSet products = lines.Open();
    Currency lineSum;
    // The product ids are collected quoted and comma-separated in line order, without escaping.
    // For example, ids a and b give "a","b" with each id in quotes. Rows whose LISTPRICE is null
    // add nothing to lineSum.
    for (std::size_t i = 0; i < products.RowCount(); ++i) {
        if (!OrderProductIds.empty()) OrderProductIds += ",";
        OrderProductIds += "\"" + Text(products, i, "PRODUCTID") + "\"";
        const DbValue listPrice = Column(products, i, "LISTPRICE");
        if (!listPrice.IsNull()) lineSum += listPrice.AsCurrency();
    }
    // With no header row, an empty promo code is passed, and Tutar is still its default.
    Sums = SumUp(lineSum, row.Empty() ? std::string() : Text(row, 0, "PROMOCODE"), Tutar);

    TStoredProc options(services_.connection, "SP_SIPARIS_PLATFORM_DETAY_OPTION_LIST;1");
    options.Refresh();
    options.SetParam("@BELGEID", DbValue::Text(SiparisID));
    const ResultSet grid = options.Open();
    // Grid rows are numbered from 1 in the order the procedure returns them. A null money column
    // is shown as a formatted zero.
    for (std::size_t i = 0; i < grid.RowCount(); ++i) {
        auto money = [&](std::string_view c) {
            const DbValue v = Column(grid, i, c);
            return FormatMoneyTr(v.IsNull() ? Currency() : v.AsCurrency());
        };
        Lines.push_back({static_cast<int>(i) + 1, Text(grid, i, "NAME"), Text(grid, i, "QUANTITY"),
                         Text(grid, i, "PORTION"), money("PRICE"), money("LISTPRICE"),
                         Text(grid, i, "PRODUCTID")});
    }

    client_ = MakeOrderClient(services_.clients, services_.settings, PlatformType, SubeId);
    // A Yemeksepeti order with delivery type "2" turns the on-the-way button off. Every other
    // combination keeps YolEnabled at its default of true.
    if (PlatformType == kPlatformYemekSepeti && DeliveryType == "2") YolEnabled = false;
    PlatformCourier = PlatformCourierCarries(PlatformType, DeliveryType);
}

std::string OrderDetail::KuryeAdiShown() const {
    // The platform courier name is shown only when the platform's couriers carry the order and no
    // courier name is stored. A stored name always wins.
    return PlatformCourier && KuryeAdi.empty() ? kPlatformCourierName : KuryeAdi;
}

std::unique_ptr<TSiparisEntegrasyon> MakeOrderClient(IPlatformClientFactory& clients, const SettingsStore& s,
                                                     int platformType, const std::string& subeId) {
    std::unique_ptr<TSiparisEntegrasyon> client;
    switch (platformType) {
        case kPlatformYemekSepeti:
            client = clients.YemekSepeti(s.Read(keys::kYemekSepetiApiUrl));
            break;
        case kPlatformGetirYemek:
            // Only the exact setting text "1" puts the Getir client in its test mode. The secret
            // key and branch are set on the client after it is made.
            client = clients.GetirYemek(s.Read(keys::kGetirTest) == "1");
            client->RestaurantSecretKey = s.Read(keys::kGetirRestaurantSecretKey);
            client->SubeId = subeId;
            break;
        case kPlatformTrendyolYemek:
            client = clients.TrendyolYemek();
            break;
        // Any other platform type, including -1 from a missing header row, leaves the client null.
        default:
            break;
    }
    return client;
}

StatusAnswer SendStatus(IPlatformClientFactory& clients, const SettingsStore& settings,
                        const StatusRequest& r) {
    // A request marked as not for the platform succeeds without any client, so Apply still shows
    // the new state.
    if (!r.platformCall) return {true, ""};
    const auto client = MakeOrderClient(clients, settings, r.platformType, r.subeId);
    if (!client) return {false, "bu platform için bağlantı yok"};  // a platform the desk has no client for
    const auto result = client->ChangeStatus(r.platformType, r.id, r.token, r.state, r.deliveryType,
                                             r.kuryeAdi, r.iptalId, r.iptalNedeni, "");
    // No answer at all is a failure too: the state box must not claim a change nobody made.
    if (!result) return {false, "platformdan yanıt alınamadı"};
    if (!result->ErrorMessage.empty()) return {false, result->ErrorMessage};
    return {true, ""};
}

CancelReasonsAnswer FetchCancelReasons(IPlatformClientFactory& clients, const SettingsStore& settings,
                                       int platformType, const std::string& subeId,
                                       const std::string& orderId) {
    const auto client = MakeOrderClient(clients, settings, platformType, subeId);
    // With no client, both reasons and error are empty. ApplyCancelReasons then returns nullopt
    // without logging anything.
    if (!client) return {};
    const auto result = client->CancelReasons(orderId);
    if (!result) return {std::nullopt, "platformdan yanıt alınamadı"};
    if (!result->ErrorMessage.empty()) return {std::nullopt, result->ErrorMessage};
    std::vector<TCancelReason> out;
    for (const auto& reason : result->Results()) out.push_back(*reason);
    return {std::move(out), ""};
}

void OrderDetail::Failed(std::string text) {
    services_.log(text);
    lastError_ = std::move(text);
}

StatusRequest OrderDetail::Request(TSiparisDurumu state, const std::string& kuryeAdi,
                                   const std::string& iptalId, const std::string& iptalNedeni,
                                   const char* logPrefix) const {
    const bool yemekSepeti = PlatformType == kPlatformYemekSepeti;
    StatusRequest r;
    r.platformType = PlatformType;
    // Yemeksepeti is addressed by SiparisID, with SiparisOrderId as the token. The other platforms
    // are addressed by SiparisOrderId with an empty token.
    r.id = yemekSepeti ? SiparisID : SiparisOrderId;
    r.token = yemekSepeti ? SiparisOrderId : "";
    r.state = state;
    r.deliveryType = DeliveryType;
    r.kuryeAdi = kuryeAdi;
    r.iptalId = iptalId;
    r.iptalNedeni = iptalNedeni;
    r.subeId = SubeId;
    r.logPrefix = logPrefix;
    return r;
}

bool OrderDetail::Apply(const StatusRequest& request, const StatusAnswer& answer) {
    // Clearing first means LastError only ever describes this answer.
    lastError_.clear();
    if (!answer.ok) {
        Failed(request.logPrefix + answer.error);
        return false;
    }
    // On success the shown state becomes the request's state. Only an on-the-way change also
    // stores the courier name it carried, so a delivery leaves KuryeAdi as it was.
    ShowOrderState(Ordinal(request.state));
    if (request.state == TSiparisDurumu::stYolaCikti) KuryeAdi = request.kuryeAdi;
    return true;
}

bool OrderDetail::SendHere(const std::optional<StatusRequest>& request) {
    // nullopt means a refusal or a "no" answer was already shown to the user. Nothing is sent, and
    // false tells the window not to repaint.
    if (!request) return false;
    return Apply(*request, SendStatus(services_.clients, services_.settings, *request));
}

void OrderDetail::PlatformCancelled(const std::string& reason) {
    cancelledByPlatform_ = true;
    platformReason_ = reason;
    // The cancelled state is shown whatever state the order had before. The flag then makes
    // RefusedAsCancelled stop every later action.
    ShowOrderState(Ordinal(TSiparisDurumu::stIptalEdildi));
}

std::string OrderDetail::PlatformCancelNotice() const {
    if (!cancelledByPlatform_) return {};
    std::string notice = "Bu sipariş platform tarafından iptal edildi (" + platformReason_ +
                         "). Sipariş durumu artık değiştirilemez.";
    if (HandedOver)
        notice +=
            "\r\nSipariş Servinek'e aktarılmıştı: Servinek fişini elle iptal edin, bu program POS "
            "fişini iptal edemez.";
    return notice;
}

bool OrderDetail::RefusedAsCancelled() {
    if (!cancelledByPlatform_) return false;
    services_.dialogs.Information(PlatformCancelNotice());
    return true;
}

std::optional<StatusRequest> OrderDetail::PrepareHazir() {
    if (RefusedAsCancelled()) return std::nullopt;
    // Only state 0 may move on to preparing. Any other state gets the notice and no request.
    if (FSiparisDurumu != 0) {
        services_.dialogs.Information(kOnlyWaiting);
        return std::nullopt;
    }
    return Request(TSiparisDurumu::stHazirlaniyor, "", "", "",
                   "Sipariş Hazırlanıyor Durumuna Geçirmede Hata : ");
}

bool OrderDetail::Hazir() {
    return SendHere(PrepareHazir());
}

bool OrderDetail::CouriersDefined() {
    // COUNT(*) reads the same on SQL Server and the embedded database.
    const ResultSet rs = services_.connection.Query("SELECT COUNT(*) AS N FROM TBL_ADISYON_KURYE");
    // An empty result or a zero count both mean no couriers are defined.
    return !rs.Empty() && rs.Value(0, "N").AsInt() > 0;
}

std::optional<StatusRequest> OrderDetail::PrepareYol(const std::string& courierName) {
    // Apart from the cancellation check, no state check is made here, so an order in any state may
    // be sent on its way.
    if (RefusedAsCancelled()) return std::nullopt;
    // A staff courier's "on the way" is for the restaurant's own deliveries; the platform
    // refuses it for packages its couriers carry, which go out invoiced with no courier.
    return Request(TSiparisDurumu::stYolaCikti, PlatformCourier ? std::string() : courierName, "", "",
                   "Sipariş Yola Çıktı Durumuna Geçirmede Hata : ");
}

bool OrderDetail::Yol(const std::string& courierName) {
    return SendHere(PrepareYol(courierName));
}

std::optional<StatusRequest> OrderDetail::PrepareTeslim(bool viaCloseMenu) {
    if (RefusedAsCancelled()) return std::nullopt;
    std::string kurye;
    // The close menu sends the NOTSEND marker after the user confirms. On the plain path a stored
    // NOTSEND is not repeated, and kurye stays empty.
    if (viaCloseMenu) {
        if (!services_.dialogs.Confirm(kCloseQuestion)) return std::nullopt;
        kurye = kNotSend;
    } else if (KuryeAdi != kNotSend) {
        // Delivered by whoever took it out: the stored courier stays on the order (the
        // platforms only look for the NOTSEND marker here).
        kurye = KuryeAdi;
    }
    StatusRequest r =
        Request(TSiparisDurumu::stTeslimEdildi, kurye, "", "", "Sipariş Teslim Durumuna Geçirmede Hata : ");
    // The platform's own couriers deliver: nothing to report, nothing to record.
    if (PlatformType == kPlatformYemekSepeti &&
        WholeOrZero(services_.settings.Read(keys::kYemekSepetiKuryesi)) != 0)
        r.platformCall = false;
    return r;
}

bool OrderDetail::Teslim(bool viaCloseMenu) {
    return SendHere(PrepareTeslim(viaCloseMenu));
}

std::optional<std::vector<TCancelReason>> OrderDetail::ApplyCancelReasons(const CancelReasonsAnswer& answer) {
    lastError_.clear();
    // Only a reported error is logged. A missing reasons list with no error returns nullopt
    // silently.
    if (!answer.error.empty()) {
        Failed(std::string("Sipariş İptal Durumuna Geçirmede Hata : ") + answer.error);
        return std::nullopt;
    }
    return answer.reasons;
}

std::optional<std::vector<TCancelReason>> OrderDetail::CancelReasons() {
    if (RefusedAsCancelled()) return std::nullopt;
    return ApplyCancelReasons(
        FetchCancelReasons(services_.clients, services_.settings, PlatformType, SubeId, SiparisOrderId));
}

std::optional<StatusRequest> OrderDetail::PrepareCancel(const std::string& reasonId,
                                                        const std::string& reasonText) {
    // The empty reason id is checked first, so no cancellation notice is shown for it.
    if (reasonId.empty() || RefusedAsCancelled()) return std::nullopt;
    // For a cancellation, the quoted product-id list goes in the courier slot of the request.
    return Request(TSiparisDurumu::stIptalEdildi, OrderProductIds, reasonId, reasonText,
                   "Sipariş Durum Değiştirmede Hata : ");
}

bool OrderDetail::Cancel(const std::string& reasonId, const std::string& reasonText) {
    return SendHere(PrepareCancel(reasonId, reasonText));
}

std::string OrderDetail::PosNotStartedMessage(const std::string& program) {
    return "Servinek programı çalışmıyor ve başlatılamadı (" + program + "). Sipariş Servinek'e aktarılmadı.";
}

bool OrderDetail::HandOver() {
    lastError_.clear();
    // The cancellation check comes before the handed-over check, so a cancelled order shows the
    // platform notice instead.
    if (RefusedAsCancelled()) return false;
    if (HandedOver) {
        services_.dialogs.Information(kAlreadyHandedOver);
        return false;
    }
    PosProgram pos(services_.os, services_.settings);
    // SIPARISID is read before the hand-over so that it can be written back if the POS does not
    // take the order.
    const std::string before = services_.settings.Read(keys::kSiparisId);
    // On success HandedOver is not set here; it changes only when the order row is read again.
    if (pos.HandOver(SiparisID)) return true;
    // Nobody will take the order over: the POS must not find it waiting at its next start.
    services_.settings.Write(keys::kSiparisId.section, keys::kSiparisId.key, before);
    const std::string message = PosNotStartedMessage(pos.ExecutablePath().string());
    Failed(message);
    services_.dialogs.Error(message);
    return false;
}

}  // namespace od
