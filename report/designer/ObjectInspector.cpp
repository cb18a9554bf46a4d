/*
 * Builds a three-page stacked inspector, for the selected objects, the current band or the page,
 * whose widgets both show and edit the TemplateEditor's values. Each editing widget's signal calls
 * SetProperty unless updating_ is set; Refresh sets updating_ while it picks the page from the
 * selection and current band and copies the editor's values into the widgets, so filling them is
 * never sent back as an edit. Object positions, sizes and band height are shown in millimetres and
 * stored as pixels through kPxPerMm, while page sizes and margins pass through unchanged. The
 * file-local helpers also block signals and skip updates that would change nothing shown.
 */
#include "report/designer/ObjectInspector.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "report/PreparedReport.h"

namespace od::report {

namespace {

// The box is left alone when the value differs by less than half its last decimal, so it would
// show the same text; with 1 decimal the limit is 0.05, so 12.34 against a shown 12.3 (0.04 apart)
// is skipped.
void SetValue(QDoubleSpinBox* box, double v) {
    if (std::abs(box->value() - v) < 0.5 * std::pow(10.0, -box->decimals())) return;
    const QSignalBlocker block(box);
    box->setValue(v);
}

// Blocking toggled keeps the refresh from sending the same value back to the editor.
void SetChecked(QCheckBox* box, bool on) {
    const QSignalBlocker block(box);
    box->setChecked(on);
}

void SetData(QComboBox* box, const QString& data) {
    const QSignalBlocker block(box);
    // A value with no matching item leaves the previous choice shown.
    const int i = box->findData(data);
    if (i >= 0) box->setCurrentIndex(i);
}

QComboBox* Choice(const QString& name, std::initializer_list<std::pair<const char*, QString>> items) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    // The Latin-1 tags become item data and are what SetProperty receives; the labels are only
    // shown.
    for (const auto& [data, label] : items) box->addItem(label, QString::fromLatin1(data));
    return box;
}

}  // namespace

