#pragma once
// What the start-up and the main window decide without a screen: the single
// instance, the database connection with its failure message, the head-office
// flag, the branch check, the access code before the settings, switching to
// the POS and the questions asked at exit.
#include <functional>
#include <memory>
#include <string>

#include "app/dmdPrj.h"
#include "desk/DeskLog.h"
#include "os/Platform.h"
#include "ui/Dialogs.h"

namespace od {

inline constexpr const char* kSingleInstanceName = "B36B0C7A-FF8D-46CB-93D6-B2623AB54BFB";
inline constexpr const char* kAlreadyRunning = "Bu Yazılım Sistemde Açık Durumda.!";
inline constexpr const char* kCannotConnect = "Servinek Veri Tabanına Bağlanılamadı.!";
inline constexpr const char* kSplashFile = "SplashScreen.PNG";
inline constexpr const char* kNoInstanceLock =
    "Uygulama başlatılamadı: tek kopya işareti oluşturulamadı. Hata : ";

// The marker of a running desk; null after telling the user that another copy runs or that
// the marker could not be made.
std::unique_ptr<IInstanceLock> TakeSingleInstance(ISingleInstance& instances, IDialogs& dialogs);

// Opens connDB from the settings. On failure the reason goes to the log (the connection's
// messages never hold the password), beforeMessage runs (the splash goes, so it cannot hide
// the message), the user gets the plain message, and false returns.
bool ConnectAtStart(TdmdPrj& dm, const SettingsStore& settings, DeskLog& log, IDialogs& dialogs,
                    const std::function<void()>& beforeMessage = {});

class MainShell {
public:
    static constexpr const char* kDefineBranches = "Lütfen Şube Tanımlarını Yapınız.!";
    static constexpr const char* kCloseQuestion = "Uygulamayı Kapatmak İstiyor musunuz?";
    static constexpr const char* kCloseRestaurantsQuestion =
        "Restoranınızı Tüm Platformlarda Kapalı Duruma Getirmek İstiyor musunuz?";
    // With a restaurant paused: Evet leaves it closed until its pause ends (at the next start
    // when that passed), Hayır gives the pauses up and closes every restaurant.
    static constexpr const char* kKeepPausedQuestion =
        "Durdurulmuş restoran var. Platformda kapalı kalsın mı?";
    static constexpr const char* kAccessPrompt = "Lütfen Şifreyi Giriniz";
    static constexpr const char* kWrongAccessCode = "Erişim kodu yanlış. Lütfen tekrar deneyiniz.";

    MainShell(const SettingsStore& settings, TConnection& connection, IProcessApi& os, IDialogs& dialogs);

    // LOGS in the program folder, then the head-office flag from the branch code. Both are
    // tried; the first failure is raised afterwards.
    void FormCreate();
    // Process-wide; the main window hands it on to the desk's windows (the courier list).
    static bool HeadOffice() { return headOffice_; }

    bool BranchesDefined();
    // The access-code dialog; true when the settings may open (right code, branches defined).
    bool AskAccessCode();
    // Clears the new-order marker, then brings the POS forward (message 3268) or starts it.
    void SwitchToPos(WindowHandle ourMainWindow);
    bool ConfirmClose() { return dialogs_.Confirm(kCloseQuestion); }
    bool ConfirmCloseRestaurants() { return dialogs_.AskYesNo(kCloseRestaurantsQuestion); }
    bool ConfirmKeepPaused() { return dialogs_.AskYesNo(kKeepPausedQuestion); }

private:
    void LookUpHeadOffice();
    const SettingsStore& settings_;
    TConnection& connection_;
    IProcessApi& os_;
    IDialogs& dialogs_;
    static inline bool headOffice_ = false;
};

}  // namespace od
