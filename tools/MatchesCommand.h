#pragma once
// deskctl matches: which products and options of a platform's catalogue the POS cannot
// take over yet, for an IT person checking a restaurant from a terminal.
#include <ostream>
#include <string>
#include <vector>

namespace od {

// args: "matches", DIR, "getir" or "trendyol". Fetches the catalogue as the matching window
// does (with the saved key and test flag) and prints one tab-separated line per product
// ("ürün", id, name, price) and per option ("özellik", id, product name, option name, price)
// without a saved match; a closest POS name follows when there is one. Then one line per product
// of the platform's orders stored in the last seven days whose lines belong to no printer group
// ("sipariş", id, name, "N sipariş"). Exit 0; 3 when there are such products; 1 when the
// platform fails (its text on err); 2 for usage errors.
int RunMatchesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace od