ObjectInspector::ObjectInspector(TemplateEditor& editor, QWidget* parent) : QWidget(parent), ed_(editor) {
    setObjectName(QStringLiteral("inspector"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Pages are added in the order object, band, page, and Refresh selects them by index 0, 1 and
    // 2.
    stack_ = new QStackedWidget;
    outer->addWidget(stack_);

    // --- Object
    auto* object = new QWidget;
    auto* ol = new QVBoxLayout(object);
    ol->setContentsMargins(4, 4, 4, 4);
    objectTitle_ = new QLabel;
    objectTitle_->setStyleSheet(QStringLiteral("font-weight: bold"));
    ol->addWidget(objectTitle_);

    textGroup_ = new QGroupBox(QStringLiteral("Metin  (alan eklemek için alttaki listede çift tıklayın)"));
    auto* tl = new QVBoxLayout(textGroup_);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("text"));
    // Tab moves focus instead of inserting a tab character.
    text_->setTabChangesFocus(true);
    text_->setFixedHeight(64);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        // Each keystroke sends the whole text to the editor.
        if (!updating_) ed_.SetProperty(Prop::Text, text_->toPlainText());
    });
    tl->addWidget(text_);
    ol->addWidget(textGroup_);

    auto* place = new QGroupBox(QStringLiteral("Konum ve boyut (mm)"));
    auto* pl = new QFormLayout(place);
    // Left and top may go down to -1000 mm, so an object can lie partly outside its band.
    left_ = MmBox(QStringLiteral("left"), Prop::Left, -1000);
    top_ = MmBox(QStringLiteral("top"), Prop::Top, -1000);
    width_ = MmBox(QStringLiteral("width"), Prop::Width);
    height_ = MmBox(QStringLiteral("height"), Prop::Height);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("Sol")));
    row1->addWidget(left_);
    row1->addWidget(new QLabel(QStringLiteral("Üst")));
    row1->addWidget(top_);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("Gen.")));
    row2->addWidget(width_);
    row2->addWidget(new QLabel(QStringLiteral("Yük.")));
    row2->addWidget(height_);
    pl->addRow(row1);
    pl->addRow(row2);
    ol->addWidget(place);

    fontGroup_ = new QGroupBox(QStringLiteral("Yazı"));
    auto* fl = new QFormLayout(fontGroup_);
    // The name as the template keeps it: the Windows fonts tickets use first, then this
    // machine's, and any other typed in.
    fontName_ = new QComboBox;
    fontName_->setObjectName(QStringLiteral("fontName"));
    fontName_->setEditable(true);
    // Typed names are not added to the list; picking or confirming a name (textActivated) and
    // leaving the field (editingFinished) both send it, and blank names are ignored.
    fontName_->setInsertPolicy(QComboBox::NoInsert);
    QStringList families = {QStringLiteral("Arial"), QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                            QStringLiteral("Courier New"), QStringLiteral("Times New Roman")};
    for (const QString& f : QFontDatabase::families())
        if (!families.contains(f)) families << f;
    fontName_->addItems(families);
    connect(fontName_, &QComboBox::textActivated, this, [this](const QString& family) {
        if (!updating_ && !family.trimmed().isEmpty()) ed_.SetProperty(Prop::FontName, family.trimmed());
    });
    connect(fontName_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString family = fontName_->currentText().trimmed();
        if (!updating_ && !family.isEmpty()) ed_.SetProperty(Prop::FontName, family);
    });
    fl->addRow(QStringLiteral("Yazı tipi"), fontName_);
    fontSize_ = new QDoubleSpinBox;
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    // Sizes range from 4 to 96 pt with one decimal; the arrows step by 1.
    fontSize_->setRange(4, 96);
    fontSize_->setDecimals(1);
    fontSize_->setSingleStep(1);
    fontSize_->setSuffix(QStringLiteral(" pt"));
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!updating_) ed_.SetProperty(Prop::FontSize, v);
    });
    auto* styles = new QHBoxLayout;
    styles->addWidget(fontSize_);
    bold_ = StyleButton(QStringLiteral("bold"), QStringLiteral("K"), Prop::Bold);
    italic_ = StyleButton(QStringLiteral("italic"), QStringLiteral("İ"), Prop::Italic);
    underline_ = StyleButton(QStringLiteral("underline"), QStringLiteral("A"), Prop::Underline);
    // Each button's own font shows its style: bold, italic or underlined letter.
    QFont bf = bold_->font();
    bf.setBold(true);
    bold_->setFont(bf);
    QFont itf = italic_->font();
    itf.setItalic(true);
    italic_->setFont(itf);
    QFont uf = underline_->font();
    uf.setUnderline(true);
    underline_->setFont(uf);
    bold_->setToolTip(QStringLiteral("Kalın"));
    italic_->setToolTip(QStringLiteral("İtalik"));
    underline_->setToolTip(QStringLiteral("Altı çizili"));
    styles->addWidget(bold_);
    styles->addWidget(italic_);
    styles->addWidget(underline_);
    fontColor_ = new QToolButton;
    fontColor_->setObjectName(QStringLiteral("fontColor"));
    fontColor_->setToolTip(QStringLiteral("Yazı rengi"));
    connect(fontColor_, &QToolButton::clicked, this, [this] {
        // The dialog starts at the current font colour; cancelling returns an invalid colour and
        // nothing changes.
        const QColor c = QColorDialog::getColor(ed_.Property(Prop::FontColor).value<QColor>(), this);
        if (c.isValid()) ed_.SetProperty(Prop::FontColor, c);
    });
    styles->addWidget(fontColor_);
    styles->addStretch();
    fl->addRow(QStringLiteral("Boyut"), styles);
    hAlign_ = Choice(QStringLiteral("hAlign"), {{"haLeft", QStringLiteral("Sola")},
                                                {"haCenter", QStringLiteral("Ortaya")},
                                                {"haRight", QStringLiteral("Sağa")},
                                                {"haBlock", QStringLiteral("İki yana")}});
    vAlign_ = Choice(QStringLiteral("vAlign"), {{"vaTop", QStringLiteral("Üste")},
                                                {"vaCenter", QStringLiteral("Ortaya")},
                                                {"vaBottom", QStringLiteral("Alta")}});
    connect(hAlign_, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) ed_.SetProperty(Prop::HAlign, hAlign_->currentData());
    });
    connect(vAlign_, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) ed_.SetProperty(Prop::VAlign, vAlign_->currentData());
    });
    auto* align = new QHBoxLayout;
    align->addWidget(hAlign_);
    align->addWidget(vAlign_);
    fl->addRow(QStringLiteral("Hizalama"), align);
    wordWrap_ = new QCheckBox(QStringLiteral("Satır kaydır"));
    wordWrap_->setObjectName(QStringLiteral("wordWrap"));
    connect(wordWrap_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) ed_.SetProperty(Prop::WordWrap, on);
    });
    fl->addRow(QString(), wordWrap_);
    formatKind_ = Choice(QStringLiteral("formatKind"), {{"fkText", QStringLiteral("Metin")},
                                                        {"fkNumeric", QStringLiteral("Sayı")},
                                                        {"fkDateTime", QStringLiteral("Tarih / saat")},
                                                        {"fkBoolean", QStringLiteral("Evet / hayır")}});
    connect(formatKind_, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) ed_.SetProperty(Prop::FormatKind, formatKind_->currentData());
    });
    formatString_ = new QComboBox;
    formatString_->setObjectName(QStringLiteral("formatString"));
    formatString_->setEditable(true);
    formatString_->addItems({QString(), QStringLiteral("%2.2n"), QStringLiteral("%2.2n TL"),
                             QStringLiteral("%2.0n"), QStringLiteral("%2.2f"), QStringLiteral("#,##0.00"),
                             QStringLiteral("dd.mm.yyyy"), QStringLiteral("dd.mm.yyyy hh:nn"),
                             QStringLiteral("hh:nn")});
    // Every change of the text, typed or picked, is sent at once; the empty first preset clears
    // the format.
    connect(formatString_, &QComboBox::currentTextChanged, this, [this](const QString& s) {
        if (!updating_) ed_.SetProperty(Prop::FormatString, s);
    });
    auto* format = new QHBoxLayout;
    format->addWidget(formatKind_);
    format->addWidget(formatString_, 1);
    fl->addRow(QStringLiteral("Biçim"), format);
    ol->addWidget(fontGroup_);

    auto* look = new QGroupBox(QStringLiteral("Çerçeve ve dolgu"));
    auto* ll = new QHBoxLayout(look);
    const char* sides[] = {"Sol", "Sağ", "Üst", "Alt"};
    // Box i stands for bit i: left 1, right 2, top 4, bottom 8; any toggle rebuilds all four bits,
    // so left and bottom give 1 | 8 = 9.
    for (int i = 0; i < 4; ++i) {
        frame_[i] = new QCheckBox(QString::fromUtf8(sides[i]));
        frame_[i]->setObjectName(QStringLiteral("frame%1").arg(i));
        connect(frame_[i], &QCheckBox::toggled, this, [this] {
            if (updating_) return;
            int bits = 0;
            for (int j = 0; j < 4; ++j)
                if (frame_[j]->isChecked()) bits |= 1 << j;
            ed_.SetProperty(Prop::FrameSides, bits);
        });
        ll->addWidget(frame_[i]);
    }
    frameWidth_ = new QDoubleSpinBox;
    frameWidth_->setObjectName(QStringLiteral("frameWidth"));
    // Line width from 0.1 to 10 pixels in half steps.
    frameWidth_->setRange(0.1, 10);
    frameWidth_->setDecimals(1);
    frameWidth_->setSingleStep(0.5);
    frameWidth_->setToolTip(QStringLiteral("Çizgi kalınlığı (piksel)"));
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!updating_) ed_.SetProperty(Prop::FrameWidth, v);
    });
    ll->addWidget(frameWidth_);
    fill_ = new QToolButton;
    fill_->setObjectName(QStringLiteral("fill"));
    fill_->setToolTip(QStringLiteral("Dolgu rengi"));
    fill_->setPopupMode(QToolButton::InstantPopup);
    auto* fillMenu = new QMenu(fill_);
    fillMenu->addAction(QStringLiteral("Renk seç..."), this, [this] {
        // The dialog starts at white, not at the current fill; an invalid result is ignored.
        const QColor c = QColorDialog::getColor(Qt::white, this);
        if (c.isValid()) ed_.SetProperty(Prop::FillColor, c);
    });
    fillMenu->addAction(QStringLiteral("Dolgu yok"), this,
                        [this] { ed_.SetProperty(Prop::FillColor, QColor()); });
    fill_->setMenu(fillMenu);
    ll->addWidget(fill_);
    ol->addWidget(look);
    ol->addStretch();
    stack_->addWidget(object);

    // --- Band
    auto* band = new QWidget;
    auto* bl = new QFormLayout(band);
    bandTitle_ = new QLabel;
    bandTitle_->setStyleSheet(QStringLiteral("font-weight: bold"));
    bl->addRow(bandTitle_);
    bandHeight_ = new QDoubleSpinBox;
    bandHeight_->setObjectName(QStringLiteral("bandHeight"));
    bandHeight_->setRange(0, 1000);
    bandHeight_->setDecimals(1);
    bandHeight_->setSuffix(QStringLiteral(" mm"));
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // Shown in mm and stored in pixels, as with the object boxes.
        if (!updating_) ed_.SetProperty(Prop::BandHeight, v * kPxPerMm);
    });
    bl->addRow(QStringLiteral("Yükseklik"), bandHeight_);
    bandDataSet_ = new QComboBox;
    bandDataSet_->setObjectName(QStringLiteral("bandDataSet"));
    connect(bandDataSet_, &QComboBox::currentIndexChanged, this, [this] {
        // The data is the dataset name; the first item carries an empty name, which clears the
        // band's dataset.
        if (!updating_) ed_.SetProperty(Prop::BandDataSet, bandDataSet_->currentData());
    });
    bl->addRow(QStringLiteral("Veri kümesi"), bandDataSet_);
    auto* hint = new QLabel(QStringLiteral("Veri bantları veri kümesinin her satırı için bir kez basılır."));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #666"));
    bl->addRow(hint);
    stack_->addWidget(band);

    // --- Page
    auto* page = new QWidget;
    auto* gl = new QFormLayout(page);
    auto* pageTitle = new QLabel(QStringLiteral("Sayfa"));
    pageTitle->setStyleSheet(QStringLiteral("font-weight: bold"));
    gl->addRow(pageTitle);
    auto pageBox = [&](const QString& name, Prop prop, const QString& label) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(name);
        box->setRange(0, 2000);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" mm"));
        // Page values go to the editor as shown, without the pixel conversion MmBox applies.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, prop](double v) {
            if (!updating_) ed_.SetProperty(prop, v);
        });
        gl->addRow(label, box);
        return box;
    };
    paperWidth_ = pageBox(QStringLiteral("paperWidth"), Prop::PaperWidth, QStringLiteral("Kağıt genişliği"));
    paperHeight_ =
        pageBox(QStringLiteral("paperHeight"), Prop::PaperHeight, QStringLiteral("Kağıt yüksekliği"));
    margins_[0] = pageBox(QStringLiteral("leftMargin"), Prop::LeftMargin, QStringLiteral("Sol boşluk"));
    margins_[1] = pageBox(QStringLiteral("rightMargin"), Prop::RightMargin, QStringLiteral("Sağ boşluk"));
    margins_[2] = pageBox(QStringLiteral("topMargin"), Prop::TopMargin, QStringLiteral("Üst boşluk"));
    margins_[3] = pageBox(QStringLiteral("bottomMargin"), Prop::BottomMargin, QStringLiteral("Alt boşluk"));
    endless_ = new QCheckBox(QStringLiteral("Rulo kağıt (içerik bitince kesilir)"));
    endless_->setObjectName(QStringLiteral("endless"));
    connect(endless_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) ed_.SetProperty(Prop::Endless, on);
    });
    gl->addRow(endless_);
    stack_->addWidget(page);
}

