#pragma once
// The product matching window of one platform: its catalogue beside the POS's stock items
// and features, the matches saved through the catalogue procedures, and that platform's
// settings page. Getir Yemek and Trendyol Yemek are the same window over their own profile.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "desk/DeskLog.h"
#include "matching/CatalogueMatching.h"
#include "matching/MatchingServices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QWidget;

namespace od {

class BackgroundTask;
class MatchFilterModel;
class MatchTableModel;

class TfrmUrunEslestirme : public QDialog {
    Q_OBJECT
public:
    // Asked on closing with matches not saved yet (Evet saves, then closes).
    static constexpr const char* kUnsavedQuestion = "Kaydedilmemiş eşleştirmeler var. Kaydedilsin mi?";
    static constexpr const char* kUnsavedKept = "Kaydedilmemiş eşleştirmeler korundu.";

    TfrmUrunEslestirme(const MatchingProfile& profile, MatchingServices services, QWidget* parent = nullptr);
    ~TfrmUrunEslestirme() override;

    const MatchingProfile& Profile() const { return profile_; }
    const MatchGrids& Grids() const { return grids_; }
    // A load, an import or a save is running on its worker.
    bool Busy() const;

    void LoadSettings();
    void LoadCatalogue();
    void btnImportClick();
    void btnUrunClick();
    void btnAyarKayitClick();
    void btnOnerilerClick();  // every suggestion taken
    void AddLog(const std::string& text);

    // Rows are those of the grids (not of what the filter shows).
    void grdMainEllipsClick(int row);
    void grdOzellikEllipsClick(int row);
    void grdMainCellValidate(int row, const std::string& barcode);
    // Today's log file of this window.
    std::filesystem::path LogFile() const { return log_.TodayFile(); }

    // Closing waits until running work has ended, and asks about matches not saved yet.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildProductPage();
    QWidget* BuildOptionPage();
    QWidget* BuildSettingsPage();
    QTableView* BuildGrid(MatchTableModel* model, MatchFilterModel* filter, const char* name);
    // Grid row under the view's current index; -1 when there is none.
    int CurrentRow(QTableView* view, MatchFilterModel* filter) const;
    void Changed();
    // Writes every row on the worker; `saved` runs once it went through.
    void SaveMatchesThen(std::function<void()> saved);
    void ShowCounts();
    void SetBusy(bool busy, const QString& what);
    void Progress(std::size_t done, std::size_t total);
    // Takes a finished load into the grids; a platform error only goes to the log.
    void TakeLoad(CatalogueLoad load);
    std::string TypedKey() const;
    QLineEdit* Field(const std::string& objectName) const;

    const MatchingProfile& profile_;
    MatchingServices services_;
    MatchGrids grids_;
    DeskLog log_;

    QTabWidget* pgMain_ = nullptr;
    QTableView* grdMain_ = nullptr;
    QTableView* grdOzellik_ = nullptr;
    MatchTableModel* productModel_ = nullptr;
    MatchTableModel* optionModel_ = nullptr;
    MatchFilterModel* productFilter_ = nullptr;
    MatchFilterModel* optionFilter_ = nullptr;
    QPlainTextEdit* mmoLog_ = nullptr;
    QLabel* lblEslesmeyen_ = nullptr;
    QLabel* lblDurum_ = nullptr;
    QProgressBar* pBar_ = nullptr;
    std::vector<QWidget*> settingEdits_;  // one per profile field: QLineEdit or QCheckBox
    QCheckBox* chkPrint_ = nullptr;
    QComboBox* cbxAdisyonPrinter_ = nullptr;
    // The preparation time, on the page of a platform whose acceptance carries one; else null.
    QSpinBox* spnHazirlikSuresi_ = nullptr;
    std::vector<QPushButton*> actions_;  // disabled while work runs
    // Last: destroyed first, so running work ends before anything it reports to goes.
    std::unique_ptr<BackgroundTask> task_;
};

}  // namespace od
