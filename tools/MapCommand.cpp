#include "tools/MapCommand.h"

#include <iterator>
#include <sstream>

#include "integration/OrderJson.h"
#include "integration/TSiparisEntegrasyon.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "platforms/TSiparisTrendyolYemekEntegrasyon.h"
#include "settings/untGeneral.h"

namespace od {

int RunMapCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    if (args.size() != 2 || (args[1] != "getir" && args[1] != "trendyol")) {
        err << "usage: deskctl map getir|trendyol < reply.json\n";
        return 2;
    }
    const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SystemClock clock;
    try {
        // The replies are read exactly as the clients read them.
        const std::optional<Json> reply = ParseReplyJson(body);
        if (!reply) {
            err << "deskctl map: the reply is not JSON\n";
            return 1;
        }
        std::vector<std::string> skipped;
        const OwnedList<TOrder> orders =
            args[1] == "getir" ? TSiparisGetirYemekEntegrasyon::MapOrders(*reply, clock, &skipped)
                               : TSiparisTrendyolYemekEntegrasyon::MapPackages(*reply, clock, &skipped);
        Json list = Json::array();
        for (const auto& o : orders) list.push_back(OrderToJson(*o));
        out << list.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        for (const std::string& text : skipped) err << "deskctl map: " << text << "\n";
        return skipped.empty() ? 0 : 1;
    } catch (const PlatformReplyError& e) {
        err << "deskctl map: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace od
