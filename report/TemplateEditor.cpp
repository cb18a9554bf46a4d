#include "report/TemplateEditor.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "report/PreparedReport.h"
#include "report/ReportError.h"
#include "report/TemplateEditorTags.h"
#include "report/TemplateReader.h"

namespace od::report {

using namespace editor;

namespace {

// A new template: one 80 mm roll page with the margins of the desk's default tickets.
const char* const kEmptyTemplate =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.9.3" DotMatrixReport="False" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <Datasets/>
  <Variables/>
  <TfrxDataPage Name="Data" Height="1000" Width="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="80" PaperHeight="297" PaperSize="256" LeftMargin="4" RightMargin="4" TopMargin="3" BottomMargin="8" EndlessHeight="True"/>
</TfrxReport>
)";

QString NamePrefix(const QByteArray& tag) {
    switch (KindOf(tag)) {
        case ObjectKind::Memo:
            return QStringLiteral("Memo");
        case ObjectKind::Line:
            return QStringLiteral("Line");
        case ObjectKind::Picture:
            return QStringLiteral("Picture");
        case ObjectKind::Barcode:
            return QStringLiteral("Barcode");
        case ObjectKind::Shape:
            break;
    }
    return QStringLiteral("Shape");
}

DesignObject Describe(const Fr3Element& e, const QString& band) {
    DesignObject o;
    o.name = e.Get(QStringLiteral("Name"));
    o.tag = QString::fromLatin1(e.tag);
    o.band = band;
    o.kind = KindOf(e.tag);
    o.rect = QRectF(e.Number(QStringLiteral("Left"), 0), e.Number(QStringLiteral("Top"), 0),
                    e.Number(QStringLiteral("Width"), 0), e.Number(QStringLiteral("Height"), 0));
    const QString visible = e.Get(QStringLiteral("Visible"), QStringLiteral("True"));
    o.visible = visible.compare(u"false", Qt::CaseInsensitive) != 0 && visible != u"0";
    return o;
}

void CollectNames(const Fr3Element& e, QSet<QString>& names) {
    const QString n = e.Get(QStringLiteral("Name"));
    if (!n.isEmpty()) names.insert(n.toLower());
    for (const auto& c : e.children) CollectNames(c, names);
}

// A dot-matrix object prints on the printer's character grid: 9.6 px a column, 17 px a row.
constexpr double kCharColumnPx = 9.6, kCharRowPx = 17;

bool OnCharacterGrid(const Fr3Element& e) {
    return e.tag.startsWith("TfrxDMP");
}

// A step of the arrow keys on the grid: one cell the same way.
double CellStep(double delta, double cell) {
    return delta > 0 ? cell : delta < 0 ? -cell : 0;
}

}  // namespace

const std::vector<BandType>& BandTypes() {
    static const std::vector<BandType> types = {
        {"TfrxReportTitle", QStringLiteral("Rapor başlığı")},
        {"TfrxPageHeader", QStringLiteral("Sayfa başlığı")},
        {"TfrxHeader", QStringLiteral("Veri başlığı")},
        {"TfrxMasterData", QStringLiteral("Ana veri")},
        {"TfrxDetailData", QStringLiteral("Alt veri")},
        {"TfrxSubdetailData", QStringLiteral("Alt alt veri")},
        {"TfrxFooter", QStringLiteral("Veri altlığı")},
        {"TfrxGroupHeader", QStringLiteral("Grup başlığı")},
        {"TfrxGroupFooter", QStringLiteral("Grup altlığı")},
        {"TfrxChild", QStringLiteral("Ek bant")},
        {"TfrxReportSummary", QStringLiteral("Rapor özeti")},
        {"TfrxPageFooter", QStringLiteral("Sayfa altlığı")},
    };
    return types;
}

QString BandLabel(const QString& tag) {
    for (const auto& t : BandTypes())
        if (tag == QLatin1String(t.tag)) return t.label;
    return tag.startsWith(u"Tfrx") ? tag.mid(4) : tag;
}

TemplateEditor::TemplateEditor() {
    Load(kEmptyTemplate, QString());
}

