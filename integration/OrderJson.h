#pragma once
// Orders written as JSON: the readable form support looks at (deskctl map) and the
// exact form the order journal keeps, which reads back into the same order.
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "integration/OrderModel.h"

namespace od {

using Json = nlohmann::ordered_json;

// Property names and order of the order model; money as text, dates as ISO text.
Json OrderToJson(const TOrder& order);

// Every field of the order with nothing rounded: money as ten-thousandths, dates as day counts.
Json OrderToExactJson(const TOrder& order);
// The order written by OrderToExactJson; std::runtime_error when a member is missing or of
// the wrong type.
std::unique_ptr<TOrder> OrderFromExactJson(const Json& json);

}  // namespace od
