/*
 * Opens the designer window modally and maximized, and returns when it closes. If building the
 * window throws a ReportError, the message goes to the host's log and error callback, or to a
 * warning box when no callback is set, and the window is not opened.
 */
#include "report/designer/TemplateDesigner.h"

#include <QMessageBox>

#include "report/ReportError.h"
#include "report/designer/DesignerWindow.h"

namespace od::report {

void OpenTemplateDesigner(QWidget* parent, const QString& templatePath, DesignerServices services) {
    std::unique_ptr<DesignerWindow> window;
    try {
        // Only ReportError is caught here; any other exception goes to the caller.
        window = std::make_unique<DesignerWindow>(templatePath, services, parent);
    } catch (const ReportError& e) {
        if (services.log) services.log(e.message());
        if (services.showError)
            services.showError(parent, e.message());
        else
            QMessageBox::warning(parent, QStringLiteral("Kelmora"), e.message());
        return;
    }
    window->setWindowState(window->windowState() | Qt::WindowMaximized);  // a ticket is tall; use the screen
    window->exec();
}

}  // namespace od::report
