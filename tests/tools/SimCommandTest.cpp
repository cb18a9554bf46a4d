// "deskctl sim" in-process: argument checks, and one run that serves, writes
// the settings and stops on SIGTERM.
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "settings/untGeneral.h"
#include "tests/tools/SimTestSupport.h"
#include "tools/SimCommand.h"

namespace od::simtest {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder under the temp folder, named with a random number, and
// removes it afterwards, ignoring any error.
class SimCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("od_sim_cmd_" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(SimCommandTest, WrongArgumentsPrintUsage) {
    const std::string d = dir_.string();
    // Each list is malformed: no folder, an option without a value, a value out of range or not a
    // number, an unknown fault kind, or a poison fault on ys-accept. Each must return 2 and print
    // the usage line to err.
    const std::vector<std::vector<std::string>> cases = {
        {"sim"},
        {"sim", d, "--port"},
        {"sim", d, "--orders", "-1"},
        {"sim", d, "--every", "often"},
        {"sim", d, "--port", "70000"},
        {"sim", d, "--cancel", "101"},
        {"sim", d, "--cancel", "half"},
        {"sim", d, "--split", "101"},
        {"sim", d, "--split", "-5"},
        {"sim", d, "--speed", "2"},
        {"sim", d, "--fault"},
        {"sim", d, "--fault", "getir-accept=teapot"},
        {"sim", d, "--orders", "1", "--fault", "ys-accept=poison:no-id"},
    };
    for (const auto& args : cases) {
        // Traces the last two arguments. For the three-element lists, that is the folder and the
        // bare option.
        SCOPED_TRACE(args.size() > 2 ? args[args.size() - 2] + " " + args.back() : "no folder");
        std::ostringstream out, err;
        EXPECT_EQ(RunSimCommand(args, out, err), 2);
        EXPECT_NE(err.str().find("usage: deskctl sim DIR"), std::string::npos);
    }
    std::ostringstream out, err;
    // A folder that does not exist is not a usage error: the command throws runtime_error instead
    // of returning 2.
    EXPECT_THROW(RunSimCommand({"sim", (dir_ / "yok").string()}, out, err), std::runtime_error);
}

// Binds a loopback TCP socket to port 0 so the kernel picks a free port. It reads the port back
// with getsockname, closes the socket and returns the port in host byte order.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

TEST_F(SimCommandTest, ServesWithWaitingOrdersUntilSigterm) {
    const int port = FreePort();
    std::ostringstream out, err;
    int status = -1;
    // The command runs on its own thread until a signal stops it; status stays -1 unless the
    // command returns.
    std::thread run([&] {
        status =
            RunSimCommand({"sim", dir_.string(), "--port", std::to_string(port), "--orders", "2"}, out, err);
    });
    // Reads the settings the command writes into the test folder, with dir_/dev given as the
    // store's second folder.
    const SettingsStore settings(dir_, dir_ / "dev");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The command writes the settings once it serves; wait for that, not for a time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls by yielding until the TRENDYOLYEMEK API secret appears or 10 seconds pass, then checks
    // the URL the command wrote.
    while (settings.Read("TRENDYOLYEMEK", "APISECRET").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(settings.Read("YEMEKSEPETI", "APIURL"), base);

    // The waiting orders are made right after the settings are written.
    Json page;
    // Keeps listing packages with the written key and secret as Basic auth until two appear,
    // matching --orders 2, or the same deadline passes.
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string auth =
            settings.Read("TRENDYOLYEMEK", "APIKEY") + ":" + settings.Read("TRENDYOLYEMEK", "APISECRET");
        page = Send({"GET",
                     base + "/mealgw/suppliers/" + settings.Read("TRENDYOLYEMEK", "SUPPLIERID") +
                         "/packages?storeId=" + settings.Read("TRENDYOLYEMEK", "RESTAURANTID"),
                     "",
                     {"Authorization: Basic " + Base64(auth)}})
                   .Parsed();
        if (page.is_object() && page["content"].size() == 2) break;
    }
    EXPECT_EQ(page["content"].size(), 2u);

    // SIGTERM goes to the command's own thread through pthread_kill. The command must then return
    // 0 and print its start and stop lines.
    pthread_kill(run.native_handle(), SIGTERM);
    run.join();
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.str().find("platform simulator on " + base), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("simulator stopped"), std::string::npos);
    // The folder has no POS database configured: the command says so and still serves.
    EXPECT_NE(err.str().find("POS database not opened"), std::string::npos) << err.str();
}

TEST_F(SimCommandTest, PrintsItsFaultsThenWhatTheDeskAsksAndEachFaultGiven) {
    const int port = FreePort();
    std::ostringstream out, err;
    int status = -1;
    std::thread run([&] {
        status = RunSimCommand({"sim", dir_.string(), "--port", std::to_string(port), "--orders", "1",
                                "--fault", "getir-accept=500,after", "--fault", "getir-orders=poison:no-id"},
                               out, err);
    });
    const SettingsStore settings(dir_, dir_ / "dev");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> headers;
    // Served once the settings are written and the orders made; wait for that, not for a time.
    Json orders = Json::array();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the orders list with the relay key until it holds the waiting order and the malformed
    // one, or 10 seconds pass. A reply that is not an array counts as empty.
    while (orders.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        headers = {"Content-Type: application/json", "x-api-key: " + settings.Read("GETIRYEMEK", "RELAYKEY")};
        const std::string restaurant = Json{{"restaurantId", sim::SimCredentials{}.getirRestaurantId}}.dump();
        orders = Send({"GET", base + "/restaurants/orders", restaurant, headers}).Parsed();
        if (!orders.is_array()) orders = Json::array();
    }
    EXPECT_EQ(orders.size(), 2u) << "the waiting order and the one without an id";
    std::string id = "(none)";
    // The malformed order from the poison:no-id fault comes second and has no id; the first order
    // is the one verified.
    if (orders.size() == 2) {
        EXPECT_FALSE(orders[1].contains("id"));
        id = orders[0]["id"];
        // The secret key is URL-escaped with curl_easy_escape before going into the query string,
        // and freed with curl_free.
        char* secret =
            curl_easy_escape(nullptr, settings.Read("GETIRYEMEK", "RESTAURANTSECRETKEY").c_str(), 0);
        const std::string token =
            Send({"POST", base + "/restaurants/GetToken?isTest=false&restaurantSecretKey=" + secret, "",
                  headers})
                .Parsed()
                .value("token", "");
        curl_free(secret);
        const Json verify{{"token", token}, {"orderId", id}, {"orderAction", "verify"}};
        // The getir-accept=500,after fault makes the verify answer 500.
        EXPECT_EQ(Send({"PATCH", base + "/restaurants/OrderStatus", verify.dump(), headers}).status, 500);
    }

    pthread_kill(run.native_handle(), SIGTERM);
    run.join();
    EXPECT_EQ(status, 0);
    const std::string log = out.str();
    // Faults are listed once at start, one indented line per --fault, in the order given, each
    // with its description.
    EXPECT_NE(log.find("faults:\n  getir-accept=500,after: 500 after processing, every time\n"
                       "  getir-orders=poison:no-id: one malformed order on the list\n"),
              std::string::npos)
        << log;
    // The verify's state change from 400 to 500 must be logged before the fault line for the same
    // PATCH.
    const std::size_t verified = log.find(" getir order " + id + " verify: 400 -> 500\n");
    const std::size_t fault = log.find(" getir fault 500 after processing: PATCH /restaurants/OrderStatus\n");
    EXPECT_NE(verified, std::string::npos) << log;
    EXPECT_NE(fault, std::string::npos) << log;
    EXPECT_LT(verified, fault);
}

}  // namespace
}  // namespace od::simtest
