#include "tools/OrdersCommand.h"

#include <charconv>
#include <filesystem>

#include "app/dmdPrj.h"
#include "desk/OrderHistory.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {

namespace {

constexpr const char* kUsage =
    "usage: deskctl orders DIR --phone P | --no N | --name TEXT | --from YYYY-MM-DD --to YYYY-MM-DD\n"
    "                      [--platform getir|trendyol|yemeksepeti] [--state bekliyor|hazirlaniyor|yolda|"
    "teslim|iptal] [--limit N]\n";

int Usage(std::ostream& err, const std::string& why) {
    err << "deskctl orders: " << why << "\n" << kUsage;
    return 2;
}

// Pads to a width counted in characters, not bytes: the names are Turkish.
std::string Cell(const std::string& text, std::size_t width) {
    const std::size_t n = Utf8Length(text);
    return n >= width ? text : text + std::string(width - n, ' ');
}

}  // namespace

int RunOrdersCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2 || args[1].starts_with("--")) return Usage(err, "program folder missing");
    OrderQuery q;
    for (std::size_t i = 2; i < args.size(); i += 2) {
        const std::string& opt = args[i];
        if (i + 1 >= args.size()) return Usage(err, opt + " needs a value");
        const std::string& value = args[i + 1];
        if (opt == "--phone") {
            q.phone = value;
        } else if (opt == "--no") {
            q.orderNo = value;
        } else if (opt == "--name") {
            q.name = value;
        } else if (opt == "--from" || opt == "--to") {
            const auto day = ParseDay(value);
            if (!day) return Usage(err, opt + " is not a day as YYYY-MM-DD: " + value);
            (opt == "--from" ? q.fromDay : q.toDay) = day;
        } else if (opt == "--platform") {
            q.platformType = PlatformTypeByName(value);
            if (!q.platformType) return Usage(err, "unknown platform: " + value);
        } else if (opt == "--state") {
            q.state = StateByName(value);
            if (!q.state) return Usage(err, "unknown state: " + value);
        } else if (opt == "--limit") {
            int n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n <= 0)
                return Usage(err, "--limit is not a positive number: " + value);
            q.limit = n;
        } else {
            return Usage(err, "unknown option: " + opt);
        }
    }
    if (q.Empty())
        return Usage(err,
                     "no search criteria: give --phone, --no, --name, --from/--to, --platform or --state");
    if (q.fromDay && q.toDay && *q.toDay < *q.fromDay) return Usage(err, "--to is before --from");

    const std::filesystem::path dir(args[1]);
    if (!std::filesystem::is_directory(dir)) {
        err << "deskctl orders: program folder not found: " << args[1] << "\n";
        return 2;
    }
    SettingsStore settings(std::filesystem::absolute(dir));
    TdmdPrj dm;
    dm.Connect(settings);
    const auto rows = SearchOrders(dm.connDB, q);
    if (rows.empty()) {
        out << "Aranan ölçütlere uyan sipariş bulunamadı.\n";
        return 0;
    }
    out << Cell("Tarih", 20) << Cell("Platform", 13) << Cell("Sipariş No", 16) << Cell("Müşteri", 24)
        << Cell("Telefon", 19) << Cell("Durum", 15) << Cell("Tutar", 12) << "Kurye\n";
    for (const OrderHistoryRow& r : rows) {
        const std::string no = r.confirmationId.empty() ? r.orderId : r.confirmationId;
        const std::string total = FormatMoneyTr(r.total);
        out << Cell(FormatTurkish(r.created), 20) << Cell(r.platform, 13) << Cell(no, 16)
            << Cell(r.customer, 24) << Cell(r.phone, 19) << Cell(r.stateText, 15)
            << std::string(total.size() < 10 ? 10 - total.size() : 0, ' ') << total << "  " << r.courier
            << "\n";
    }
    if (rows.size() == static_cast<std::size_t>(q.limit))
        out << "(ilk " << q.limit << " sipariş; daha fazlası için --limit)\n";
    return 0;
}

}  // namespace od
