/*
 * Builds a print job from a template file name and a comma-separated list of stored procedures,
 * owning one procedure per name and exposing each as a named report dataset. Also keeps, per
 * printer name, a comma-terminated list of the group ids it serves.
 */
#include "desk/PrintItem.h"

namespace od {

TPrintItem::TPrintItem(TConnection& conn, std::string ADosyaAdi, std::string AProcedures, bool AIsPreview,
                       bool AIsPrinter, bool AIsDesign)
    : fDosyaAdi(std::move(ADosyaAdi)),
      fProcedures(std::move(AProcedures)),
      fIsPreview(AIsPreview),
      fIsPrinter(AIsPrinter),
      fIsDesign(AIsDesign) {
    std::size_t start = 0;
    // "A,,B," yields "A" and "B". An empty list yields no names, and the loop ends at the first
    // search that finds no comma.
    while (start <= fProcedures.size()) {
        const std::size_t comma = fProcedures.find(',', start);
        const std::size_t end = comma == std::string::npos ? fProcedures.size() : comma;
        if (end > start) fProcedureList.push_back(fProcedures.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (std::size_t i = 0; i < fProcedureList.size(); ++i) {
        auto sp = std::make_unique<TStoredProc>(conn, fProcedureList[i]);
        sp->Refresh();
        // Names are numbered by their kept position, so "A,,B" gives Data_0 and Data_1. The raw
        // pointer stays valid because fAdoProcedures takes ownership of the same object.
        fFrxDataSets.push_back({"Data_" + std::to_string(i), sp.get()});
        fAdoProcedures.push_back(std::move(sp));
    }
}

void TPrinterGrupList::AddPrinterGrup(const std::string& PrinterAdi, const std::string& GrupID) {
    for (const auto& entry : items_) {
        if (entry->PrinterAdi() != PrinterAdi) continue;
        // Adding a leading comma makes every id sit between two commas. Looking for ",7," in
        // ",3,7," finds it, while ",7," is not found in ",17,". A duplicate is ignored, and the
        // first entry with the name ends the search.
        if (("," + entry->GrupIDs()).find("," + GrupID + ",") == std::string::npos) entry->AddGrupID(GrupID);
        return;
    }
    // This caller supplies the trailing comma the constructor expects.
    items_.push_back(std::make_unique<TPrinterGrup>(PrinterAdi, GrupID + ","));
}

}  // namespace od
