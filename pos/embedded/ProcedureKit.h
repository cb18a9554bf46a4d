#pragma once
// Shared helpers of the embedded procedures: parameter declarations, reading
// arguments, id lists and the registration hooks of each procedure family.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pos/EmbeddedProcedures.h"
#include "settings/TextCodec.h"

namespace od::embedded {

ProcParameter Param(std::string name, DbType type, DbValue defaultValue = {});

// The value converted to what a column of this type stores; null stays null and so does
// blank text given for a number, a date or a flag (callers pass settings texts as they are).
DbValue Coerce(const DbValue& value, DbType type);

// Null or blank text gives nullopt; text that is no number raises DbError.
std::optional<std::int64_t> OptInt(const ProcArgs& args, std::string_view name);
// Null reads as empty.
std::string Text(const ProcArgs& args, std::string_view name);

// "0,1,2" or "3,7," (trailing comma as the desk builds group lists): blanks and empty
// items are skipped; anything that is not a whole number raises DbError naming the parameter.
std::vector<std::int64_t> ParseIdList(const DbValue& value, std::string_view paramName);
// "?,?,?" for n values (n > 0).
std::string Placeholders(std::size_t n);
std::vector<DbValue> ToValues(const std::vector<std::int64_t>& ids);

ProcResult Rows(ResultSet rows);
ProcResult Returns(std::int64_t value);

// Local time now, from the embedded clock.
TDateTime Now();
std::int64_t LastInsertId(IDbBackend& db);

void AddOrderProcedures(std::vector<EmbeddedProcedure>& out);
void AddReportProcedures(std::vector<EmbeddedProcedure>& out);
void AddStockProcedures(std::vector<EmbeddedProcedure>& out);
void AddCatalogueProcedures(std::vector<EmbeddedProcedure>& out);
void AddDayReportProcedures(std::vector<EmbeddedProcedure>& out);

}  // namespace od::embedded

namespace od::embedded {

// The order row as the desk lists and prints it (alias M for the order table), with the
// branch name, platform name, state text and the joined address and note texts.
extern const char* const kOrderSelect;
// FROM clause of order lines (alias D) joined to the POS stock item they were matched to
// (S, via the product match E or a barcode equal to the product id) and its printer group (G).
extern const char* const kLineFrom;
// Line columns with the matched stock item and printer group (GRUPID).
extern const char* const kLineColumns;

}  // namespace od::embedded