void TemplateEditor::Open(const QString& path) {
    if (!QFile::exists(path)) {
        Load(kEmptyTemplate, path);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Şablon açılamadı: %1: %2").arg(path, f.errorString()));
    Load(f.readAll(), path);
}

void TemplateEditor::Load(const QByteArray& bytes, const QString& path) {
    const QString file = QFileInfo(path).fileName();
    ReadTemplate(bytes, file);  // the engine's own errors for what it cannot print
    Fr3Document doc = Fr3Document::Parse(bytes, file);
    const Fr3Element& root = doc.Root();
    if (std::none_of(root.children.begin(), root.children.end(),
                     [](const Fr3Element& c) { return IsPageTag(c.tag); }))
        throw ReportError(QStringLiteral("Şablon okunamadı: %1: sayfa yok").arg(file));
    doc_ = std::move(doc);
    path_ = path;
    saved_ = doc_.Serialize();
    selection_.clear();
    band_.clear();
    undo_.clear();
    redo_.clear();
    parsed_.reset();
    Changed();
}

QString TemplateEditor::Save() {
    const QByteArray bytes = doc_.Serialize();
    const QString error = WriteTemplateFile(path_, bytes);
    if (error.isEmpty()) saved_ = bytes;
    Changed();
    return error;
}

std::shared_ptr<const Template> TemplateEditor::Parsed() const {
    if (!parsed_) parsed_ = ReadTemplate(doc_.Serialize(), QFileInfo(path_).fileName());
    return parsed_;
}

void TemplateEditor::Changed() {
    parsed_.reset();
    if (changed_) changed_();
}

void TemplateEditor::Edit(const std::function<void()>& edit, const QString& mergeKey) {
    if (editing_) {  // part of the edit that is running
        edit();
        return;
    }
    Snapshot before{doc_.Root(), selection_, band_, mergeKey};
    touched_ = false;
    editing_ = true;
    try {
        edit();
    } catch (...) {
        editing_ = false;
        doc_.Root() = std::move(before.root);
        throw;
    }
    editing_ = false;
    if (!touched_) {
        Changed();  // the selection may have changed
        return;
    }
    const bool merge =
        !mergeKey.isEmpty() && !undo_.empty() && undo_.back().mergeKey == mergeKey && redo_.empty();
    if (!merge) undo_.push_back(std::move(before));
    redo_.clear();
    Changed();
}

void TemplateEditor::Undo() {
    if (undo_.empty()) return;
    Snapshot s = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back({doc_.Root(), selection_, band_, {}});
    doc_.Root() = std::move(s.root);
    selection_ = s.selection;
    band_ = s.band;
    Changed();
}

void TemplateEditor::Redo() {
    if (redo_.empty()) return;
    Snapshot s = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back({doc_.Root(), selection_, band_, {}});
    doc_.Root() = std::move(s.root);
    selection_ = s.selection;
    band_ = s.band;
    Changed();
}

bool TemplateEditor::SetAttr(Fr3Element& e, const QString& name, const QString& value) {
    const bool legacy = doc_.Legacy() && name != u"Text";
    const bool changed = e.Set(name, value, legacy);
    touched_ |= changed;
    return changed;
}

bool TemplateEditor::SetNum(Fr3Element& e, const QString& name, double value) {
    if (e.Has(name) && std::abs(e.Number(name, value + 1) - value) < 1e-6) return false;
    return SetAttr(e, name, doc_.FormatNumber(value));
}

void TemplateEditor::KeepOnCharacterGrid(Fr3Element& e) {
    if (!OnCharacterGrid(e)) return;
    const auto cells = [&](const char* attr, double cell, bool extent) {
        const QString name = QString::fromLatin1(attr);
        const double v = e.Number(name, 0);
        double snapped = std::round(v / cell) * cell;
        if (extent && v > 0 && snapped <= 0) snapped = cell;  // a line stays a line, a memo keeps a cell
        SetNum(e, name, snapped);
    };
    cells("Left", kCharColumnPx, false);
    cells("Top", kCharRowPx, false);
    cells("Width", kCharColumnPx, true);
    cells("Height", kCharRowPx, true);
}

bool TemplateEditor::RemoveAttr(Fr3Element& e, const QString& name) {
    const bool changed = e.Remove(name);
    touched_ |= changed;
    return changed;
}

Fr3Element* TemplateEditor::PageElement() {
    for (auto& c : doc_.Root().children)
        if (IsPageTag(c.tag)) return &c;
    return nullptr;
}

const Fr3Element* TemplateEditor::PageElement() const {
    return const_cast<TemplateEditor*>(this)->PageElement();
}

Fr3Element* TemplateEditor::BandElement(const QString& name) {
    Fr3Element* page = PageElement();
    if (!page || name.isEmpty()) return nullptr;
    for (auto& b : page->children)
        if (IsBandTag(b.tag) && b.Get(QStringLiteral("Name")) == name) return &b;
    return nullptr;
}

Fr3Element* TemplateEditor::ObjectElement(const QString& name, Fr3Element** band) {
    Fr3Element* page = PageElement();
    if (!page) return nullptr;
    for (auto& b : page->children) {
        if (!IsBandTag(b.tag)) continue;
        for (auto& o : b.children) {
            if (IsObjectTag(o.tag) && o.Get(QStringLiteral("Name")) == name) {
                if (band) *band = &b;
                return &o;
            }
        }
    }
    return nullptr;
}

std::vector<DesignBand> TemplateEditor::Bands() const {
    std::vector<DesignBand> out;
    const Fr3Element* page = PageElement();
    if (!page) return out;
    QHash<QString, QString> names;  // designer component -> name in expressions
    for (const auto& c : doc_.Root().children)
        if (c.tag == "Datasets")
            for (const auto& item : c.children)
                names.insert(item.Get(QStringLiteral("DataSet")), item.Get(QStringLiteral("DataSetName")));
    for (const auto& b : page->children) {
        if (!IsBandTag(b.tag)) continue;
        DesignBand d;
        d.name = b.Get(QStringLiteral("Name"));
        d.tag = QString::fromLatin1(b.tag);
        d.top = b.Number(QStringLiteral("Top"), 0);
        d.height = b.Number(QStringLiteral("Height"), 0);
        d.dataSet = b.Get(QStringLiteral("DataSetName"));
        if (d.dataSet.isEmpty()) {
            const QString component = b.Get(QStringLiteral("DataSet"));
            d.dataSet = names.value(component, component);
        }
        out.push_back(d);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DesignBand& x, const DesignBand& y) { return x.top < y.top; });
    return out;
}

