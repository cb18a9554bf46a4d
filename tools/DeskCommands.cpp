#include "tools/DeskCommands.h"
#include "tools/DefaultTemplates.h"
#include "tools/PollCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

#include "app/dmdPrj.h"
#include "os/Clock.h"
#include "pos/EmbeddedProcedures.h"
#include "pos/embedded/DemoData.h"
#include "settings/TextCodec.h"
#include "settings/untGeneral.h"
#include "tools/MapCommand.h"
#include "tools/MatchesCommand.h"
#include "tools/OrdersCommand.h"
#include "tools/PauseCommand.h"
#include "tools/SimCommand.h"

namespace od {
namespace {

namespace fs = std::filesystem;

int Usage(std::ostream& err, const char* line) {
    err << "usage: deskctl " << line << "\n";
    return 2;
}

fs::path ExistingFolder(const std::string& dir) {
    fs::path p(dir);
    if (!fs::is_directory(p)) throw std::runtime_error("program folder not found: " + dir);
    return fs::absolute(p);
}

// A short two-tone chime, made here so the demo folder has an alert sound without shipping one.
void WriteDemoAlertSound(const fs::path& file) {
    constexpr std::uint32_t kRate = 22050;
    std::vector<std::int16_t> samples;
    for (const double freq : {880.0, 660.0}) {
        const int n = static_cast<int>(kRate * 0.25);
        for (int i = 0; i < n; ++i) {
            const double fade = std::min(1.0, std::min(i, n - i) / (kRate * 0.01));
            samples.push_back(
                static_cast<std::int16_t>(9000.0 * fade * std::sin(2 * std::numbers::pi * freq * i / kRate)));
        }
    }
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string wav = "RIFF";
    le(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    le(wav, 16, 4);
    le(wav, 1, 2);  // PCM
    le(wav, 1, 2);  // mono
    le(wav, kRate, 4);
    le(wav, kRate * 2, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav += "data";
    le(wav, dataBytes, 4);
    for (std::int16_t v : samples) le(wav, static_cast<std::uint16_t>(v), 2);
    std::ofstream(file, std::ios::binary) << wav;
}

// The default tickets; a template the folder already has, in any letter case, is the
// restaurant's own and stays as it is. Returns the names written.
std::vector<std::string> WriteDefaultTemplates(const fs::path& print) {
    fs::create_directories(print);
    std::vector<std::string> written;
    for (const DefaultTemplate& t : DefaultTemplates()) {
        bool present = false;
        for (const auto& entry : fs::directory_iterator(print))
            present = present || EqualsIgnoreCase(entry.path().filename().string(), t.fileName);
        if (present) continue;
        std::ofstream file(print / t.fileName, std::ios::binary);
        file.write(t.bytes.data(), static_cast<std::streamsize>(t.bytes.size()));
        file.close();
        if (!file) throw std::runtime_error((print / t.fileName).string() + " could not be written");
        written.push_back(t.fileName);
    }
    return written;
}

// A program folder made before a ticket was added gets the new default templates: the
// restaurant's own stay as they are.
int Templates(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() != 2) return Usage(err, "templates DIR");
    const fs::path dir = fs::absolute(a[1]);
    if (!fs::is_directory(dir)) throw std::runtime_error(dir.string() + " is not a folder");
    const auto written = WriteDefaultTemplates(dir / "Print");
    for (const std::string& name : written) out << "Print/" << name << " written\n";
    if (written.empty()) out << "every default template is there already\n";
    return 0;
}

int DbInit(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() != 2) return Usage(err, "db-init DIR");
    const fs::path dir = fs::absolute(a[1]);
    fs::create_directories(dir);
    // An existing POS database or settings file is somebody's data: never overwrite it.
    for (const char* name : {"pos.db", "Servinek.ini"}) {
        if (fs::exists(dir / name))
            throw std::runtime_error((dir / name).string() + " already exists; choose an empty folder");
    }
    SettingsStore settings(dir);
    SystemClock clock;
    for (const auto& [section, key, value] : DemoSettings()) settings.Write(section, key, value);
    if (!fs::exists(dir / "Uyari.wav")) WriteDemoAlertSound(dir / "Uyari.wav");
    WriteDefaultTemplates(dir / "Print");

    TdmdPrj dm;
    dm.Connect(settings, /*createMissing=*/true);
    InTransaction(dm.connDB, [&] {
        CreateEmbeddedSchema(dm.connDB.Backend());
        CreateDemoData(dm.connDB.Backend(), clock);
    });
    out << "created demo program folder " << dir.string() << "\n";
    return 0;
}

int Get(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() != 4) return Usage(err, "get DIR SECTION KEY");
    SettingsStore settings(ExistingFolder(a[1]));
    out << settings.Read(a[2], a[3]) << "\n";
    return 0;
}

int Set(const std::vector<std::string>& a, std::ostream& err) {
    if (a.size() != 5) return Usage(err, "set DIR SECTION KEY VALUE");
    SettingsStore settings(ExistingFolder(a[1]));
    // How long to wait for another writer's lock; tests use a short wait.
    if (const char* text = std::getenv("ORDERDESK_SETTINGS_LOCK_WAIT_MS")) {
        std::int64_t ms = 0;
        const char* end = text + std::strlen(text);
        if (const auto [at, ec] = std::from_chars(text, end, ms); ec == std::errc() && at == end && ms >= 0)
            settings.SetLockWait(std::chrono::milliseconds(ms));
    }
    try {
        settings.Write(a[2], a[3], a[4]);
    } catch (const SettingsError& e) {
        // Scripts that set several keys must see which write was refused and why.
        err << "deskctl set: [" << a[2] << "] " << a[3] << " not written: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

nlohmann::ordered_json ToJson(const DbValue& v) {
    switch (v.kind()) {
        case DbValue::Kind::Null:
            return nullptr;
        case DbValue::Kind::Integer:
            return v.AsInt();
        case DbValue::Kind::Float:
            return v.AsFloat();
        case DbValue::Kind::Boolean:
            return v.AsBool();
        case DbValue::Kind::Money:
        case DbValue::Kind::DateTime:
        case DbValue::Kind::Text:
            return v.AsString();
    }
    return nullptr;
}

int Proc(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() < 3) return Usage(err, "proc DIR PROCEDURE [@NAME=VALUE ...]");
    SettingsStore settings(ExistingFolder(a[1]));
    TdmdPrj dm;
    dm.Connect(settings);

    TStoredProc sp(dm.connDB, a[2]);
    sp.Refresh();
    for (std::size_t i = 3; i < a.size(); ++i) {
        const std::string& arg = a[i];
        const auto eq = arg.find('=');
        if (arg.empty() || arg[0] != '@' || eq == std::string::npos || eq == 1)
            throw std::runtime_error("parameter must be written @NAME=VALUE: " + arg);
        const std::string name = arg.substr(0, eq);
        ProcParameter* param = nullptr;
        for (auto& p : sp.Parameters()) {
            if (EqualsIgnoreCase(p.name, name)) param = &p;
        }
        if (!param) {
            sp.SetParam(name, DbValue{});  // raises the layer's own "unknown parameter" error
            continue;
        }
        sp.SetParam(name, ParameterValueFromText(*param, arg.substr(eq + 1)));
    }
    const ResultSet rows = sp.Open();

    nlohmann::ordered_json result;
    result["rows"] = nlohmann::ordered_json::array();
    for (const auto& row : rows.rows) {
        nlohmann::ordered_json obj = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < rows.columns.size() && c < row.size(); ++c)
            obj[rows.columns[c]] = ToJson(row[c]);
        result["rows"].push_back(std::move(obj));
    }
    result["return"] = sp.ReturnValue();
    out << result.dump(2) << "\n";
    return 0;
}

}  // namespace

