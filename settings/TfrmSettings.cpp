#include "settings/TfrmSettings.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/DeskLook.h"

namespace od {

TfrmSettings::TfrmSettings(Openers openers, QWidget* parent) : QDialog(parent), openers_(std::move(openers)) {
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

void TfrmSettings::Open(const Opener& opener) {
    if (opener) opener(this);
}

void TfrmSettings::btnYemekSepetiClick() {
    Open(openers_.yemekSepeti);
}

void TfrmSettings::btnTrendyolYemekClick() {
    Open(openers_.trendyolYemek);
}

void TfrmSettings::btnGetirYemekClick() {
    Open(openers_.getirYemek);
}

}  // namespace od