// Shows millimetres with one decimal and 0.5 steps, from min to 2000, and sends pixels: typing 10
// sends 10 × kPxPerMm.
QDoubleSpinBox* ObjectInspector::MmBox(const QString& name, Prop prop, double min) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(min, 2000);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, prop](double v) {
        if (!updating_) ed_.SetProperty(prop, v * kPxPerMm);
    });
    return box;
}

// A checkable 28-pixel button whose toggled state is sent as a bool for its property.
QToolButton* ObjectInspector::StyleButton(const QString& name, const QString& label, Prop prop) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(label);
    b->setCheckable(true);
    b->setFixedWidth(28);
    connect(b, &QToolButton::toggled, this, [this, prop](bool on) {
        if (!updating_) ed_.SetProperty(prop, on);
    });
    return b;
}

// Draws a 16 × 16 swatch with a grey outline, filled with the colour when valid and crossed with a
// red diagonal when not.
void ObjectInspector::ShowColor(QToolButton* button, const QColor& color) {
    QPixmap swatch(16, 16);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.setPen(Qt::gray);
    if (color.isValid()) {
        p.setBrush(color);
        p.drawRect(0, 0, 15, 15);
    } else {  // none: a crossed box
        p.drawRect(0, 0, 15, 15);
        p.setPen(Qt::red);
        p.drawLine(1, 14, 14, 1);
    }
    button->setIcon(QIcon(swatch));
}

