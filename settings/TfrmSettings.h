#pragma once
// The settings hub behind the access code: one button per platform, each opening that
// platform's window modally.
#include <QDialog>

#include "matching/MatchingServices.h"

class QLabel;
class QTabWidget;

namespace od {

class TfrmSettings final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSettings(MatchingServices services, QWidget* parent = nullptr);

    void btnYemekSepetiClick();
    void btnTrendyolYemekClick();
    void btnGetirYemekClick();

private:
    MatchingServices services_;
    QTabWidget* pgSettings_ = nullptr;
    QLabel* lblInfo_ = nullptr;
};

}  // namespace od
