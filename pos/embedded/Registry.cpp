#include "pos/embedded/ProcedureKit.h"
#include "settings/TextCodec.h"

namespace od {

const std::vector<EmbeddedProcedure>& EmbeddedProcedures() {
    static const std::vector<EmbeddedProcedure> all = [] {
        std::vector<EmbeddedProcedure> v;
        embedded::AddOrderProcedures(v);
        embedded::AddReportProcedures(v);
        embedded::AddStockProcedures(v);
        embedded::AddCatalogueProcedures(v);
        embedded::AddDayReportProcedures(v);
        return v;
    }();
    return all;
}

const EmbeddedProcedure* FindEmbeddedProcedure(std::string_view name) {
    // Callers write "[PR_X]", "dbo.PR_X" or "SP_X;1" as ADO allows; the POS knows one group per name.
    if (auto semi = name.find(';'); semi != std::string_view::npos) name = name.substr(0, semi);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    if (name.size() > 4 && EqualsIgnoreCase(name.substr(0, 4), "dbo.")) name.remove_prefix(4);
    for (const auto& p : EmbeddedProcedures())
        if (EqualsIgnoreCase(p.name, name)) return &p;
    return nullptr;
}

}  // namespace od
