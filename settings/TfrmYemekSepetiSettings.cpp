#include "settings/TfrmYemekSepetiSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/DeskLook.h"

namespace od {
namespace {
constexpr const char* kMaroon = "#800000";
}

TfrmYemekSepetiSettings::TfrmYemekSepetiSettings(const SettingsStore& settings, IPrinters& printers,
                                                 IDialogs& dialogs, QWidget* parent)
    : QDialog(parent), settings_(settings), printers_(printers), dialogs_(dialogs) {
    setObjectName("frmYemekSepetiSettings");
    setWindowTitle("Yemek Sepeti Ayarları");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(look::FitSmallestScreen(QSize(876, 765)));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#frmYemekSepetiSettings { background: %1; }").arg(kMaroon));

    auto* layout = new QVBoxLayout(this);
    auto* band = new QLabel("YEMEK SEPETİ AYARLARI", this);
    band->setObjectName("lblBaslik");
    band->setAlignment(Qt::AlignCenter);
    band->setFixedHeight(48);
    band->setStyleSheet("color: white; font-size: 20px; font-weight: bold;");
    layout->addWidget(band);

    pgMain_ = new QTabWidget(this);
    pgMain_->setObjectName("pgMain");
    auto* page = new QWidget(pgMain_);
    page->setObjectName("tbsAyarlar");
    auto* form = new QFormLayout(page);
    edtUrl_ = new QLineEdit(page);
    edtUrl_->setObjectName("edtUrl");
    form->addRow("Api Url", edtUrl_);
    cbxAdisyonPrinter_ = new QComboBox(page);
    cbxAdisyonPrinter_->setObjectName("cbxAdisyonPrinter");
    form->addRow("Yazıcı Seçimi", cbxAdisyonPrinter_);
    chkYemekSepetiKuryesi_ = new QCheckBox("Yemek Sepetinin Kuryesi Kullanılacak", page);
    chkYemekSepetiKuryesi_->setObjectName("chkYemekSepetiKuryesi");
    form->addRow(chkYemekSepetiKuryesi_);
    pgMain_->addTab(page, "Ayarlar");
    layout->addWidget(pgMain_, 1);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("AYARLARI KAYDET", this);
    save->setObjectName("btnSave");
    auto* close = new QPushButton("AYARLARI KAPAT", this);
    close->setObjectName("btnClose");
    for (QPushButton* b : {save, close}) {
        b->setMinimumHeight(56);
        b->setStyleSheet(look::BigButtonStyle("#b22222"));
        buttons->addWidget(b, 1);
    }
    connect(save, &QPushButton::clicked, this, &TfrmYemekSepetiSettings::btnSaveClick);
    connect(close, &QPushButton::clicked, this, &TfrmYemekSepetiSettings::btnCloseClick);
    layout->addLayout(buttons);

    FormCreate();
}

void TfrmYemekSepetiSettings::FormCreate() {
    pgMain_->setCurrentIndex(0);
    try {
        const YemekSepetiSettings s = YemekSepetiSettings::Load(settings_, printers_);
        edtUrl_->setText(QString::fromStdString(s.apiUrl));
        chkYemekSepetiKuryesi_->setChecked(s.courier);
        for (const auto& e : s.printers.entries) cbxAdisyonPrinter_->addItem(QString::fromStdString(e));
        cbxAdisyonPrinter_->setCurrentIndex(s.printers.selected);
    } catch (const std::exception& e) {
        dialogs_.Error(e.what());
    }
}

void TfrmYemekSepetiSettings::btnSaveClick() {
    if (!dialogs_.AskYesNo(YemekSepetiSettings::kSaveQuestion)) return;
    std::optional<std::string> printer;
    if (cbxAdisyonPrinter_->currentIndex() >= 0) printer = cbxAdisyonPrinter_->currentText().toStdString();
    try {
        YemekSepetiSettings::Save(settings_, edtUrl_->text().toStdString(),
                                  chkYemekSepetiKuryesi_->isChecked(), printer);
    } catch (const std::exception& e) {
        // The message that it was saved is not shown then.
        dialogs_.Error(e.what());
        return;
    }
    dialogs_.Information(YemekSepetiSettings::kSaved);
}

}  // namespace od
