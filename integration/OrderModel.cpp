/*
 * Turns order states and platform codes into the texts the rest of the program shows or reads
 * settings under, and checks stored state numbers before they become states.
 */
#include "integration/OrderModel.h"

namespace od {

std::string_view SiparisDurumuText(TSiparisDurumu state) {
    switch (state) {
        case TSiparisDurumu::stBekliyor: return "BEKLİYOR";
        case TSiparisDurumu::stHazirlaniyor: return "HAZIRLANIYOR";
        case TSiparisDurumu::stYolaCikti: return "YOLA ÇIKTI";
        case TSiparisDurumu::stTeslimEdildi: return "TESLİM EDİLDİ";
        case TSiparisDurumu::stIptalEdildi: return "İPTAL EDİLDİ";
        case TSiparisDurumu::stSubeyeAtandi: return "";
    }
    // Reached only when a value outside the six enumerators was cast into the enum; it gets the
    // same empty text as stSubeyeAtandi.
    return "";
}

std::optional<TSiparisDurumu> SiparisDurumuFromOrdinal(std::int64_t ordinal) {
    // Bounds match the enumerators 0..5, so a stored 6 or -1 yields nullopt instead of an unnamed
    // state.
    if (ordinal < 0 || ordinal > 5) return std::nullopt;
    return static_cast<TSiparisDurumu>(ordinal);
}

std::string_view PlatformSection(int platformType) {
    switch (platformType) {
        case kPlatformYemekSepeti: return "YEMEKSEPETI";
        case kPlatformGetirYemek: return "GETIRYEMEK";
        case kPlatformTrendyolYemek: return "TRENDYOLYEMEK";
        // Any code but 0, 4 or 5 has no settings section.
        default: return "";
    }
}

std::string_view PlatformName(int platformType) {
    switch (platformType) {
        case kPlatformYemekSepeti: return "Yemeksepeti";
        case kPlatformGetirYemek: return "Getir Yemek";
        case kPlatformTrendyolYemek: return "Trendyol Yemek";
        default: return "";
    }
}

}  // namespace od
