#include "app/MainShell.h"

#include <filesystem>
#include <stdexcept>

#include "pos/PosProgram.h"

namespace od {

std::unique_ptr<IInstanceLock> TakeSingleInstance(ISingleInstance& instances, IDialogs& dialogs) {
    bool alreadyRunning = false;
    std::unique_ptr<IInstanceLock> lock;
    try {
        lock = instances.Acquire(kSingleInstanceName, alreadyRunning);
    } catch (const std::exception& e) {
        // Two desks would take the same orders in: without the marker the desk does not start.
        dialogs.Error(std::string(kNoInstanceLock) + e.what());
        return nullptr;
    }
    if (alreadyRunning) dialogs.Information(kAlreadyRunning);
    return lock;
}

bool ConnectAtStart(TdmdPrj& dm, const SettingsStore& settings, DeskLog& log, IDialogs& dialogs,
                    const std::function<void()>& beforeMessage) {
    try {
        dm.Connect(settings);
        return true;
    } catch (const std::exception& e) {
        try {
            log.Log(std::string("Veri Tabanı Bağlantı Hatası : ") + e.what());
        } catch (const std::exception&) {
            // Without a log folder the reason is lost; the message below still tells the user.
        }
        if (beforeMessage) beforeMessage();
        dialogs.Information(kCannotConnect);
        return false;
    }
}

MainShell::MainShell(const SettingsStore& settings, TConnection& connection, IProcessApi& os,
                     IDialogs& dialogs)
    : settings_(settings), connection_(connection), os_(os), dialogs_(dialogs) {}

void MainShell::FormCreate() {
    // The branch look-up runs even when the log folder cannot be made; the caller shows why.
    std::string logsError;
    try {
        std::filesystem::create_directory(settings_.ProgramFolder() / "LOGS");
    } catch (const std::exception& e) {
        logsError = std::string("LOGS klasörü oluşturulamadı: ") + e.what();
    }
    LookUpHeadOffice();
    if (!logsError.empty()) throw std::runtime_error(logsError);
}

void MainShell::LookUpHeadOffice() {
    const std::string branch = settings_.Read(keys::kSubeKodu);
    if (branch.empty()) {
        headOffice_ = true;
        return;
    }
    TStoredProc proc(connection_, "SP_SUBE_MAIN_LIST;1");
    proc.Refresh();
    proc.SetParam("@SUBEKODU", DbValue::Text(branch));
    const ResultSet rows = proc.Open();
    headOffice_ = !rows.Empty() && rows.ColumnIndex("ISMERKEZ") >= 0 && rows.Value(0, "ISMERKEZ").AsBool();
}

bool MainShell::BranchesDefined() {
    TStoredProc proc(connection_, "SP_SUBE_MAIN_LIST;1");
    proc.Refresh();
    return !proc.Open().Empty();
}

bool MainShell::AskAccessCode() {
    const std::string code = settings_.Read(keys::kSettingsAccessCode);
    const auto entered = dialogs_.InputCode(
        kDialogCaption, kAccessPrompt, [&code](const std::string& typed) { return typed == code; },
        kWrongAccessCode);
    if (!entered || *entered != code) return false;
    if (!BranchesDefined()) {
        dialogs_.Information(kDefineBranches);
        return false;
    }
    return true;
}

void MainShell::SwitchToPos(WindowHandle ourMainWindow) {
    settings_.Write(keys::kYeniSiparis, "");
    PosProgram(os_, settings_).SwitchToPos(ourMainWindow);
}

}  // namespace od
