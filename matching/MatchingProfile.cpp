#include "matching/MatchingProfile.h"

namespace od {

const MatchingProfile& GetirYemekMatching() {
    static const MatchingProfile p{
        MatchingPlatform::GetirYemek,
        4,
        "frmGetirYemekUrunEslestirme",
        "Getir Yemek İşlemleri",
        "GETİR YEMEK İŞLEMLERİ",
        "#5D3EBC",
        "Getir Yemek",
        "GETİR YEMEK ÜRÜN VE ÖZELLİKLERİNİ İÇERİ AL",
        "Getir Stok Adı",
        "Getir Özellik Adı",
        "Grubu",
        {{"edtRestaurantSecretKey", "Restoran Secret Key", keys::kGetirRestaurantSecretKey, false, true},
         {"chkTest", "Test", keys::kGetirTest, true, false}},
        keys::kGetirPrint,
        "edtRestaurantSecretKey",
        true,
        keys::kGetirTest,
        true,
        std::nullopt,
        "Getir Yemek Ürün ve Özelliklerini İçeri Almak İstiyor musunuz?",
        "Getir Yemek Ayarlarını Kaydetmek İstiyor musunuz?",
        "Getir Yemek Ürün İmport İşlemi Tamamlandı",
        "GETIRYEMEK_",
    };
    return p;
}

const MatchingProfile& TrendyolYemekMatching() {
    static const MatchingProfile p{
        MatchingPlatform::TrendyolYemek,
        5,
        "frmTrendyolYemekUrunEslestirme",
        "Trendyol Yemek İşlemleri",
        "TRENDYOL YEMEK İŞLEMLERİ",
        "#F27A1A",
        "Trendyol Yemek",
        "TRENDYOL YEMEK ÜRÜN VE ÖZELLİKLERİNİ İÇERİ AL",
        "Trendyol Stok Adı",
        "Trendyol Özellik Adı",
        "Aciklama",
        {{"edtRestaurantId", "Restoran Id", keys::kTrendyolRestaurantId, false, false},
         {"edtSupplierId", "Satıcı (Supplier) Id", keys::kTrendyolSupplierId, false, false},
         {"edtApiKey", "Api Key", keys::kTrendyolApiKey, false, true},
         {"edtApiSecret", "Api Secret", keys::kTrendyolApiSecret, false, true}},
        keys::kTrendyolPrint,
        "edtRestaurantId",
        false,
        std::nullopt,
        false,
        std::string("GENEL"),
        "Trendyol Yemek Ürün ve Özelliklerini İçeri Almak İstiyor musunuz?",
        "Trendyol Yemek Ayarlarını Kaydetmek İstiyor musunuz?",
        "Trendyol Yemek Ürün İmport İşlemi Tamamlandı",
        "TRENDYOLYEMEK_",
    };
    return p;
}

}  // namespace od
