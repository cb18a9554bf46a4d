#pragma once
// A demo program folder (embedded POS database, settings) with the platform
// simulator on 127.0.0.1 for all three platforms, and the desk over both as the program
// assembles it (desk/Desk.h), with the services the windows borrow. Dialog answers are
// queued in FakeDialogs; ChangeStatus calls of the detail window are recorded on their way
// to the real clients.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "desk/Desk.h"
#include "integration/HttpTransport.h"
#include "integration/TSiparisYemekSepetNewEntegrasyon.h"
#include "os/Fakes.h"
#include "platforms/TSiparisGetirYemekEntegrasyon.h"
#include "pos/embedded/DemoData.h"
#include "tests/desk/RecordingTicketPrinter.h"
#include "tools/sim/PlatformSimulator.h"
#include "ui/FakeDialogs.h"

namespace od::testing {

namespace fs = std::filesystem;

struct StatusCall {
    int platformType;
    std::string id, token;
    int state;
    std::string deliveryType, kuryeAdi, iptalId, iptalNedeni, posFisId;
    bool succeeded;
};

// Passes every call to the real client of the platform and notes the state changes.
class RecordingClient final : public TSiparisEntegrasyon {
public:
    RecordingClient(std::unique_ptr<TSiparisEntegrasyon> inner, std::vector<StatusCall>& calls)
        : TSiparisEntegrasyon(inner->Context(), inner->Test), inner_(std::move(inner)), calls_(calls) {}

    ResultPtr<std::string> ChangeStatus(int PlatformType, const std::string& Id,
                                        const std::string& OrderToken, TSiparisDurumu ASiparisDurumu,
                                        const std::string& DeliveryType, const std::string& KuryeAdi,
                                        const std::string& IptalId, const std::string& IptalNedeni,
                                        const std::string& PosFisID) override {
        Pass();
        auto r = inner_->ChangeStatus(PlatformType, Id, OrderToken, ASiparisDurumu, DeliveryType, KuryeAdi,
                                      IptalId, IptalNedeni, PosFisID);
        calls_.push_back({PlatformType, Id, OrderToken, Ordinal(ASiparisDurumu), DeliveryType, KuryeAdi,
                          IptalId, IptalNedeni, PosFisID, !r || r->ErrorMessage.empty()});
        return r;
    }
    ResultPtr<TCancelReason> CancelReasons(const std::string& Id) override {
        Pass();
        return inner_->CancelReasons(Id);
    }
    std::string ChangeRestaurantStatus(bool isOpen) override {
        return inner_->ChangeRestaurantStatus(isOpen);
    }

private:
    void Pass() {
        if (!RestaurantSecretKey.empty()) inner_->RestaurantSecretKey = RestaurantSecretKey;
        if (!SubeId.empty()) inner_->SubeId = SubeId;
    }
    std::unique_ptr<TSiparisEntegrasyon> inner_;
    std::vector<StatusCall>& calls_;
};

class RecordingFactory final : public IPlatformClientFactory {
public:
    RecordingFactory(IPlatformClientFactory& real, std::vector<StatusCall>& calls)
        : real_(real), calls_(calls) {}
    std::unique_ptr<TSiparisEntegrasyon> GetirYemek(bool test) override {
        return Wrap(real_.GetirYemek(test));
    }
    std::unique_ptr<TSiparisEntegrasyon> YemekSepeti(const std::string& url) override {
        return Wrap(real_.YemekSepeti(url));
    }
    std::unique_ptr<TSiparisEntegrasyon> TrendyolYemek() override { return Wrap(real_.TrendyolYemek()); }

private:
    std::unique_ptr<TSiparisEntegrasyon> Wrap(std::unique_ptr<TSiparisEntegrasyon> c) {
        return std::make_unique<RecordingClient>(std::move(c), calls_);
    }
    IPlatformClientFactory& real_;
    std::vector<StatusCall>& calls_;
};

using RecordingPrinter = RecordingTicketPrinter;

class GuiFixture : public ::testing::Test {
protected:
    GuiFixture()
        : dir_(MakeDir()),
          clock_(UtcToTimePoint(EncodeDateTime(2026, 3, 5, 12, 0, 0))),
          settings_(dir_, dir_ / "dev"),
          sim_(clock_),
          transport_(HttpTransportOptions::WithTimeout(std::chrono::seconds(10))),
          log_(dir_, clock_) {}

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        TSiparisGetirYemekEntegrasyon::ResetTokenCache();
        TSiparisYemekSepetNewEntegrasyon::ResetTokenCache();
        for (const auto& [section, key, value] : DemoSettings()) settings_.Write(section, key, value);
        conn_.SetBaseFolder(dir_);
        conn_.SetConnectionString(settings_.Read("SETTINGS", "CONNSTR"));
        conn_.SetCreateMissingDatabase(true);
        conn_.Open();
        CreateDemoData(conn_.Backend(), clock_);
        sim_.Start();
        sim_.WriteSettings(settings_);
        sim_.AttachPosDatabase(&conn_);
        // Lines may come from a worker thread (the threaded tests).
        log_.AddListener([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            logLines_.push_back(line);
        });
        context_ =
            std::make_unique<TClientContext>(TClientContext{settings_, &conn_, clock_, transport_, dir_});
        factory_ = std::make_unique<PlatformClientFactory>(*context_);
        recording_ = std::make_unique<RecordingFactory>(*factory_, calls_);
        RenewBoard();
    }

