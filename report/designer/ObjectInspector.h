#pragma once
// The inspector beside the design view: the selected object's text, geometry, font,
// alignment, format, frame and fill; the current band's height and dataset; or the page.
// Every change goes straight to the edit model, which makes it one undoable step.
#include <QWidget>

#include "report/TemplateEditor.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace od::report {

class ObjectInspector : public QWidget {
    Q_OBJECT
public:
    ObjectInspector(TemplateEditor& editor, QWidget* parent = nullptr);
    // The dataset names the band's dataset list offers.
    void SetDataSets(const QStringList& names);
    // Shows the model as it is now; sends nothing back.
    void Refresh();
    QPlainTextEdit* TextEditor() const { return text_; }

private:
    QDoubleSpinBox* MmBox(const QString& name, Prop prop, double min = 0);
    QToolButton* StyleButton(const QString& name, const QString& label, Prop prop);
    void ShowColor(QToolButton* button, const QColor& color);
    void RefreshObject();
    void RefreshBand();
    void RefreshPage();

    TemplateEditor& ed_;
    bool updating_ = false;
    QStackedWidget* stack_ = nullptr;
    // Object
    QLabel* objectTitle_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QDoubleSpinBox *left_ = nullptr, *top_ = nullptr, *width_ = nullptr, *height_ = nullptr;
    QComboBox* fontName_ = nullptr;
    QDoubleSpinBox* fontSize_ = nullptr;
    QToolButton *bold_ = nullptr, *italic_ = nullptr, *underline_ = nullptr, *fontColor_ = nullptr;
    QComboBox *hAlign_ = nullptr, *vAlign_ = nullptr;
    QCheckBox* wordWrap_ = nullptr;
    QComboBox *formatKind_ = nullptr, *formatString_ = nullptr;
    QCheckBox* frame_[4] = {};
    QDoubleSpinBox* frameWidth_ = nullptr;
    QToolButton* fill_ = nullptr;
    QWidget *textGroup_ = nullptr, *fontGroup_ = nullptr;
    // Band
    QLabel* bandTitle_ = nullptr;
    QDoubleSpinBox* bandHeight_ = nullptr;
    QComboBox* bandDataSet_ = nullptr;
    // Page
    QDoubleSpinBox *paperWidth_ = nullptr, *paperHeight_ = nullptr, *margins_[4] = {};
    QCheckBox* endless_ = nullptr;
};

}  // namespace od::report
