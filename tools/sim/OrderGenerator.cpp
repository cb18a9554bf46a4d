#include "tools/sim/OrderGenerator.h"

#include <array>

namespace od::sim {
namespace {

Currency Tl(std::int64_t lira, std::int64_t kurus = 0) {
    return Currency::FromRaw(lira * 10'000 + kurus * 100);
}

const std::array<const char*, 14> kFirstNames = {"Ayşe",  "Mehmet", "Zeynep", "Mustafa", "Elif",
                                                 "Emre",  "Şükrü",  "Gülşen", "İbrahim", "Özge",
                                                 "Çağrı", "Ümit",   "Ebru",   "Oğuz"};
const std::array<const char*, 12> kLastNames = {"Yılmaz", "Kaya",  "Demir",  "Şahin", "Çelik", "Yıldız",
                                                "Öztürk", "Aydın", "Arslan", "Doğan", "Kılıç", "Güneş"};
struct Place {
    const char* district;
    const char* city;
    const char* neighborhood;
};
const std::array<Place, 8> kPlaces = {{{"Kadıköy", "İstanbul", "Caferağa Mahallesi"},
                                       {"Beşiktaş", "İstanbul", "Sinanpaşa Mahallesi"},
                                       {"Üsküdar", "İstanbul", "Altunizade Mahallesi"},
                                       {"Şişli", "İstanbul", "Teşvikiye Mahallesi"},
                                       {"Çankaya", "Ankara", "Kızılay Mahallesi"},
                                       {"Keçiören", "Ankara", "Etlik Mahallesi"},
                                       {"Karşıyaka", "İzmir", "Bostanlı Mahallesi"},
                                       {"Bornova", "İzmir", "Erzene Mahallesi"}}};
const std::array<const char*, 8> kStreets = {"Bağdat Caddesi", "Moda Caddesi",     "Atatürk Bulvarı",
                                             "Gül Sokak",      "Şehit Ömer Sokak", "Çiçekçi Sokak",
                                             "İnönü Caddesi",  "Güzelyalı Sokak"};
const std::array<const char*, 6> kDirections = {
    "Eczanenin yanı",        "Mavi kapılı bina",           "Parkın karşısı",
    "Köşedeki fırının üstü", "Site girişinden sola dönün", ""};
const std::array<const char*, 6> kNotes = {"Zili çalmayın, bebek uyuyor", "Çatal bıçak istemiyorum",
                                           "Acı sos ekleyin lütfen",      "Kapıya bırakabilirsiniz",
                                           "Servis ekmeği olsun",         ""};
const std::array<const char*, 3> kPayments = {"Online Kredi Kartı", "Kapıda Nakit", "Kapıda Kredi Kartı"};
const std::array<const char*, 4> kRemovable = {"Soğan", "Domates", "Maydanoz", "Turşu"};
const std::array<const char*, 4> kLineNotes = {"İyi pişmiş olsun", "Sosu ayrı koyun", "Az tuzlu", ""};

}  // namespace

const std::vector<MenuProduct>& DemoMenu() {
    static const std::vector<MenuProduct> menu = {
        {"P1001",
         "Kebaplar",
         "Adana Kebap",
         "Zırh kıyması acılı kebap, lavaş ve közlenmiş biberle",
         Tl(180),
         {{"O2001", "Ekstra Lavaş", Tl(10)},
          {"O2002", "Ekstra Acılı", Tl(0)},
          {"O2003", "Yarım Porsiyon Pilav", Tl(25)}}},
        {"P1002",
         "Kebaplar",
         "Urfa Kebap",
         "Acısız zırh kıyması kebap",
         Tl(175),
         {{"O2001", "Ekstra Lavaş", Tl(10)}, {"O2003", "Yarım Porsiyon Pilav", Tl(25)}}},
        {"P1003",
         "Kebaplar",
         "İskender",
         "Tereyağlı, yoğurtlu döner",
         Tl(220),
         {{"O2004", "Ekstra Tereyağı", Tl(15)}}},
        {"P1004",
         "Kebaplar",
         "Tavuk Şiş",
         "Marine edilmiş tavuk göğsü",
         Tl(160),
         {{"O2001", "Ekstra Lavaş", Tl(10)}, {"O2005", "Közlenmiş Domates", Tl(12, 50)}}},
        {"P1005",
         "Pide ve Lahmacun",
         "Lahmacun",
         "İnce hamur, bol yeşillik",
         Tl(60),
         {{"O2002", "Ekstra Acılı", Tl(0)}}},
        {"P1006",
         "Pide ve Lahmacun",
         "Kaşarlı Karışık Pide",
         "Sucuk, kıyma ve kaşar",
         Tl(150),
         {{"O2006", "Ekstra Kaşar", Tl(20)}, {"O2007", "Yumurtalı", Tl(10)}}},
        {"P1007", "Çorbalar", "Mercimek Çorbası", "Limon ve kıtır ekmekle", Tl(55), {}},
        {"P1008", "Salatalar", "Çoban Salata", "Domates, salatalık, biber, soğan", Tl(50), {}},
        {"P1009",
         "Tatlılar",
         "Künefe",
         "Hatay peyniriyle, sıcak servis",
         Tl(90),
         {{"O2008", "Dondurmalı", Tl(20)}}},
        {"P1010", "İçecekler", "Ayran", "Yayık ayranı, 300 ml", Tl(20), {{"O2009", "Büyük Boy", Tl(7, 50)}}},
        {"P1011", "İçecekler", "Şalgam Suyu", "Acılı, 330 ml", Tl(25), {}},
    };
    return menu;
}

const std::vector<MenuProduct>& CatalogueMenu() {
    static const std::vector<MenuProduct> menu = [] {
        std::vector<MenuProduct> m = DemoMenu();
        const std::vector<MenuProduct> more = {
            {"P1012",
             "Kebaplar",
             "Izgara Köfte",
             "Közlenmiş biber ve pilavla",
             Tl(200),
             {{"O2010", "Ekstra Köfte (3 Adet)", Tl(60)}, {"O2003", "Yarım Porsiyon Pilav", Tl(25)}}},
            {"P1013",
             "Kebaplar",
             "Beyti Sarma",
             "Lavaşa sarılı, yoğurt ve domates soslu",
             Tl(240),
             {{"O2011", "Yoğurtsuz", Tl(0)}}},
            {"P1014", "Kebaplar", "Kuzu Şiş", "Kuzu but, közlenmiş sebzeyle", Tl(280), {}},
            {"P1015", "Kebaplar", "Ali Nazik", "Közlenmiş patlıcan ve yoğurt üzerinde kuzu", Tl(260), {}},
            {"P1016", "Kebaplar", "Patlıcan Kebabı", "Patlıcan ve köfte dizilerek", Tl(250), {}},
            {"P1017",
             "Kebaplar",
             "Karışık Izgara Tabağı (4 Kişilik)",
             "Adana, urfa, şiş, köfte ve kanat; pilav ve salatayla",
             Tl(1250),
             {{"O2012", "Ekstra Lavaş Sepeti", Tl(30)}}},
            {"P1018", "Kebaplar", "Tavuk Kanat", "Közde, acılı sosla", Tl(190), {}},
            {"P1019",
             "Pide ve Lahmacun",
             "Kuşbaşılı Pide",
             "Dana kuşbaşı, domates ve biber",
             Tl(220),
             {{"O2006", "Ekstra Kaşar", Tl(20)}}},
            {"P1020", "Pide ve Lahmacun", "Fındık Lahmacun (3 Adet)", "Küçük boy, acılı", Tl(90), {}},
            {"P1021", "Çorbalar", "Ezogelin Çorbası", "Bulgur ve kırmızı mercimekle", Tl(55), {}},
            {"P1022", "Çorbalar", "Yayla Çorbası", "Yoğurtlu, naneli", Tl(55), {}},
            {"P1023", "Çorbalar", "İşkembe Çorbası", "Sirkeli sarımsaklı sosla", Tl(75), {}},
            {"P1024", "Salatalar", "Gavurdağı Salatası", "Ceviz ve nar ekşisiyle", Tl(70), {}},
            {"P1025", "Salatalar", "Mevsim Salata", "Günün yeşillikleri", Tl(60), {}},
            {"P1026", "Tatlılar", "Sütlaç", "Fırında, fındıklı", Tl(70), {}},
            {"P1027",
             "Tatlılar",
             "Fıstıklı Baklava (4 Dilim)",
             "Antep fıstıklı",
             Tl(180),
             {{"O2008", "Dondurmalı", Tl(20)}}},
            {"P1028", "Tatlılar", "Kazandibi", "Tavuk göğsü tatlısı, karamelize", Tl(75), {}},
            {"P1029", "İçecekler", "Kola", "330 ml kutu", Tl(40), {{"O2013", "Şekersiz (Zero)", Tl(0)}}},
            {"P1030",
             "İçecekler",
             "Türk Kahvesi",
             "Lokumla",
             Tl(50),
             {{"O2014", "Sade", Tl(0)}, {"O2015", "Orta", Tl(0)}, {"O2016", "Şekerli", Tl(0)}}},
            {"P1031", "İçecekler", "Çay", "İnce belli bardakta", Tl(15), {}},
            {"P1032", "İçecekler", "Maden Suyu", "200 ml", Tl(25), {}},
            {"P1033", "İçecekler", "Su (500 ml)", "Pet şişe", Tl(10), {}},
        };
        m.insert(m.end(), more.begin(), more.end());
        return m;
    }();
    return menu;
}

Currency GeneratedLine::UnitPrice() const {
    Currency unit = product->price;
    for (const auto& o : options) unit += o.price;
    return unit;
}

Currency GeneratedOrder::Total() const {
    Currency sum;
    for (const auto& l : lines) sum += l.LineTotal();
    return sum;
}

Currency GeneratedOrder::DiscountedTotal() const {
    Currency sum = Total();
    for (const auto& l : lines) sum -= l.sellerDiscount;
    return sum;
}

// The seed also picks where the running numbers start, so a simulator restarted with another
// seed does not hand out order ids that a POS database already holds.
Currency GeneratedOrder::PlatformDiscounts() const {
    Currency sum;
    for (const auto& l : lines) sum += l.platformDiscount + l.coupon;
    return sum;
}

OrderGenerator::OrderGenerator(const IClock& clock, std::uint32_t seed)
    : clock_(clock), rng_(seed), more_(seed * 31u + 7u), number_(static_cast<int>(seed % 900) * 100) {}

int OrderGenerator::Pick(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(rng_);
}

int OrderGenerator::PickMore(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(more_);
}

namespace {

struct Payment {
    const char* type;
    const char* onDelivery;
    const char* mealCard;
    int weight;  // of 100 orders
};
// About half pay online; at the door cash and card, then the meal cards and codes.
const std::array<Payment, 14> kTrendyolPayments = {{{"PAY_WITH_CARD", "", "", 46},
                                                    {"PAY_WITH_CARD", "", "SODEXO", 3},
                                                    {"PAY_WITH_CARD", "", "MULTINET", 2},
                                                    {"PAY_WITH_ON_DELIVERY", "CASH", "", 15},
                                                    {"PAY_WITH_ON_DELIVERY", "CARD", "", 14},
                                                    {"PAY_WITH_ON_DELIVERY", "SODEXO_CARD", "", 5},
                                                    {"PAY_WITH_ON_DELIVERY", "SODEXO_CODE", "", 2},
                                                    {"PAY_WITH_ON_DELIVERY", "MULTINET_CARD", "", 4},
                                                    {"PAY_WITH_ON_DELIVERY", "MULTINET_CODE", "", 2},
                                                    {"PAY_WITH_ON_DELIVERY", "EDENRED_CARD", "", 2},
                                                    {"PAY_WITH_ON_DELIVERY", "EDENRED_CODE", "", 1},
                                                    {"PAY_WITH_ON_DELIVERY", "SETCARD_CARD", "", 2},
                                                    {"PAY_WITH_ON_DELIVERY", "SETCARD_CODE", "", 1},
                                                    {"PAY_WITH_ON_DELIVERY", "", "", 1}}};

// A kebab comes as a menu now and then: a drink chosen with it, its size, and how it is served.
GeneratedModifier MenuDrink(int drink, int size, bool noIce, bool lemon) {
    static const std::array<std::pair<const char*, const char*>, 3> kDrinks = {
        {{"M3101", "Kola"}, {"M3102", "Ayran"}, {"M3103", "Şalgam Suyu"}}};
    static const std::array<std::pair<const char*, const char*>, 2> kSizes = {
        {{"M3201", "Küçük Boy"}, {"M3202", "Büyük Boy"}}};
    GeneratedModifier served{"M3301", noIce ? "Buzsuz" : "Bol Buzlu", {}, {}, {}};
    GeneratedModifier sized{kSizes[static_cast<std::size_t>(size)].first,
                            kSizes[static_cast<std::size_t>(size)].second,
                            {served},
                            {},
                            {}};
    GeneratedModifier d{kDrinks[static_cast<std::size_t>(drink)].first,
                        kDrinks[static_cast<std::size_t>(drink)].second,
                        {sized},
                        {},
                        {}};
    if (lemon) d.extras.push_back({"O2020", "Limon Dilimi", Currency()});
    return d;
}

}  // namespace

// What Trendyol Yemek packages carry besides the neutral order; the other platforms ignore it.
// The draws come from their own sequence; the shapes that change a package's total (cancelled
// units, the platform's promotions and coupons) follow the running number, so a seed's first
// orders stay plain.
void OrderGenerator::AddTrendyolShapes(GeneratedOrder& o) {
    o.platformCourier = o.number % 4 == 0;
    int draw = PickMore(100);
    for (const Payment& p : kTrendyolPayments) {
        if (draw < p.weight) {
            o.paymentType = p.type;
            o.onDeliveryType = p.onDelivery;
            o.mealCardSource = p.mealCard;
            break;
        }
        draw -= p.weight;
    }
    for (auto& line : o.lines) {
        if (line.product->category == "Kebaplar" && PickMore(3) == 0) {
            GeneratedModifier drink = MenuDrink(PickMore(3), PickMore(2), PickMore(2) == 0, PickMore(3) == 0);
            GeneratedModifier side{"M3401", "Patates Kızartması", {}, {}, {}};
            if (PickMore(2) == 0) side.removed.push_back("Tuz");
            line.modifiers = {drink, side};
        }
    }
    GeneratedLine& first = o.lines.front();
    if (o.number % 6 == 5) first.cancelledUnits = 1;
    if (o.number % 5 == 2)
        first.platformDiscount = Currency::FromRaw(first.LineTotal().Raw() / 10 / 100 * 100);
    if (o.number % 7 == 3 && first.UnitPrice() - first.sellerDiscount - first.platformDiscount >= Tl(50))
        first.coupon = Tl(25);
}

GeneratedOrder OrderGenerator::Next() {
    GeneratedOrder o;
    o.number = ++number_;
    o.created = clock_.Now();
    o.firstName = kFirstNames[Pick(kFirstNames.size())];
    o.lastName = kLastNames[Pick(kLastNames.size())];
    o.phone = "05" + std::to_string(30 + Pick(25)) + std::to_string(1000000 + Pick(8999999));
    const Place& place = kPlaces[Pick(kPlaces.size())];
    o.district = place.district;
    o.city = place.city;
    o.neighborhood = place.neighborhood;
    o.street = std::string(kStreets[Pick(kStreets.size())]);
    o.aptNo = std::to_string(1 + Pick(120));
    // Houses have no floor or door number; about a quarter of the addresses leave them out.
    if (Pick(4) != 0) {
        o.floor = std::to_string(Pick(9));
        o.doorNo = std::to_string(1 + Pick(24));
    }
    o.addressDescription = kDirections[Pick(kDirections.size())];
    o.note = kNotes[Pick(kNotes.size())];
    o.paymentMethod = 1 + Pick(kPayments.size());
    o.paymentText = kPayments[o.paymentMethod - 1];

    const auto& menu = DemoMenu();
    const int lineCount = 1 + Pick(4);
    for (int i = 0; i < lineCount; ++i) {
        GeneratedLine line;
        line.product = &menu[Pick(menu.size())];
        line.quantity = Pick(5) == 0 ? 2 + Pick(2) : 1;
        for (const auto& opt : line.product->options)
            if (Pick(3) == 0) line.options.push_back(opt);
        if (line.product->category == "Kebaplar" && Pick(3) == 0)
            line.removed.push_back(kRemovable[Pick(kRemovable.size())]);
        line.note = kLineNotes[Pick(kLineNotes.size())];
        // Now and then the restaurant funds a 10% promotion on a line.
        if (Pick(6) == 0) line.sellerDiscount = Currency::FromRaw(line.LineTotal().Raw() / 10 / 100 * 100);
        o.lines.push_back(std::move(line));
    }
    AddTrendyolShapes(o);
    return o;
}

}  // namespace od::sim
