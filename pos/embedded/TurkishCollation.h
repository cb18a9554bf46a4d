#pragma once
// Turkish alphabetical order and case-insensitive matching for the lookup lists, as the
// POS's server collation gives them: "İskender" sorts before "Kaşarlı", "çay" finds "Çay".
#include <string>
#include <string_view>
#include <vector>

namespace od::embedded {

// One weight per character; comparing keys compares texts in Turkish order, ignoring case.
std::vector<int> TurkishSortKey(std::string_view utf8);
bool TurkishLess(std::string_view a, std::string_view b);
// SQL LIKE with '%' and '_' over whole characters, Turkish case-insensitive.
bool TurkishLike(std::string_view text, std::string_view pattern);

}  // namespace od::embedded
