#pragma once
// The prepared ticket as it will print, page by page, with zoom, and a print button when the
// host gives a way to print.
#include <QDialog>
#include <functional>

#include "report/PreparedReport.h"

class QLabel;
class QPushButton;

namespace od::report {

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    using PrintFn = std::function<bool(const PreparedReport&, QWidget* parent)>;
    PreviewDialog(PreparedReport report, PrintFn print, QWidget* parent = nullptr);

    int PageIndex() const { return page_; }

private:
    void ShowPage();

    PreparedReport report_;
    PrintFn print_;
    int page_ = 0;
    double zoom_ = 1.5;
    QLabel* image_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QPushButton *prev_ = nullptr, *next_ = nullptr;
};

}  // namespace od::report
