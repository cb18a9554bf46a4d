#pragma once
// The designer's window: toolbar, design view, inspector and field list over one
// TemplateEditor. It only wires widgets to the model; the edits themselves live there.
#include <QDialog>

#include "report/TemplateEditor.h"
#include "report/designer/TemplateDesigner.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;
class QTreeWidget;

namespace od::report {

class DesignCanvas;
class ObjectInspector;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    // Throws ReportError when the template exists but cannot be read.
    DesignerWindow(const QString& templatePath, DesignerServices services, QWidget* parent = nullptr);

    TemplateEditor& Editor() { return ed_; }
    DesignCanvas& Canvas() { return *canvas_; }
    // False when the file could not be written (the error was shown).
    bool SaveTemplate();
    // The template as it is now with the host's data, through the engine that prints;
    // nullopt when it cannot be prepared (the error was shown).
    std::optional<PreparedReport> Prepare();

public slots:
    void reject() override;  // closing asks about unsaved edits first

private:
    void BuildToolBar(QToolBar* bar);
    void FillFieldList();
    void Refresh();
    void InsertField(const QString& dataSet, const QString& field);
    void CopyToClipboard();
    void PasteFromClipboard();
    void ShowError(const QString& text);
    void Log(const QString& text) const;

    DesignerServices services_;
    TemplateEditor ed_;
    DesignCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ObjectInspector* inspector_ = nullptr;
    QTreeWidget* fields_ = nullptr;
    QLabel* status_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QAction *save_ = nullptr, *undo_ = nullptr, *redo_ = nullptr, *cut_ = nullptr, *copy_ = nullptr,
            *delete_ = nullptr, *removeBand_ = nullptr, *bandUp_ = nullptr, *bandDown_ = nullptr;
};

}  // namespace od::report
