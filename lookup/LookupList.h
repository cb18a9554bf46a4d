#pragma once
// A browse list over one stored procedure of the POS database: search fields
// for the visible columns the procedure has a parameter for, '*' as wildcard,
// a first opening limited to 50 rows, and the chosen rows kept apart.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pos/Database.h"
#include "ui/Dialogs.h"

namespace od {

struct LookupColumn {
    std::string field;
    std::string caption;
    int width = 100;
    bool visible = true;
    bool money = false;  // shown as "0,.#0"
};

// Which procedure, which columns, which caption: one per kind of list.
struct LookupConfig {
    std::string caption;
    std::string procedure;
    std::vector<LookupColumn> columns;
};

LookupConfig StockListConfig();    // "Stok Listesi"
LookupConfig FeatureListConfig();  // "Özellik Listesi"
LookupConfig CourierListConfig();  // "Kurye Tanımları"

class LookupList {
public:
    static constexpr int kFirstOpeningRows = 50;
    static constexpr const char* kEmptyText = "Gösterilecek Veri Bulunamadı";

    LookupList(TConnection& connection, IDialogs& dialogs, LookupConfig config, bool multiSelect = false,
               std::string indexFieldName = {}, std::string setFieldName = {},
               std::string setFieldValue = {});

    const LookupConfig& Config() const { return config_; }
    bool MultiSelect() const { return multiSelect_; }

    // What the window does on creation: the search fields from the procedure's parameters, the
    // first opening, then the preset search when its field has a search box. An error of the
    // first opening is raised; the list stays empty.
    void Create();
    // Visible columns that have an "@" + field parameter, in column order.
    const std::vector<std::string>& SearchFields() const { return searchFields_; }
    // Starting text of a search field (the preset value for its column).
    std::string InitialText(const std::string& field) const;

    // Enter in a search field: every non-blank text goes to its parameter with '*' as '%'.
    // A failing procedure shows "Parametre Hatalı" and its text and leaves the list empty.
    bool Search(const std::map<std::string, std::string>& texts);
    const ResultSet& Rows() const { return rows_; }
    bool Opened() const { return opened_; }

    // Status bar: caption and value.
    std::string StatusCaption() const { return statusCaption_; }
    std::string StatusValue() const { return statusValue_; }

    static constexpr const char* kStopQuestion = "Aktarım durdurulsun mu ?";

    // What the window lends to a copy run: whether Escape is held right now, where the
    // progress stands, and a chance to handle pending events after each row.
    struct CopyHooks {
        std::function<bool()> escapeHeld;
        std::function<void(int position)> progress;
        std::function<void()> afterRow;
    };
    // Copies list rows to the chosen rows, skipping a row whose index field is already there.
    // Before each row a held Escape asks whether to stop; Yes ends the run silently and keeps
    // what was copied. Returns the number of rows appended.
    std::size_t CopyRows(const std::vector<std::size_t>& rows, const CopyHooks& hooks);
    void Choose(const std::vector<std::size_t>& rows) { CopyRows(rows, {}); }
    const ResultSet& Chosen() const { return chosen_; }
    void ClearChosen() { chosen_.rows.clear(); }
    void RemoveChosen(std::size_t row);
    // The chosen value of a field in the first chosen row; empty when nothing was chosen.
    std::string ChosenValue(const std::string& field) const;

private:
    void Open(bool first);
    bool AlreadyChosen(std::size_t row, int indexColumn) const;

    TConnection& connection_;
    IDialogs& dialogs_;
    LookupConfig config_;
    bool multiSelect_;
    std::string indexFieldName_, setFieldName_, setFieldValue_;
    std::vector<std::string> searchFields_;
    std::vector<ProcParameter> parameters_;
    ResultSet rows_;
    ResultSet chosen_;
    bool opened_ = false;
    std::string statusCaption_, statusValue_;
};

}  // namespace od