DbValue ParameterValueFromText(const ProcParameter& param, const std::string& text) {
    auto fail = [&]() -> DbValue {
        throw DbError("value \"" + text + "\" does not fit parameter " + param.name);
    };
    switch (param.type) {
        case DbType::Boolean:
            if (text == "1" || text == "true" || text == "TRUE") return DbValue::Bool(true);
            if (text == "0" || text == "false" || text == "FALSE") return DbValue::Bool(false);
            return fail();
        case DbType::TinyInt:
        case DbType::SmallInt:
        case DbType::Integer:
        case DbType::BigInt: {
            std::size_t used = 0;
            long long v = 0;
            try {
                v = std::stoll(text, &used);
            } catch (const std::exception&) {
                return fail();
            }
            if (used != text.size()) return fail();
            return DbValue::Int(v);
        }
        case DbType::Currency: {
            auto c = Currency::Parse(text);
            return c ? DbValue::Money(*c) : fail();
        }
        case DbType::Float: {
            std::size_t used = 0;
            double v = 0;
            try {
                v = std::stod(text, &used);
            } catch (const std::exception&) {
                return fail();
            }
            if (used != text.size()) return fail();
            return DbValue::Float(v);
        }
        case DbType::DateTime: {
            auto d = ParseLooseDateTime(text);
            return d ? DbValue::Date(*d) : fail();
        }
        default:
            return DbValue::Text(text);
    }
}

int RunDeskCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string& cmd = args.at(0);
    if (cmd == "db-init") return DbInit(args, out, err);
    if (cmd == "templates") return Templates(args, out, err);
    if (cmd == "get") return Get(args, out, err);
    if (cmd == "set") return Set(args, err);
    if (cmd == "proc") return Proc(args, out, err);
    if (cmd == "sim") return RunSimCommand(args, out, err);
    if (cmd == "poll-once" || cmd == "run") return RunPollCommand(args, out, err);
    if (cmd == "map") return RunMapCommand(args, std::cin, out, err);
    if (cmd == "matches") return RunMatchesCommand(args, out, err);
    if (cmd == "orders") return RunOrdersCommand(args, out, err);
    if (cmd == "pause" || cmd == "open") return RunPauseCommand(args, out, err);
    err << "deskctl: unknown command \"" << cmd << "\" (try deskctl --help)\n";
    return 2;
}

}  // namespace od
