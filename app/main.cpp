// The desk's entry: one copy per computer, an optional splash, the database
// connection from the POS's settings, then the main window until it closes.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/MainShell.h"
#include "app/TfrmMain.h"
#include "desk/Desk.h"
#include "desk/TfrmReportPreview.h"
#include "integration/HttpTransport.h"
#include "matching/MatchingServices.h"
#include "matching/SettingsHub.h"
#include "ui/QtDialogs.h"

namespace {

int RunDesk(const std::filesystem::path& programFolder, const od::SettingsStore& settings,
            od::QtDialogs& dialogs) {
    using namespace od;
    std::unique_ptr<QLabel> splash;
    if (const auto file = programFolder / kSplashFile; std::filesystem::exists(file)) {
        QPixmap picture(QString::fromStdString(file.string()));
        if (!picture.isNull()) {
            splash = std::make_unique<QLabel>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
            splash->setWindowTitle("Splash Screen");
            splash->setPixmap(picture);
            splash->resize(picture.size());
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                splash->move(screen->geometry().center() - splash->rect().center());
            splash->show();
            QApplication::processEvents();
        }
    }

    SystemClock clock;
    DeskLog log(programFolder, clock);
    TdmdPrj dm;
    if (!ConnectAtStart(dm, settings, log, dialogs, [&splash] { splash.reset(); })) return 1;

    SystemHttpTransport transport(SystemHttpTransport::OptionsFromSettings(settings));
    PlatformClientFactory clients(TClientContext{settings, &dm.connDB, clock, transport, programFolder});
    auto os = MakeSystemProcessApi();
    auto sound = MakeSystemSound();
    // Tickets: the report engine over the system's printers, with the windows' print dialog,
    // preview and template designer; a failed kitchen print marks its order on the board.
    auto printers = MakeSystemPrinters();
    const auto logLine = [&log](const std::string& text) { log.Log(text); };
    report::TemplateCache templates([&log](const QString& line) { log.Log(line.toStdString()); });
    TicketReportComponent reports(*printers, templates, logLine, WindowReportHooks(*printers, logLine));

    // The tick and the platform calls of the windows run on two workers with connections and
    // clients of their own (see desk/DeskWorker.h for who owns what); their results come back
    // through the event loop.
    auto abort = std::make_shared<std::atomic<bool>>(false);
    const WorkerPostBack toWindows = [](std::function<void()> f) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    };
    Desk desk({settings, dm.connDB, clock, *os, *sound, log, clients, &dialogs}, OwnThreads{toWindows, abort},
              DeskPrinting{printers.get(), &reports});
    MainShell shell(settings, dm.connDB, *os, dialogs);

    TfrmMain main(desk.Windows(), shell);
    MatchingServices matching{settings,
                              dm.connDB,
                              clock,
                              dialogs,
                              *printers,
                              [&settings, abort] {
                                  // Closing the desk ends a catalogue exchange like the workers' own.
                                  HttpTransportOptions o = SystemHttpTransport::OptionsFromSettings(settings);
                                  o.abort = abort;
                                  return std::make_unique<SystemHttpTransport>(o);
                              },
                              desk.Actions()};
    main.openSettings = [&matching](QWidget* parent) {
        TfrmSettings settingsWindow(SettingsHubOpeners(matching), parent);
        settingsWindow.exec();
    };
    main.openMatching = [&matching](QWidget* parent, int platformType) {
        const TfrmSettings::Openers openers = SettingsHubOpeners(matching);
        const auto& open = platformType == kPlatformGetirYemek      ? openers.getirYemek
                           : platformType == kPlatformTrendyolYemek ? openers.trendyolYemek
                                                                    : openers.yemekSepeti;
        if (open) open(parent);
    };
    dialogs.SetParent(&main);
    // Without a window manager (kiosk sessions) maximising does nothing; the screen's size does.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    splash.reset();  // the main window's show ends the splash
    const int rc = QApplication::exec();
    desk.Board().Alert().StopAll();
    return rc;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace od;
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kelmora");
    QApplication::setApplicationName("OrderDesk");
    InstallQtTurkish();  // without the package Qt's buttons stay in English; the desk still runs
    QtDialogs dialogs;

    const auto programFolder = MakeSystemProgramFolder()->Folder();
    InitSettings(programFolder);
    const SettingsStore& settings = Settings();

    auto instances = MakeSystemSingleInstance();
    const auto instance = TakeSingleInstance(*instances, dialogs);
    if (!instance) return 0;
    try {
        return RunDesk(programFolder, settings, dialogs);
    } catch (const std::exception& e) {
        // What nothing else caught: said, not a silent end.
        dialogs.Error(e.what());
        return 1;
    }
}