void ObjectInspector::SetDataSets(const QStringList& names) {
    // Blocked so clearing and refilling do not send BandDataSet; the first item, with empty data,
    // means no dataset.
    const QSignalBlocker block(bandDataSet_);
    bandDataSet_->clear();
    bandDataSet_->addItem(QStringLiteral("(yok: bir kez basılır)"), QString());
    for (const QString& n : names) bandDataSet_->addItem(n, n);
}

// A selection wins over a current band, and a band over the page; updating_ covers widgets whose
// signals are not blocked one by one.
void ObjectInspector::Refresh() {
    updating_ = true;
    if (!ed_.Selection().isEmpty()) {
        stack_->setCurrentIndex(0);
        RefreshObject();
    } else if (!ed_.CurrentBand().isEmpty()) {
        stack_->setCurrentIndex(1);
        RefreshBand();
    } else {
        stack_->setCurrentIndex(2);
        RefreshPage();
    }
    updating_ = false;
}

void ObjectInspector::RefreshObject() {
    // Values are read for the first selected object; nothing is shown if it no longer exists.
    const auto o = ed_.Object(ed_.Selection().front());
    if (!o) return;
    const int count = static_cast<int>(ed_.Selection().size());
    objectTitle_->setText(count > 1
                              ? QStringLiteral("%1 nesne seçili (değişiklikler hepsine uygulanır)").arg(count)
                              : QStringLiteral("%1  (%2)").arg(o->name, o->tag.mid(4)));
    const bool memo = o->kind == ObjectKind::Memo;
    // Text editing needs exactly one memo or barcode; the font group is enabled only for memos.
    textGroup_->setEnabled((memo || o->kind == ObjectKind::Barcode) && count == 1);
    fontGroup_->setEnabled(memo);
    const QString text = ed_.Text(o->name);
    // The text is replaced only when it differs, since setPlainText moves the cursor to the start
    // and would disturb typing that came back through the editor.
    if (text_->toPlainText() != text) {
        const QSignalBlocker block(text_);
        text_->setPlainText(text);
    }
    SetValue(left_, o->rect.left() / kPxPerMm);
    SetValue(top_, o->rect.top() / kPxPerMm);
    SetValue(width_, o->rect.width() / kPxPerMm);
    SetValue(height_, o->rect.height() / kPxPerMm);
    // The same check keeps a typed font name from being overwritten by itself.
    if (const QString family = ed_.Property(Prop::FontName).toString(); fontName_->currentText() != family) {
        const QSignalBlocker block(fontName_);
        fontName_->setCurrentText(family);
    }
    SetValue(fontSize_, ed_.Property(Prop::FontSize).toDouble());
    for (auto [button, prop] :
         {std::pair{bold_, Prop::Bold}, {italic_, Prop::Italic}, {underline_, Prop::Underline}}) {
        const QSignalBlocker block(button);
        button->setChecked(ed_.Property(prop).toBool());
    }
    ShowColor(fontColor_, ed_.Property(Prop::FontColor).value<QColor>());
    SetData(hAlign_, ed_.Property(Prop::HAlign).toString());
    SetData(vAlign_, ed_.Property(Prop::VAlign).toString());
    SetChecked(wordWrap_, ed_.Property(Prop::WordWrap).toBool());
    SetData(formatKind_, ed_.Property(Prop::FormatKind).toString());
    const QString fmt = ed_.Property(Prop::FormatString).toString();
    if (formatString_->currentText() != fmt) {
        const QSignalBlocker block(formatString_);
        formatString_->setCurrentText(fmt);
    }
    const int sides = ed_.Property(Prop::FrameSides).toInt();
    // Bit i of the sides value checks box i, the reverse of the toggle handler.
    for (int i = 0; i < 4; ++i) SetChecked(frame_[i], sides & (1 << i));
    SetValue(frameWidth_, ed_.Property(Prop::FrameWidth).toDouble());
    ShowColor(fill_, ed_.Property(Prop::FillColor).value<QColor>());
}