std::vector<DesignObject> TemplateEditor::Objects(const QString& band) const {
    std::vector<DesignObject> out;
    auto* b = const_cast<TemplateEditor*>(this)->BandElement(band);
    if (!b) return out;
    for (const auto& o : b->children)
        if (IsObjectTag(o.tag)) out.push_back(Describe(o, band));
    return out;
}

std::optional<DesignObject> TemplateEditor::Object(const QString& name) const {
    Fr3Element* band = nullptr;
    const Fr3Element* e = const_cast<TemplateEditor*>(this)->ObjectElement(name, &band);
    if (!e) return std::nullopt;
    return Describe(*e, band->Get(QStringLiteral("Name")));
}

std::optional<DesignBand> TemplateEditor::Band(const QString& name) const {
    for (auto& b : Bands())
        if (b.name == name) return b;
    return std::nullopt;
}

double TemplateEditor::BandWidth() const {
    const Fr3Element* p = PageElement();
    if (!p) return 0;
    return (p->Number(QStringLiteral("PaperWidth"), 210) - p->Number(QStringLiteral("LeftMargin"), 10) -
            p->Number(QStringLiteral("RightMargin"), 10)) *
           kPxPerMm;
}

QString TemplateEditor::Text(const QString& object) const {
    const Fr3Element* e = const_cast<TemplateEditor*>(this)->ObjectElement(object);
    return e ? e->Get(QStringLiteral("Text")) : QString();
}

QStringList TemplateEditor::TemplateDatasets() const {
    QStringList out;
    for (const auto& c : doc_.Root().children)
        if (c.tag == "Datasets")
            for (const auto& item : c.children) {
                const QString name = item.Get(QStringLiteral("DataSetName"));
                if (!name.isEmpty() && !out.contains(name)) out << name;
            }
    return out;
}

const ReportObject* TemplateEditor::ParsedObject(const QString& name) const {
    const auto t = Parsed();
    for (const auto& page : t->pages)
        for (const auto& band : page.bands)
            for (const auto& o : band.objects)
                if (o.name == name) return &o;
    return nullptr;
}

