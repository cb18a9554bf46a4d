#pragma once
// The settings hub behind the access code: one button per platform, each opening that
// platform's window modally. What the buttons open comes from the program's wiring, so the
// hub stays below the windows it opens.
#include <QDialog>
#include <functional>

class QLabel;
class QTabWidget;

namespace od {

class TfrmSettings final : public QDialog {
    Q_OBJECT
public:
    // Opens one platform's window modally over `parent` (the hub) and returns when it closes.
    using Opener = std::function<void(QWidget* parent)>;
    struct Openers {
        Opener yemekSepeti, trendyolYemek, getirYemek;
    };

    explicit TfrmSettings(Openers openers, QWidget* parent = nullptr);

    void btnYemekSepetiClick();
    void btnTrendyolYemekClick();
    void btnGetirYemekClick();

private:
    void Open(const Opener& opener);
    Openers openers_;
    QTabWidget* pgSettings_ = nullptr;
    QLabel* lblInfo_ = nullptr;
};

}  // namespace od