void ObjectInspector::RefreshBand() {
    const auto b = ed_.Band(ed_.CurrentBand());
    if (!b) return;
    // The title pairs the band type's label with the band's name.
    bandTitle_->setText(QStringLiteral("%1: %2").arg(BandLabel(b->tag), b->name));
    SetValue(bandHeight_, b->height / kPxPerMm);
    const QSignalBlocker block(bandDataSet_);
    // A dataset the band names but the list lacks is added, so it is shown instead of falling back
    // to the first item.
    if (!b->dataSet.isEmpty() && bandDataSet_->findData(b->dataSet) < 0)
        bandDataSet_->addItem(b->dataSet, b->dataSet);
    // findData gives -1 when nothing matches; std::max turns that into the first item, and an
    // empty name matches that item's empty data.
    bandDataSet_->setCurrentIndex(std::max(0, bandDataSet_->findData(b->dataSet)));
    // The dataset choice is enabled only for band tags containing "Data".
    bandDataSet_->setEnabled(b->tag.contains(QStringLiteral("Data")));
}

void ObjectInspector::RefreshPage() {
    // Page values come straight from the editor with no pixel conversion.
    SetValue(paperWidth_, ed_.Property(Prop::PaperWidth).toDouble());
    SetValue(paperHeight_, ed_.Property(Prop::PaperHeight).toDouble());
    const Prop margins[] = {Prop::LeftMargin, Prop::RightMargin, Prop::TopMargin, Prop::BottomMargin};
    for (int i = 0; i < 4; ++i) SetValue(margins_[i], ed_.Property(margins[i]).toDouble());
    SetChecked(endless_, ed_.Property(Prop::Endless).toBool());
}

}  // namespace od::report
