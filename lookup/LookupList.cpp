/*
 * Runs a browse list against one stored procedure. Create reads the procedure's parameters to
 * decide which visible columns get search boxes, then opens it once, passing a row limit when the
 * procedure takes @RECORDCOUNT, and then applies a preset search. Search reopens the procedure
 * with the typed texts. Chosen rows live in a second ResultSet that CopyRows fills from the
 * current rows, skipping duplicates by the index field when one is named. Each opening builds a
 * fresh TStoredProc, so parameters never carry over from one call to the next.
 */
#include "lookup/LookupList.h"
#include "settings/TextCodec.h"

#include <algorithm>
#include <cctype>

namespace od {
namespace {

// Names are compared with EqualsIgnoreCase, so a parameter matches its column name regardless of
// letter case.
bool HasParameter(const std::vector<ProcParameter>& params, const std::string& name) {
    return std::any_of(params.begin(), params.end(),
                       [&](const ProcParameter& p) { return EqualsIgnoreCase(p.name, name); });
}

// Strips spaces, tabs and line breaks at both ends, e.g. "  ab \n" gives "ab"; an all-blank string
// gives an empty one.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// Each column is {field, caption, width, visible, money}; ID, STOKKODU and GRUPADI are hidden, so
// they can never become search fields, and FIYAT is a money column.
LookupConfig StockListConfig() {
    return {"Stok Listesi",
            "SP_STOK_MAIN_BROWSE;1",
            {{"ID", "ID", 60, false},
             {"STOKADI", "Stok Adı", 380},
             {"STOKKODU", "Stok Kodu", 120, false},
             {"GRUPADI", "Grup Adı", 150, false},
             {"FIYAT", "Fiyat", 93, true, true},
             {"BARKOD", "Barkod", 134}}};
}

// The feature ID is hidden; the feature price is a money column.
LookupConfig FeatureListConfig() {
    return {"Özellik Listesi",
            "SP_STOK_OZELLIK_YEMEK_SEPETI_BROWSE",
            {{"OZELLIKID", "ID", 60, false},
             {"STOKKODU", "Stok Kodu", 120},
             {"STOKADI", "Stok Adı", 380},
             {"ACIKLAMA", "Özellik", 300},
             {"FIYAT", "Özellik Fiyatı", 100, true, true}}};
}

// ID and TELEFON are hidden, so only AKTIF and KURYEADI can become search fields.
LookupConfig CourierListConfig() {
    return {"Kurye Tanımları",
            "SP_ADISYON_KURYE_LIST",
            {{"ID", "ID", 60, false},
             {"AKTIF", "Aktif", 80},
             {"KURYEADI", "Kurye Adı", 295},
             {"TELEFON", "Telefon", 150, false}}};
}

LookupList::LookupList(TConnection& connection, IDialogs& dialogs, LookupConfig config, bool multiSelect,
                       std::string indexFieldName, std::string setFieldName, std::string setFieldValue)
    : connection_(connection),
      dialogs_(dialogs),
      config_(std::move(config)),
      multiSelect_(multiSelect),
      indexFieldName_(std::move(indexFieldName)),
      setFieldName_(std::move(setFieldName)),
      setFieldValue_(std::move(setFieldValue)) {}

// parameters_ is kept from this Refresh, and searchFields_ is cleared first, so calling Create
// again does not duplicate fields.
void LookupList::Create() {
    TStoredProc proc(connection_, config_.procedure);
    proc.Refresh();
    parameters_ = proc.Parameters();
    searchFields_.clear();
    // A column becomes a search field only when it is visible and the procedure takes "@" plus its
    // field name, e.g. STOKADI with @STOKADI.
    for (const auto& c : config_.columns)
        if (c.visible && HasParameter(parameters_, "@" + c.field)) searchFields_.push_back(c.field);

    // If this throws, the caption is not changed and the preset search is not made.
    Open(true);
    // Replaces the caption that Open just set; statusValue_ still holds the row count of the first
    // opening.
    if (!searchFields_.empty()) statusCaption_ = "Lütfen Arama Yapınız";

    // The preset applies only when its field is one of the search fields; otherwise the rows of
    // the first opening stay.
    const bool presetHasField =
        !setFieldName_.empty() && std::any_of(searchFields_.begin(), searchFields_.end(),
                                              [&](const auto& f) { return EqualsIgnoreCase(f, setFieldName_); });
    if (presetHasField) Search({{setFieldName_, setFieldValue_}});
}

std::string LookupList::InitialText(const std::string& field) const {
    return EqualsIgnoreCase(field, setFieldName_) ? setFieldValue_ : std::string();
}

// Only the first opening passes @RECORDCOUNT = 50, and only when the procedure has that parameter;
// without it, all rows come back.
void LookupList::Open(bool first) {
    TStoredProc proc(connection_, config_.procedure);
    proc.Refresh();
    if (first && HasParameter(proc.Parameters(), "@RECORDCOUNT"))
        proc.SetParam("@RECORDCOUNT", DbValue::Int(kFirstOpeningRows));
    // If Open throws, rows_ and opened_ keep their earlier values and the exception leaves the
    // method.
    rows_ = proc.Open();
    opened_ = true;
    statusCaption_ = "Gösterilen Kayıt Sayısı";
    statusValue_ = std::to_string(rows_.RowCount());
}

bool LookupList::Search(const std::map<std::string, std::string>& texts) {
    // The list is emptied before the query, so a failure below leaves it empty with Opened false.
    opened_ = false;
    rows_ = ResultSet();
    try {
        // Every parameter starts again from the procedure's default, the row limit included.
        TStoredProc proc(connection_, config_.procedure);
        proc.Refresh();
        for (const auto& [field, text] : texts) {
            // Blank texts and fields the procedure does not take are skipped, which leaves those
            // parameters at their defaults.
            if (Trimmed(text).empty() || !HasParameter(proc.Parameters(), "@" + field)) continue;
            std::string value = text;
            // Every '*' becomes '%', e.g. "piz*" is sent as "piz%"; the text itself is sent
            // untrimmed.
            std::replace(value.begin(), value.end(), '*', '%');
            proc.SetParam("@" + field, DbValue::Text(value));
        }
        rows_ = proc.Open();
    } catch (const std::exception& e) {
        // The error is shown and swallowed; the caller sees only false and an empty list.
        dialogs_.Error(std::string("Parametre Hatalı\n") + e.what());
        return false;
    }
    opened_ = true;
    statusCaption_ = "Gösterilen Kayıt Sayısı";
    statusValue_ = std::to_string(rows_.RowCount());
    return true;
}

// The chosen set takes its column layout from the current rows the first time only.
std::size_t LookupList::CopyRows(const std::vector<std::size_t>& rows, const CopyHooks& hooks) {
    if (chosen_.columns.empty()) chosen_.columns = rows_.columns;
    // -1 when no index field is named; AlreadyChosen treats any negative index as "never a
    // duplicate".
    const int index = indexFieldName_.empty() ? -1 : rows_.ColumnIndex(indexFieldName_);
    std::size_t appended = 0;
    int position = 0;
    for (std::size_t r : rows) {
        // Escape is looked at once per row, so holding it keeps asking until answered.
        if (hooks.escapeHeld && hooks.escapeHeld() && dialogs_.AskYesNo(kStopQuestion)) break;
        // position counts every row visited from 1, including ones skipped below.
        if (hooks.progress) hooks.progress(++position);
        // Indexes past the current rows are ignored, and rows whose index value is already chosen
        // are not appended.
        if (r < rows_.RowCount() && !AlreadyChosen(r, index)) {
            chosen_.rows.push_back(rows_.rows[r]);
            ++appended;
        }
        if (hooks.afterRow) hooks.afterRow();
    }
    return appended;
}

// Compares the row's index value as a string, ignoring case, against every chosen row at the same
// column position; chosen_ took its columns from rows_ in CopyRows.
bool LookupList::AlreadyChosen(std::size_t row, int indexColumn) const {
    if (indexColumn < 0) return false;
    const auto column = static_cast<std::size_t>(indexColumn);
    const std::string key = rows_.rows[row][column].AsString();
    return std::any_of(chosen_.rows.begin(), chosen_.rows.end(),
                       [&](const auto& c) { return EqualsIgnoreCase(c[column].AsString(), key); });
}

// An index out of range is ignored.
void LookupList::RemoveChosen(std::size_t row) {
    if (row < chosen_.rows.size())
        chosen_.rows.erase(chosen_.rows.begin() + static_cast<std::ptrdiff_t>(row));
}

// Reads only the first chosen row, which in single select is the one pick; empty also when the
// chosen rows lack the field.
std::string LookupList::ChosenValue(const std::string& field) const {
    if (chosen_.rows.empty() || chosen_.ColumnIndex(field) < 0) return {};
    return chosen_.Value(0, field).AsString();
}

}  // namespace od