    // The desk as a fresh process has it (restaurants closed, no filters changed). Its workers
    // run their jobs at once on the test's thread, over its connection; with `ownThreads` they
    // run on threads of their own as in the program, their completions coming back through
    // the event loop. Tickets go to the recording printer unless `printing` says otherwise.
    void RenewBoard(bool ownThreads = false, DeskPrinting printing = {}) {
        desk_.reset();
        built_.reset();
        const DeskParts parts{settings_, conn_, clock_, os_, sound_, log_, *recording_, &dialogs_};
        if (!printing.printer && !printing.printers) printing.printer = &printer_;
        ownThreads_ = ownThreads;
        if (ownThreads) {
            const WorkerPostBack toWindows = [](std::function<void()> f) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
            };
            built_ = std::make_unique<Desk>(parts, OwnThreads{toWindows}, printing);
        } else {
            built_ = std::make_unique<Desk>(parts, SameThread{factory_.get(), recording_.get()}, printing);
        }
        board_ = &built_->Board();
        ticker_ = &built_->Ticker();
        actions_ = &built_->Actions();
        desk_ = std::make_unique<DeskWindows>(built_->Windows());
    }

    void TearDown() override {
        board_->Alert().JoinAll();
        desk_.reset();
        built_.reset();  // the workers' connections close before the folder goes
        sim_.Stop();
        conn_.Close();
        fs::remove_all(dir_);
    }

    static fs::path MakeDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        fs::path dir = fs::temp_directory_path() / ("gui-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // One order per platform from the simulator, stored by one tick of the desk.
    void StoreOrders(int perPlatform = 1) {
        sim_.GenerateOrders(perPlatform);
        if (!ownThreads_) {
            built_->Tick();
            return;
        }
        auto done = std::make_shared<bool>(false);
        ASSERT_TRUE(board_->PostTick(*ticker_, false, {}, [done](std::exception_ptr) { *done = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(*done, 60000);
    }

    // ID and ORDERID of the newest stored order of a platform.
    std::pair<std::string, std::string> NewestOrder(int platform) {
        const ResultSet rs = conn_.Query(
            "SELECT ID, ORDERID FROM TBL_SIPARIS_PLATFORM_MAIN WHERE PLATFORMTYPE = ? ORDER BY ID DESC LIMIT "
            "1",
            {DbValue::Int(platform)});
        if (rs.Empty()) return {};
        return {rs.Value(0, "ID").AsString(), rs.Value(0, "ORDERID").AsString()};
    }

    void SetState(const std::string& id, int state) {
        conn_.Execute("UPDATE TBL_SIPARIS_PLATFORM_MAIN SET ORDERSTATE = ? WHERE ID = ?",
                      {DbValue::Int(state), DbValue::Text(id)});
    }

    int StoredState(const std::string& id) {
        return static_cast<int>(
            conn_.Query("SELECT ORDERSTATE FROM TBL_SIPARIS_PLATFORM_MAIN WHERE ID = ?", {DbValue::Text(id)})
                .Value(0, "ORDERSTATE")
                .AsInt());
    }

    bool LogHas(const std::string& text) {
        std::lock_guard lock(logMutex_);
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // Runs `act` on the next modal window once it is open (a list or a box the window shows).
    template <class W, class F>
    static void OnNextModal(F act) {
        QTimer::singleShot(0, [act] {
            for (int i = 0; i < 200; ++i) {
                if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
                    act(*w);
                    return;
                }
                QTest::qWait(10);
            }
            ADD_FAILURE() << "no modal window appeared";
        });
    }

    fs::path dir_;
    FakeClock clock_;
    SettingsStore settings_;
    TConnection conn_;
    sim::PlatformSimulator sim_;
    SystemHttpTransport transport_;
    DeskLog log_;
    FakeProcessApi os_;
    FakeSound sound_;
    FakeDialogs dialogs_;
    RecordingPrinter printer_;
    std::vector<StatusCall> calls_;
    std::vector<std::string> logLines_;
    std::mutex logMutex_;
    std::unique_ptr<TClientContext> context_;
    std::unique_ptr<PlatformClientFactory> factory_;
    std::unique_ptr<RecordingFactory> recording_;
    std::unique_ptr<Desk> built_;
    bool ownThreads_ = false;
    OrderBoard* board_ = nullptr;
    ITickWorker* ticker_ = nullptr;
    IDeskWorker* actions_ = nullptr;
    std::unique_ptr<DeskWindows> desk_;
};

}  // namespace od::testing
