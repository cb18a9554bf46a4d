#include "settings/TfrmSettings.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "desk/DeskLook.h"
#include "matching/TfrmGetirYemekUrunEslestirme.h"
#include "matching/TfrmTrendyolYemekUrunEslestirme.h"
#include "settings/TfrmYemekSepetiSettings.h"

namespace od {

TfrmSettings::TfrmSettings(MatchingServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("frmSettings");
    setWindowTitle("Ayarlar");
    setFixedSize(380, 432);

    auto* layout = new QVBoxLayout(this);
    pgSettings_ = new QTabWidget(this);
    pgSettings_->setObjectName("pgSettings");
    auto* page = new QWidget(pgSettings_);
    auto* buttons = new QVBoxLayout(page);
    auto platformButton = [&](const char* name, const char* caption, const char* colour,
                              void (TfrmSettings::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), page);
        b->setObjectName(name);
        b->setMinimumHeight(86);
        b->setStyleSheet(look::BigButtonStyle(colour, "white", 18));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    platformButton("btnYemekSepeti", "Yemek Sepeti Ayarları", "#c62828", &TfrmSettings::btnYemekSepetiClick);
    platformButton("btnTrendyolYemek", "Trendyol Yemek Ayarları", "#F27A1A",
                   &TfrmSettings::btnTrendyolYemekClick);
    platformButton("btnGetirYemek", "Getir Yemek Ayarları", "#5D3EBC", &TfrmSettings::btnGetirYemekClick);
    buttons->addStretch(1);
    pgSettings_->addTab(page, "Genel Ayarlar");
    layout->addWidget(pgSettings_, 1);

    lblInfo_ = new QLabel(this);
    lblInfo_->setObjectName("lblInfo");
    lblInfo_->setStyleSheet("font-weight: bold;");
    layout->addWidget(lblInfo_);
    auto* close = new QPushButton("Kapat", this);
    close->setObjectName("btnKapat");
    close->setMinimumHeight(48);
    close->setStyleSheet(look::BigButtonStyle(look::kTeal));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);

    pgSettings_->setCurrentIndex(0);
}

void TfrmSettings::btnYemekSepetiClick() {
    TfrmYemekSepetiSettings w(services_.settings, services_.printers, services_.dialogs, this);
    w.exec();
}

void TfrmSettings::btnTrendyolYemekClick() {
    TfrmTrendyolYemekUrunEslestirme w(services_, this);
    w.exec();
}

void TfrmSettings::btnGetirYemekClick() {
    TfrmGetirYemekUrunEslestirme w(services_, this);
    w.exec();
}

}  // namespace od
