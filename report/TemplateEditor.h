#pragma once
// The template designer's edit model: a template's bands and objects, the selection, the
// grid, and every edit as one undoable step over the file's own tree (Fr3Document), so
// saving changes only what was edited. No window: the designer's windows are views over it.
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "report/Fr3Document.h"
#include "report/Template.h"

namespace od::report {

// What the inspector edits. Values: numbers in 96 dpi pixels (font size in points), colours
// as QColor (invalid: none), alignment and format kind by their FR3 names ("haCenter", "fkNumeric").
enum class Prop {
    Left,
    Top,
    Width,
    Height,
    Text,
    FontName,
    FontSize,
    Bold,
    Italic,
    Underline,
    FontColor,
    HAlign,
    VAlign,
    WordWrap,
    FormatKind,
    FormatString,
    FrameSides,
    FrameWidth,
    FillColor,
    // the current band
    BandHeight,
    BandDataSet,
    // the page
    PaperWidth,
    PaperHeight,
    LeftMargin,
    RightMargin,
    TopMargin,
    BottomMargin,
    Endless,
};

struct DesignBand {
    QString name, tag;
    double top = 0, height = 0;
    QString dataSet;
};

struct DesignObject {
    QString name, tag, band;
    ObjectKind kind = ObjectKind::Memo;
    QRectF rect;  // in the band
    bool visible = true;
};

// Band kinds a user can add, by FR3 element name, with the label the designer shows.
struct BandType {
    const char* tag;
    QString label;
};
const std::vector<BandType>& BandTypes();
QString BandLabel(const QString& tag);

class TemplateEditor {
public:
    TemplateEditor();

    // A missing file opens an empty 80 mm roll page that saves under path. Throws ReportError
    // when the file exists but cannot be read.
    void Open(const QString& path);
    void Load(const QByteArray& bytes, const QString& path);
    // Writes the file (the previous one kept as ".bak"); an empty string or the error text.
    QString Save();
    QString Path() const { return path_; }
    QByteArray Bytes() const { return doc_.Serialize(); }
    bool Modified() const { return Bytes() != saved_; }
    // The template as the engine reads it now (for drawing and preview).
    std::shared_ptr<const Template> Parsed() const;
    // Called after every change of the template or the selection.
    void SetChangedHook(std::function<void()> hook) { changed_ = std::move(hook); }

    std::vector<DesignBand> Bands() const;  // in print order
    std::vector<DesignObject> Objects(const QString& band) const;
    std::optional<DesignObject> Object(const QString& name) const;
    std::optional<DesignBand> Band(const QString& name) const;
    double BandWidth() const;         // pixels between the margins
    QVariant Property(Prop p) const;  // of the primary selected object, the current band or the page
    QString Text(const QString& object) const;
    // Dataset names the template itself declares.
    QStringList TemplateDatasets() const;

    const QStringList& Selection() const { return selection_; }
    void SetSelection(QStringList names);
    // The band that receives new objects and pastes; its inspector shows when nothing is selected.
    QString CurrentBand() const { return band_; }
    void SetCurrentBand(const QString& band);

    double GridPx() const { return gridMm_ * 96.0 / 25.4; }
    void SetGridMm(double mm) { gridMm_ = mm; }
    bool SnapOn() const { return snap_; }
    void SetSnap(bool on) { snap_ = on; }
    double Snap(double px) const;

    // Moves the selection; toBand moves it into another band (delta is then in that band).
    void MoveSelection(QPointF delta, bool snap, const QString& toBand = {});
    // Arrow keys: a move without snapping; steps in a row on one selection undo together.
    void Nudge(QPointF delta);
    void ResizeSelection(QSizeF delta);
    void SetRect(const QString& object, QRectF rect, bool snap);
    // Sets a property on every selected object, on the current band or on the page.
    void SetProperty(Prop p, const QVariant& value);

    QString AddObject(ObjectKind kind, QPointF at = {-1, -1});
    // An image file embedded as PNG; empty when the file is not an image.
    QString AddPicture(const QString& file, QPointF at = {-1, -1});
    void DeleteSelection();
    QByteArray CopySelection() const;
    bool Paste(const QByteArray& copied);
    // Inserts [DataSet."FIELD"] at position of the selected memo's text (-1: the end), or
    // adds a memo with it to the current band. Returns the memo's name.
    QString InsertField(const QString& dataSet, const QString& field, int position = -1);

    QString AddBand(const QString& tag);
    void RemoveBand(const QString& name);
    void MoveBand(const QString& name, int step);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void Undo();
    void Redo();

private:
    struct Snapshot {
        Fr3Element root;
        QStringList selection;
        QString band;
        QString mergeKey;
    };
    // Runs one edit; an edit that changed nothing leaves no undo step. Edits with the same
    // non-empty mergeKey in a row (typing, arrow keys) are one step.
    void Edit(const std::function<void()>& edit, const QString& mergeKey = {});
    void Changed();
    bool SetAttr(Fr3Element& e, const QString& name, const QString& value);
    bool SetNum(Fr3Element& e, const QString& name, double value);
    bool RemoveAttr(Fr3Element& e, const QString& name);
    // A dot-matrix object's box back on the printer's character grid after a move or resize.
    void KeepOnCharacterGrid(Fr3Element& e);

    Fr3Element* PageElement();
    const Fr3Element* PageElement() const;
    Fr3Element* BandElement(const QString& name);
    Fr3Element* ObjectElement(const QString& name, Fr3Element** band = nullptr);
    const ReportObject* ParsedObject(const QString& name) const;
    QString UniqueName(const QString& prefix) const;
    QString TargetBand();
    void Restack(const std::vector<QString>& order);
    void SetObjectProperty(Fr3Element& e, Prop p, const QVariant& value);
    void SetBandDataSet(Fr3Element& band, const QString& name);
    QString PlaceObject(Fr3Element object, QPointF at);
    QByteArray Indent(int depth) const;

    QString path_;
    Fr3Document doc_;
    QByteArray saved_;
    QStringList selection_;
    QString band_;
    double gridMm_ = 1;
    bool snap_ = true;
    bool touched_ = false;
    bool editing_ = false;
    std::vector<Snapshot> undo_, redo_;
    std::function<void()> changed_;
    mutable std::shared_ptr<const Template> parsed_;
};

}  // namespace od::report
