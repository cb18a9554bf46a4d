#pragma once
// The template designer: where a restaurant edits its ticket templates on screen, with the
// open order's data for the field list and the preview. One entry point for the host.
#include <QString>
#include <functional>
#include <memory>

#include "report/PreparedReport.h"
#include "report/ReportData.h"

class QWidget;

namespace od::report {

enum class SaveAnswer { Save, Discard, Cancel };

struct DesignerServices {
    // The open order's datasets as the template's print fills them (the order ticket's
    // MainData/DetailData/OptionData, the kitchen ticket's Data_0..Data_2): the field list
    // and the preview.
    std::shared_ptr<const ReportData> data;
    // Prints from the designer through the host's print path; empty: no print button.
    std::function<bool(const PreparedReport&, QWidget* parent)> print;
    // The host's log.
    std::function<void(const QString&)> log;
    // "Save changes?" on closing with unsaved edits, and error boxes; empty: message boxes.
    // Tests answer through these.
    std::function<SaveAnswer(QWidget* parent, const QString& file)> askSave;
    std::function<void(QWidget* parent, const QString& text)> showError;
};

// Opens the designer modally on templatePath (a missing file opens an empty 80 mm roll page
// that saves under that name); returns when it closes. A template that cannot be read is
// reported through showError and the log, and the designer does not open.
void OpenTemplateDesigner(QWidget* parent, const QString& templatePath, DesignerServices services);

}  // namespace od::report
