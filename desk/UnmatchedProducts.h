#pragma once
// Products of stored orders that reach no kitchen printer by their group: their lines belong to
// no printer group (the product matched to nothing, to a stock item the POS does not know, or
// to one without a group). The board counts them per platform and deskctl matches lists them,
// so the owner matches them before the kitchen depends on the unmatched-items ticket.
#include <string>
#include <vector>

#include "pos/Database.h"
#include "settings/DateTime.h"

namespace od {

struct UnmatchedProduct {
    std::string productId;  // the platform's id, as the line has it
    std::string name;
    int orders = 0;  // how many of the orders had it
};

// Of the orders of one platform stored after `since`, their products without a printer group,
// in the order first met.
std::vector<UnmatchedProduct> UnmatchedOrderProducts(TConnection& connection, int platformType,
                                                     TDateTime since);

}  // namespace od
