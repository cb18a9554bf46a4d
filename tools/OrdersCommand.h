#pragma once
// deskctl orders: the order history from a terminal, for the restaurant's IT person answering
// "what happened to my order" when the desk's window is not at hand.
#include <ostream>
#include <string>
#include <vector>

namespace od {

// args: "orders", DIR, then --phone P, --no N, --name TEXT, --from YYYY-MM-DD, --to YYYY-MM-DD,
// --platform getir|trendyol|yemeksepeti, --state WORD|CODE, --limit N. Prints the matching
// orders newest first as a table (date, platform, order no, customer, phone, state, total,
// courier), or one line saying none matched. Exit 0; 2 for no criteria, a bad date or
// another usage error.
int RunOrdersCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace od