void TemplateEditor::SetSelection(QStringList names) {
    names.removeDuplicates();
    names.erase(std::remove_if(names.begin(), names.end(), [&](const QString& n) { return !Object(n); }),
                names.end());
    selection_ = names;
    if (!selection_.isEmpty()) band_ = Object(selection_.front())->band;
    Changed();
}

void TemplateEditor::SetCurrentBand(const QString& band) {
    band_ = Band(band) ? band : QString();
    selection_.clear();
    Changed();
}

double TemplateEditor::Snap(double px) const {
    const double g = GridPx();
    return g > 0 ? std::round(px / g) * g : px;
}

void TemplateEditor::MoveSelection(QPointF delta, bool snap, const QString& toBand) {
    if (selection_.isEmpty()) return;
    Edit([&] {
        const DesignObject primary = *Object(selection_.front());
        if (snap) {
            delta.setX(Snap(primary.rect.left() + delta.x()) - primary.rect.left());
            delta.setY(Snap(primary.rect.top() + delta.y()) - primary.rect.top());
        }
        Fr3Element* target = toBand.isEmpty() || toBand == primary.band ? nullptr : BandElement(toBand);
        for (const QString& name : selection_) {
            Fr3Element* band = nullptr;
            Fr3Element* e = ObjectElement(name, &band);
            SetNum(*e, QStringLiteral("Left"), e->Number(QStringLiteral("Left"), 0) + delta.x());
            SetNum(*e, QStringLiteral("Top"), e->Number(QStringLiteral("Top"), 0) + delta.y());
            KeepOnCharacterGrid(*e);
            if (!target || band == target) continue;
            for (std::size_t i = 0; i < band->children.size(); ++i) {
                if (&band->children[i] != e) continue;
                Fr3Element moved = std::move(band->children[i]);
                band->RemoveChild(i);
                target->InsertChild(target->children.size(), std::move(moved), Indent(3));
                touched_ = true;
                break;
            }
        }
        if (target) band_ = toBand;
    });
}

void TemplateEditor::Nudge(QPointF delta) {
    if (selection_.isEmpty()) return;
    if (const Fr3Element* e = ObjectElement(selection_.front()); e && OnCharacterGrid(*e))
        delta = QPointF(CellStep(delta.x(), kCharColumnPx), CellStep(delta.y(), kCharRowPx));
    Edit([&] { MoveSelection(delta, false); }, QStringLiteral("move:") + selection_.join(u','));
}

void TemplateEditor::ResizeSelection(QSizeF delta) {
    if (selection_.isEmpty()) return;
    Edit(
        [&] {
            for (const QString& name : selection_) {
                Fr3Element* e = ObjectElement(name);
                const double w = e->Number(QStringLiteral("Width"), 0),
                             h = e->Number(QStringLiteral("Height"), 0);
                const bool grid = OnCharacterGrid(*e);
                const double dw = grid ? CellStep(delta.width(), kCharColumnPx) : delta.width();
                const double dh = grid ? CellStep(delta.height(), kCharRowPx) : delta.height();
                SetNum(*e, QStringLiteral("Width"), std::max(0.0, w + dw));
                SetNum(*e, QStringLiteral("Height"), std::max(0.0, h + dh));
                KeepOnCharacterGrid(*e);
            }
        },
        QStringLiteral("resize:") + selection_.join(u','));
}

void TemplateEditor::SetRect(const QString& object, QRectF rect, bool snap) {
    const auto d = Object(object);
    if (!d) return;
    Edit([&] {
        QRectF r = rect.normalized();
        if (snap) {
            const QRectF old = d->rect;
            double l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
            if (std::abs(l - old.left()) > 1e-6) l = Snap(l);
            if (std::abs(t - old.top()) > 1e-6) t = Snap(t);
            if (std::abs(rr - old.right()) > 1e-6) rr = Snap(rr);
            if (std::abs(b - old.bottom()) > 1e-6) b = Snap(b);
            r = QRectF(QPointF(l, t), QPointF(std::max(l, rr), std::max(t, b)));
        }
        Fr3Element* e = ObjectElement(object);
        SetNum(*e, QStringLiteral("Left"), r.left());
        SetNum(*e, QStringLiteral("Top"), r.top());
        SetNum(*e, QStringLiteral("Width"), r.width());
        SetNum(*e, QStringLiteral("Height"), r.height());
        KeepOnCharacterGrid(*e);
    });
}

