#pragma once
// One print job (a template fed by stored procedures) and the kitchen printers with the
// printer groups each serves. Both live only for the length of one print action.
#include <memory>
#include <string>
#include <vector>

#include "pos/Database.h"

namespace od {

// A report dataset of a job: the name the template knows it by, bound to its procedure.
struct TReportDataSource {
    std::string name;
    TStoredProc* procedure = nullptr;
};

class TPrintItem {
public:
    // Splits procedures at the commas (empty parts dropped) and makes one stored procedure
    // on conn and one report dataset ("Data_" + position) per name, parameters fetched.
    TPrintItem(TConnection& conn, std::string ADosyaAdi, std::string AProcedures, bool AIsPreview,
               bool AIsPrinter, bool AIsDesign);

    const std::string& DosyaAdi() const { return fDosyaAdi; }
    const std::string& Procedures() const { return fProcedures; }
    bool IsPreview() const { return fIsPreview; }
    bool IsPrinter() const { return fIsPrinter; }
    bool IsDesign() const { return fIsDesign; }
    // 1-based position in the system's printer list; 0 or less keeps the template's printer.
    int PrinterIndex() const { return fPrinterIndex; }
    void SetPrinterIndex(int index) { fPrinterIndex = index; }
    const std::vector<std::string>& ProcedureList() const { return fProcedureList; }
    const std::vector<TReportDataSource>& FrxDataSets() const { return fFrxDataSets; }

private:
    std::string fDosyaAdi, fProcedures;
    bool fIsPreview, fIsPrinter, fIsDesign;
    int fPrinterIndex = -1;
    std::vector<std::string> fProcedureList;
    std::vector<std::unique_ptr<TStoredProc>> fAdoProcedures;
    std::vector<TReportDataSource> fFrxDataSets;
};

class TPrinterGrup {
public:
    // Both texts as given; the caller appends the comma after the group id.
    TPrinterGrup(std::string APrinterAdi, std::string AGrupID)
        : fGrupIDs(std::move(AGrupID)), fPrinterAdi(std::move(APrinterAdi)) {}
    const std::string& GrupIDs() const { return fGrupIDs; }  // "3,7,"
    const std::string& PrinterAdi() const { return fPrinterAdi; }
    void AddGrupID(const std::string& grupId) { fGrupIDs += grupId + ","; }

private:
    std::string fGrupIDs, fPrinterAdi;
};

// Entries in the order their printers were first added; one per printer name as written
// (letter case counts here, unlike the installed-printer check).
class TPrinterGrupList {
public:
    void AddPrinterGrup(const std::string& PrinterAdi, const std::string& GrupID);
    const std::vector<std::unique_ptr<TPrinterGrup>>& Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }

private:
    std::vector<std::unique_ptr<TPrinterGrup>> items_;
};

}  // namespace od
