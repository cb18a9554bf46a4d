#include "app/MainShell.h"

#include <filesystem>

#include "pos/PosProgram.h"

namespace od {

std::unique_ptr<IInstanceLock> TakeSingleInstance(ISingleInstance& instances, IDialogs& dialogs) {
    bool alreadyRunning = false;
    auto lock = instances.Acquire(kSingleInstanceName, alreadyRunning);
    if (alreadyRunning) dialogs.Information(kAlreadyRunning);
    return lock;
}

bool ConnectAtStart(TdmdPrj& dm, const SettingsStore& settings, DeskLog& log, IDialogs& dialogs) {
    try {
        dm.Connect(settings);
        return true;
    } catch (const std::exception& e) {
        try {
            log.Log(std::string("Veri Tabanı Bağlantı Hatası : ") + e.what());
        } catch (const std::exception&) {
            // Without a log folder the reason is lost; the message below still tells the user.
        }
        dialogs.Information(kCannotConnect);
        return false;
    }
}

MainShell::MainShell(const SettingsStore& settings, TConnection& connection, IProcessApi& os,
                     IDialogs& dialogs)
    : settings_(settings), connection_(connection), os_(os), dialogs_(dialogs) {}

void MainShell::FormCreate() {
    std::filesystem::create_directory(settings_.ProgramFolder() / "LOGS");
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
    const auto entered = dialogs_.InputPassword(kDialogCaption, kAccessPrompt);
    if (!entered || *entered != settings_.Read(keys::kSettingsAccessCode)) return false;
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