QByteArray TemplateEditor::Indent(int depth) const {
    return "\n" + QByteArray(depth * 2, ' ');
}

QString TemplateEditor::UniqueName(const QString& prefix) const {
    QSet<QString> names;
    CollectNames(doc_.Root(), names);
    for (int i = 1;; ++i) {
        const QString n = prefix + QString::number(i);
        if (!names.contains(n.toLower())) return n;
    }
}

// Inside an edit: the band new objects go to, a report title made when there is no band.
QString TemplateEditor::TargetBand() {
    if (BandElement(band_)) return band_;
    const auto bands = Bands();
    if (!bands.empty()) return bands.front().name;
    return AddBand(QStringLiteral("TfrxReportTitle"));
}

// Gives the bands tops in the given order, moving down only those that would overlap the
// band above (or have no top yet), so the rest keep their bytes.
void TemplateEditor::Restack(const std::vector<QString>& order) {
    double next = std::numeric_limits<double>::max();
    for (const auto& b : Bands())
        if (b.top >= 0) next = std::min(next, b.top);
    if (next == std::numeric_limits<double>::max()) next = kBandGap;
    for (const QString& name : order) {
        Fr3Element* b = BandElement(name);
        if (!b) continue;
        double top = b->Number(QStringLiteral("Top"), -1);
        if (top < next - 1e-6) {
            top = next;
            SetNum(*b, QStringLiteral("Top"), top);
        }
        next = top + b->Number(QStringLiteral("Height"), 0) + kBandGap;
    }
}

QString TemplateEditor::PlaceObject(Fr3Element object, QPointF at) {
    const QString bandName = TargetBand();
    Fr3Element* band = BandElement(bandName);
    double height = object.Number(QStringLiteral("Height"), 0);
    if (at.x() < 0 || at.y() < 0) {
        double bottom = 0;
        for (const auto& o : Objects(bandName)) bottom = std::max(bottom, o.rect.bottom());
        at = QPointF(0, bottom);
    }
    SetNum(object, QStringLiteral("Left"), at.x());
    SetNum(object, QStringLiteral("Top"), at.y());
    const QString name = object.Get(QStringLiteral("Name"));
    band->InsertChild(band->children.size(), std::move(object), Indent(3));
    touched_ = true;
    // The band grows to hold what is put on it.
    if (at.y() + height > band->Number(QStringLiteral("Height"), 0)) {
        std::vector<QString> order;
        for (const auto& b : Bands()) order.push_back(b.name);
        SetNum(*band, QStringLiteral("Height"), at.y() + height);
        Restack(order);
    }
    selection_ = QStringList{name};
    band_ = bandName;
    return name;
}

QString TemplateEditor::AddObject(ObjectKind kind, QPointF at) {
    QString name;
    Edit([&] {
        Fr3Element e;
        const double width = BandWidth();
        switch (kind) {
            case ObjectKind::Line:
                e.tag = "TfrxLineView";
                break;
            case ObjectKind::Shape:
                e.tag = "TfrxShapeView";
                break;
            default:
                e.tag = "TfrxMemoView";
                break;
        }
        SetAttr(e, QStringLiteral("Name"), UniqueName(NamePrefix(e.tag)));
        SetNum(e, QStringLiteral("Left"), 0);
        SetNum(e, QStringLiteral("Top"), 0);
        if (e.tag == "TfrxMemoView") {
            SetNum(e, QStringLiteral("Width"), width);
            SetNum(e, QStringLiteral("Height"), 18);
            SetAttr(e, QStringLiteral("Font.Charset"), QStringLiteral("162"));
            SetAttr(e, QStringLiteral("Font.Color"), QStringLiteral("0"));
            SetAttr(e, QStringLiteral("Font.Height"), QStringLiteral("-13"));
            SetAttr(e, QStringLiteral("Font.Name"), QStringLiteral("Arial"));
            SetAttr(e, QStringLiteral("Font.Style"), QStringLiteral("0"));
            SetAttr(e, QStringLiteral("ParentFont"), QStringLiteral("False"));
            SetAttr(e, QStringLiteral("Text"), QString());
        } else if (e.tag == "TfrxLineView") {
            SetNum(e, QStringLiteral("Width"), width);
            SetNum(e, QStringLiteral("Height"), 0);
            SetAttr(e, QStringLiteral("Frame.Typ"), QStringLiteral("4"));
        } else {
            SetNum(e, QStringLiteral("Width"), 60);
            SetNum(e, QStringLiteral("Height"), 30);
        }
        name = PlaceObject(std::move(e), at);
    });
    return name;
}

