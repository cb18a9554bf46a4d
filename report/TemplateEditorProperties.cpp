// The template editor's inspector properties: how each one reads from the engine's view of
// the template and is written back the way the other designer writes it (defaults left out).
#include <cmath>

#include "report/TemplateEditor.h"
#include "report/TemplateEditorTags.h"

namespace od::report {

using namespace editor;

// Reads and writes the template editor's inspector properties. Page properties (PaperWidth onward
// in Prop) come from the page element. Band height and dataset come from the band named by band_.
// Object properties come from the first selected object, with font, alignment, format, frame and
// fill taken from the engine's parsed object. SetProperty wraps every write in Edit under a key
// built from the property number plus the band or selection. Page writes go to the page element;
// band writes go through SetBandDataSet or a height change followed by Restack; object writes go
// to every selected element through SetObjectProperty. Several writes remove an attribute whose
// value equals the reader's default, and font writes first give the object a complete font of its
// own.
QVariant TemplateEditor::Property(Prop p) const {
    // Page properties must sit at the end of Prop, from PaperWidth on. Any value past BottomMargin
    // falls to the default branch and is read as Endless.
    if (p >= Prop::PaperWidth) {
        const Fr3Element* page = PageElement();
        if (!page) return {};
        switch (p) {
            case Prop::PaperWidth:
                return page->Number(QStringLiteral("PaperWidth"), 210);
            case Prop::PaperHeight:
                return page->Number(QStringLiteral("PaperHeight"), 297);
            case Prop::LeftMargin:
                return page->Number(QStringLiteral("LeftMargin"), 10);
            case Prop::RightMargin:
                return page->Number(QStringLiteral("RightMargin"), 10);
            case Prop::TopMargin:
                return page->Number(QStringLiteral("TopMargin"), 10);
            case Prop::BottomMargin:
                return page->Number(QStringLiteral("BottomMargin"), 10);
            default:
                // Only a case-insensitive "true" counts. A missing attribute or any other text
                // reads as false.
                return page->Get(QStringLiteral("EndlessHeight")).compare(u"true", Qt::CaseInsensitive) == 0;
        }
    }
    if (p == Prop::BandHeight || p == Prop::BandDataSet) {
        // band_ names the band shown in the inspector. When no such band exists, an empty QVariant
        // is returned.
        const auto b = Band(band_);
        if (!b) return {};
        return p == Prop::BandHeight ? QVariant(b->height) : QVariant(b->dataSet);
    }
    // Only the first selected object is shown, even when several are selected, while SetProperty
    // writes to all of them.
    if (selection_.isEmpty()) return {};
    const auto d = Object(selection_.front());
    if (!d) return {};
    switch (p) {
        case Prop::Left:
            return d->rect.left();
        case Prop::Top:
            return d->rect.top();
        case Prop::Width:
            return d->rect.width();
        case Prop::Height:
            return d->rect.height();
        case Prop::Text:
            // Text is read by name rather than from the parsed object, so it is available even for
            // objects ParsedObject does not know.
            return Text(d->name);
        default:
            break;
    }
    const ReportObject* o = ParsedObject(d->name);
    // A default-constructed ReportObject supplies the values the reader starts from when nothing
    // was parsed.
    const ReportObject defaults;
    if (!o) o = &defaults;  // invisible objects are not in the engine's template
    switch (p) {
        case Prop::FontName:
            return o->font.family;
        case Prop::FontSize:
            // Converts pixels at 96 dpi to points, rounded to the nearest half point. For example,
            // 13 px gives 9.75 pt, doubled 19.5 rounds to 20, which gives 10 pt.
            return std::round(o->font.pixelSize * 72.0 / 96.0 * 2) / 2;
        case Prop::Bold:
            // The style bits are 1 bold, 2 italic and 4 underline, the same bits styleBit sets
            // when writing.
            return (o->font.style & 1) != 0;
        case Prop::Italic:
            return (o->font.style & 2) != 0;
        case Prop::Underline:
            return (o->font.style & 4) != 0;
        case Prop::FontColor:
            return o->font.color;
        case Prop::HAlign: {
            // The array is indexed by the enum's numeric value, so its order must match HAlign's
            // declaration. The names are the attribute values SetObjectProperty writes back.
            static const char* names[] = {"haLeft", "haRight", "haCenter", "haBlock"};
            return QString::fromLatin1(names[static_cast<int>(o->hAlign)]);
        }
        case Prop::VAlign: {
            static const char* names[] = {"vaTop", "vaCenter", "vaBottom"};
            return QString::fromLatin1(names[static_cast<int>(o->vAlign)]);
        }
        case Prop::WordWrap:
            return o->wordWrap;
        case Prop::FormatKind: {
            static const char* names[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
            return QString::fromLatin1(names[static_cast<int>(o->format.kind)]);
        }
        case Prop::FormatString:
            return o->format.formatStr;
        case Prop::FrameSides:
            return o->frame.sides;
        case Prop::FrameWidth:
            return o->frame.width;
        case Prop::FillColor:
            return o->fill;
        default:
            return {};
    }
}

// Writes one property onto one object element. Whenever a property has a reader default, the
// element ends up without that attribute when the value equals the default.
void TemplateEditor::SetObjectProperty(Fr3Element& e, Prop p, const QVariant& value) {
    const QString name = e.Get(QStringLiteral("Name"));
    // Unless ParentFont is already false, this fills every missing Font.* attribute from the
    // parsed font, or from FontStyle defaults when the object was not parsed, and then sets
    // ParentFont to False.
    auto ownFont = [&] {
        // A font of its own must be complete: the other designer takes what is missing from
        // its defaults, not from the band.
        if (e.Get(QStringLiteral("ParentFont")).compare(u"false", Qt::CaseInsensitive) == 0) return;
        const ReportObject* o = ParsedObject(name);
        const FontStyle f = o ? o->font : FontStyle{};
        if (!e.Has(QStringLiteral("Font.Charset")))
            SetAttr(e, QStringLiteral("Font.Charset"), QStringLiteral("162"));
        if (!e.Has(QStringLiteral("Font.Color")))
            SetAttr(e, QStringLiteral("Font.Color"), ColorText(f.color));
        // Font.Size and Font.Height are alternatives, so Height is added only when neither exists.
        // It is written as negative pixels, so 13.3 px becomes -13.
        if (!e.Has(QStringLiteral("Font.Height")) && !e.Has(QStringLiteral("Font.Size")))
            SetAttr(e, QStringLiteral("Font.Height"), QString::number(-qRound(f.pixelSize)));
        if (!e.Has(QStringLiteral("Font.Name"))) SetAttr(e, QStringLiteral("Font.Name"), f.family);
        if (!e.Has(QStringLiteral("Font.Style")))
            SetAttr(e, QStringLiteral("Font.Style"), QString::number(f.style));
        SetAttr(e, QStringLiteral("ParentFont"), QStringLiteral("False"));
    };
    auto styleBit = [&](int bit) {
        ownFont();
        // The style is read after ownFont, so the bit is toggled on the complete inherited style
        // rather than on 0.
        int style = static_cast<int>(e.Number(QStringLiteral("Font.Style"), 0));
        style = value.toBool() ? style | bit : style & ~bit;
        SetAttr(e, QStringLiteral("Font.Style"), QString::number(style));
    };
    // Removes the attribute when the new value equals def, so the element keeps only values that
    // differ from what the reader assumes when the attribute is absent.
    auto setOrDefault = [&](const QString& attr, const QString& v, const QString& def) {
        if (v == def)
            RemoveAttr(e, attr);
        else
            SetAttr(e, attr, v);
    };
    switch (p) {
        case Prop::Left:
        case Prop::Top:
        case Prop::Width:
        case Prop::Height: {
            static const char* attrs[] = {"Left", "Top", "Width", "Height"};
            // attrs is indexed by the Prop value, which requires Left, Top, Width and Height to be
            // 0 to 3 in Prop. Left and Top are clamped at -1e6 and Width and Height at 0, so a
            // width of -5 is written as 0.
            SetNum(e, QString::fromLatin1(attrs[static_cast<int>(p)]),
                   std::max(p <= Prop::Top ? -1e6 : 0.0, value.toDouble()));
            break;
        }
        case Prop::Text:
            SetAttr(e, QStringLiteral("Text"), value.toString());
            break;
        case Prop::FontName:
            ownFont();
            SetAttr(e, QStringLiteral("Font.Name"), value.toString());
            break;
        case Prop::FontSize:
            ownFont();
            // Keeps the unit the element already uses: Font.Size in points, otherwise Font.Height
            // in negative pixels. For example, 10 pt gives -qRound(13.33) = -13.
            if (e.Has(QStringLiteral("Font.Size")))
                SetNum(e, QStringLiteral("Font.Size"), value.toDouble());
            else
                SetAttr(e, QStringLiteral("Font.Height"),
                        QString::number(-qRound(value.toDouble() * 96.0 / 72.0)));
            break;
        case Prop::Bold:
            styleBit(1);
            break;
        case Prop::Italic:
            styleBit(2);
            break;
        case Prop::Underline:
            styleBit(4);
            break;
        case Prop::FontColor:
            ownFont();
            SetAttr(e, QStringLiteral("Font.Color"), ColorText(value.value<QColor>()));
            break;
        case Prop::HAlign:
            setOrDefault(QStringLiteral("HAlign"), value.toString(), QStringLiteral("haLeft"));
            break;
        case Prop::VAlign:
            setOrDefault(QStringLiteral("VAlign"), value.toString(), QStringLiteral("vaTop"));
            break;
        case Prop::WordWrap:
            setOrDefault(QStringLiteral("WordWrap"),
                         value.toBool() ? QStringLiteral("True") : QStringLiteral("False"),
                         QStringLiteral("True"));
            break;
        case Prop::FormatKind:
            setOrDefault(QStringLiteral("DisplayFormat.Kind"), value.toString(), QStringLiteral("fkText"));
            break;
        case Prop::FormatString:
            setOrDefault(QStringLiteral("DisplayFormat.FormatStr"), value.toString(), QString());
            break;
        case Prop::FrameSides:
            // Only the low four bits are kept. A value of 0 (no sides) removes Frame.Typ.
            setOrDefault(QStringLiteral("Frame.Typ"), QString::number(value.toInt() & 15),
                         QStringLiteral("0"));
            break;
        case Prop::FrameWidth:
            // A width within 1e-6 of 1, the reader's default, removes Frame.Width instead of
            // writing it.
            if (std::abs(value.toDouble() - 1) < 1e-6)
                RemoveAttr(e, QStringLiteral("Frame.Width"));
            else
                SetNum(e, QStringLiteral("Frame.Width"), value.toDouble());
            break;
        case Prop::FillColor: {
            const QColor c = value.value<QColor>();
            // Color is written only when the element already uses Color and lacks Fill.BackColor,
            // because ReadFill lets Fill.BackColor win. An invalid colour removes the attribute,
            // leaving the object unfilled.
            const QString attr = e.Has(QStringLiteral("Color")) && !e.Has(QStringLiteral("Fill.BackColor"))
                                     ? QStringLiteral("Color")
                                     : QStringLiteral("Fill.BackColor");
            if (c.isValid())
                SetAttr(e, attr, ColorText(c));
            else
                RemoveAttr(e, attr);
            break;
        }
        default:
            break;
    }
}

void TemplateEditor::SetBandDataSet(Fr3Element& band, const QString& name) {
    // An empty name unbinds the band. A band whose tag contains "Data" also gets RowCount 1.
    if (name.isEmpty()) {
        RemoveAttr(band, QStringLiteral("DataSet"));
        RemoveAttr(band, QStringLiteral("DataSetName"));
        if (band.tag.contains("Data")) SetAttr(band, QStringLiteral("RowCount"), QStringLiteral("1"));
        return;
    }
    // DataSet names the host's component: the one the template's list gives for that name,
    // or the name itself, added to the list so the other designer finds it.
    Fr3Element* list = doc_.Root().Child(QStringLiteral("Datasets"));
    QString component;
    // The lookup by DataSetName is case-insensitive. When several items match, the last one wins.
    if (list)
        for (const auto& item : list->children)
            if (item.Get(QStringLiteral("DataSetName")).compare(name, Qt::CaseInsensitive) == 0)
                component = item.Get(QStringLiteral("DataSet"));
    if (component.isEmpty()) {
        component = name;
        // A document without a Datasets list gets one inserted as the root's first child before
        // the item is appended.
        if (!list) {
            Fr3Element datasets;
            datasets.tag = "Datasets";
            doc_.Root().InsertChild(0, std::move(datasets), Indent(1));
            // The list is looked up again because the local element was moved into the tree.
            list = doc_.Root().Child(QStringLiteral("Datasets"));
        }
        Fr3Element item;
        item.tag = "item";
        SetAttr(item, QStringLiteral("DataSet"), name);
        SetAttr(item, QStringLiteral("DataSetName"), name);
        list->InsertChild(list->children.size(), std::move(item), Indent(2));
        touched_ = true;
    }
    SetAttr(band, QStringLiteral("DataSet"), component);
    SetAttr(band, QStringLiteral("DataSetName"), name);
    // A positive RowCount is replaced by 0 once a dataset is bound, the reverse of the empty-name
    // case above.
    if (band.Number(QStringLiteral("RowCount"), 0) > 0)
        SetAttr(band, QStringLiteral("RowCount"), QStringLiteral("0"));
}

void TemplateEditor::SetProperty(Prop p, const QVariant& value) {
    // The key is "prop:<number>:" followed by the band name or the comma-joined selection, so
    // writes of one property to one target share a key.
    QString key = QStringLiteral("prop:%1:").arg(static_cast<int>(p));
    if (p >= Prop::PaperWidth) {
        Edit(
            [&] {
                Fr3Element* page = PageElement();
                // Endless is the only non-numeric page property. True writes "True" and false
                // removes the attribute.
                if (p == Prop::Endless) {
                    if (value.toBool())
                        SetAttr(*page, QStringLiteral("EndlessHeight"), QStringLiteral("True"));
                    else
                        RemoveAttr(*page, QStringLiteral("EndlessHeight"));
                    return;
                }
                // The index is counted from PaperWidth, so these six properties must follow one
                // another in Prop in this order.
                static const char* attrs[] = {"PaperWidth",  "PaperHeight", "LeftMargin",
                                              "RightMargin", "TopMargin",   "BottomMargin"};
                const QString attr =
                    QString::fromLatin1(attrs[static_cast<int>(p) - static_cast<int>(Prop::PaperWidth)]);
                // Values are clamped at 0. When SetNum returns false, neither PaperSize nor the
                // bands are touched.
                if (!SetNum(*page, attr, std::max(0.0, value.toDouble()))) return;
                if (p == Prop::PaperWidth || p == Prop::PaperHeight)
                    SetAttr(*page, QStringLiteral("PaperSize"), QStringLiteral("256"));  // custom size
                // Every band on the page is then set to BandWidth(), so a paper width or margin
                // change resizes all bands at once.
                const double width = BandWidth();
                for (auto& b : page->children)
                    if (IsBandTag(b.tag)) SetNum(b, QStringLiteral("Width"), width);
            },
            key);
        return;
    }
    if (p == Prop::BandHeight || p == Prop::BandDataSet) {
        Fr3Element* band = BandElement(band_);
        if (!band) return;
        Edit(
            [&] {
                if (p == Prop::BandDataSet) {
                    SetBandDataSet(*band, value.toString());
                    return;
                }
                // The bands' names are captured in their current order before the height changes,
                // and that order is handed to Restack.
                std::vector<QString> order;
                for (const auto& b : Bands()) order.push_back(b.name);
                if (SetNum(*band, QStringLiteral("Height"), std::max(0.0, value.toDouble()))) Restack(order);
            },
            key + band_);
        return;
    }
    if (selection_.isEmpty()) return;
    Edit(
        [&] {
            // Every selected name that still has an element is written. Names without one are
            // passed over.
            for (const QString& name : selection_)
                if (Fr3Element* e = ObjectElement(name)) SetObjectProperty(*e, p, value);
        },
        key + selection_.join(u','));
}

}  // namespace od::report
