// Renders the designer with the kitchen ticket open and its order number selected, at
// 1366x768, into the PNG named on the command line (the README's screenshot).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "report/designer/DesignerWindow.h"

using namespace od::report;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: designer_screenshot OUT.png");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ONLINEGRUPSIPARIS.FR3"));
    QFile::copy(QStringLiteral(ORDERDESK_REPORT_TEMPLATES_DIR "/ONLINEGRUPSIPARIS.FR3"), path);

    auto data = std::make_shared<ReportData>();
    auto main = std::make_shared<TableDataset>(
        QStringList{QStringLiteral("ORDERID"), QStringLiteral("CONFIRMATIONID"), QStringLiteral("PLATFORM"),
                    QStringLiteral("CREATEDATE"), QStringLiteral("CUSTOMERNAME"), QStringLiteral("ORDERNOTE"),
                    QStringLiteral("GRUPADI"), QStringLiteral("ORDERTOTAL")});
    main->AddRow({});
    data->AddDataset(QStringLiteral("Data_0"), main);  // the names the kitchen print fills
    auto detail = std::make_shared<TableDataset>(
        QStringList{QStringLiteral("NAME"), QStringLiteral("QUANTITY"), QStringLiteral("PORTION"),
                    QStringLiteral("LISTPRICE"), QStringLiteral("NOTE")});
    data->AddDataset(QStringLiteral("Data_1"), detail);
    data->AddDataset(QStringLiteral("Data_2"), std::make_shared<TableDataset>(QStringList{
                                                   QStringLiteral("NAME"), QStringLiteral("PRICE")}));

    DesignerServices services;
    services.data = data;
    services.print = [](const PreparedReport&, QWidget*) { return true; };
    DesignerWindow w(path, services);
    w.Editor().SetSelection({QStringLiteral("mmOrderNo")});
    w.resize(1366, 768);
    w.show();
    for (int i = 0; i < 5; ++i) app.processEvents();
    return w.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