QString TemplateEditor::AddPicture(const QString& file, QPointF at) {
    QImage image(file);
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The image class as a short string, then the image itself.
    const QByteArray propData = QByteArray("\x09TPngImage") + png;
    QSizeF size = image.size();
    size = size.scaled(QSizeF(std::min(size.width(), BandWidth()), std::min(size.height(), 120.0)),
                       Qt::KeepAspectRatio);
    QString name;
    Edit([&] {
        Fr3Element e;
        e.tag = "TfrxPictureView";
        SetAttr(e, QStringLiteral("Name"), UniqueName(QStringLiteral("Picture")));
        SetNum(e, QStringLiteral("Left"), 0);
        SetNum(e, QStringLiteral("Top"), 0);
        SetNum(e, QStringLiteral("Width"), std::round(size.width()));
        SetNum(e, QStringLiteral("Height"), std::round(size.height()));
        SetAttr(e, QStringLiteral("Picture.PropData"), QString::fromLatin1(propData.toHex().toUpper()));
        name = PlaceObject(std::move(e), at);
    });
    return name;
}

void TemplateEditor::DeleteSelection() {
    if (selection_.isEmpty()) return;
    Edit([&] {
        for (const QString& name : selection_) {
            Fr3Element* band = nullptr;
            Fr3Element* e = ObjectElement(name, &band);
            if (!e) continue;
            band->RemoveChild(static_cast<std::size_t>(e - band->children.data()));
            touched_ = true;
        }
        selection_.clear();
    });
}

QByteArray TemplateEditor::CopySelection() const {
    if (selection_.isEmpty()) return {};
    QByteArray out = "<Objects>";
    for (const QString& name : selection_) {
        const Fr3Element* e = const_cast<TemplateEditor*>(this)->ObjectElement(name);
        if (!e) continue;
        out += "\n";
        e->Write(out);
    }
    out += "\n</Objects>";
    return out;
}

bool TemplateEditor::Paste(const QByteArray& copied) {
    if (copied.isEmpty()) return false;
    Fr3Document pasted;
    try {
        pasted = Fr3Document::Parse(copied, QStringLiteral("pano"));
    } catch (const ReportError&) {
        return false;
    }
    if (pasted.Root().tag != "Objects") return false;
    bool any = false;
    Edit([&] {
        const QString bandName = TargetBand();
        const auto existing = Objects(bandName);
        // Pasting onto the objects' own place offsets the copies so they can be seen.
        bool overlaps = false;
        for (const auto& c : pasted.Root().children)
            for (const auto& o : existing)
                overlaps |= std::abs(o.rect.left() - c.Number(QStringLiteral("Left"), 0)) < 0.5 &&
                            std::abs(o.rect.top() - c.Number(QStringLiteral("Top"), 0)) < 0.5;
        const double offset = overlaps ? std::max(4.0, 2 * GridPx()) : 0;
        QStringList names;
        Fr3Element* band = BandElement(bandName);
        for (Fr3Element c : pasted.Root().children) {
            if (!IsObjectTag(c.tag)) continue;
            QString name = c.Get(QStringLiteral("Name"));
            if (name.isEmpty() || Object(name)) name = UniqueName(NamePrefix(c.tag));
            SetAttr(c, QStringLiteral("Name"), name);
            SetNum(c, QStringLiteral("Left"), c.Number(QStringLiteral("Left"), 0) + offset);
            SetNum(c, QStringLiteral("Top"), c.Number(QStringLiteral("Top"), 0) + offset);
            c.line = 0;
            band->InsertChild(band->children.size(), std::move(c), Indent(3));
            touched_ = any = true;
            names << name;
        }
        selection_ = names;
        band_ = bandName;
    });
    return any;
}

