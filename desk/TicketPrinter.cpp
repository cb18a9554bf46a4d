#include "desk/TicketPrinter.h"

namespace od {

void LoggingTicketPrinter::PrintOrder(const std::string&, const std::string& orderNo) {
    log_(std::string(kNotAvailable) + " : sipariş no " + orderNo);
}

void LoggingTicketPrinter::PrintKitchenGroups(const std::string&, const std::string& orderNo) {
    log_(std::string(kNotAvailable) + " : mutfak (grup), sipariş no " + orderNo);
}

void LoggingTicketPrinter::OpenDesigner(TicketTemplate which, const std::string&, const std::string& orderNo) {
    log_(std::string(kNotAvailable) + " : yazdırma dizaynı " +
         (which == TicketTemplate::Order ? "ONLINESIPARIS.FR3" : "ONLINEGRUPSIPARIS.FR3") + ", sipariş no " +
         orderNo);
}

}  // namespace od