QString TemplateEditor::InsertField(const QString& dataSet, const QString& field, int position) {
    const QString insert = QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
    if (selection_.size() == 1) {
        const auto o = Object(selection_.front());
        if (o && o->kind == ObjectKind::Memo) {
            QString text = Text(o->name);
            if (position < 0 || position > text.size()) position = static_cast<int>(text.size());
            text.insert(position, insert);
            SetProperty(Prop::Text, text);
            return o->name;
        }
    }
    QString name;
    Edit([&] {
        name = AddObject(ObjectKind::Memo);
        SetAttr(*ObjectElement(name), QStringLiteral("Text"), insert);
    });
    return name;
}

QString TemplateEditor::AddBand(const QString& tag) {
    QString name;
    auto add = [&] {
        std::vector<QString> order;
        for (const auto& b : Bands()) order.push_back(b.name);
        Fr3Element band;
        band.tag = tag.toLatin1();
        name = UniqueName(tag.mid(4));
        SetAttr(band, QStringLiteral("Name"), name);
        SetNum(band, QStringLiteral("Width"), BandWidth());
        SetNum(band, QStringLiteral("Height"), 22.67717);  // 6 mm
        // Titles and page headers go first, summaries and page footers last; the rest after
        // the current band (a header above its data, a detail below its master).
        std::size_t at = order.size();
        if (tag == u"TfrxReportTitle" || tag == u"TfrxPageHeader") {
            at = 0;
        } else if (tag != u"TfrxReportSummary" && tag != u"TfrxPageFooter") {
            const auto current = std::find(order.begin(), order.end(), band_);
            if (current != order.end()) {
                at = static_cast<std::size_t>(current - order.begin()) + (tag == u"TfrxHeader" ? 0 : 1);
            } else {
                while (at > 0) {
                    const auto b = Band(order[at - 1]);
                    if (b->tag != u"TfrxReportSummary" && b->tag != u"TfrxPageFooter") break;
                    --at;
                }
            }
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), name);
        Fr3Element* page = PageElement();
        page->InsertChild(page->children.size(), std::move(band), Indent(2));
        touched_ = true;
        // A new band at the top takes the first band's place.
        if (at == 0 && order.size() > 1) {
            const auto bands = Bands();
            SetNum(*BandElement(name), QStringLiteral("Top"), bands.front().top);
            for (std::size_t i = 1; i < order.size(); ++i)
                SetNum(*BandElement(order[i]), QStringLiteral("Top"), -1);
        }
        Restack(order);
        band_ = name;
        selection_.clear();
    };
    Edit(add);
    return name;
}

void TemplateEditor::RemoveBand(const QString& name) {
    Fr3Element* page = PageElement();
    Fr3Element* band = BandElement(name);
    if (!page || !band) return;
    Edit([&] {
        page->RemoveChild(static_cast<std::size_t>(band - page->children.data()));
        touched_ = true;
        if (band_ == name) band_.clear();
        selection_.clear();
    });
}

void TemplateEditor::MoveBand(const QString& name, int step) {
    std::vector<QString> order;
    for (const auto& b : Bands()) order.push_back(b.name);
    const auto it = std::find(order.begin(), order.end(), name);
    if (it == order.end()) return;
    const auto from = it - order.begin();
    const auto to = from + step;
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(order.size())) return;
    Edit([&] {
        std::vector<double> tops;
        for (const auto& b : Bands()) tops.push_back(b.top);
        std::swap(order[static_cast<std::size_t>(from)], order[static_cast<std::size_t>(to)]);
        // The bands keep the places in between: the first of the two takes the earlier top.
        const auto lo = std::min(from, to);
        SetNum(*BandElement(order[static_cast<std::size_t>(lo)]), QStringLiteral("Top"),
               tops[static_cast<std::size_t>(lo)]);
        for (auto i = lo + 1; i < static_cast<std::ptrdiff_t>(order.size()); ++i)
            SetNum(*BandElement(order[static_cast<std::size_t>(i)]), QStringLiteral("Top"), -1);
        Restack(order);
        band_ = name;
    });
}

}  // namespace od::report
