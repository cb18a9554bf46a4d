#include "desk/TicketPrinter.h"

namespace od {

void LoggingTicketPrinter::PrintOrder(const std::string& siparisId) {
    log_(std::string(kNotAvailable) + " : sipariş " + siparisId);
}

void LoggingTicketPrinter::PrintKitchenGroups(const std::string& siparisId) {
    log_(std::string(kNotAvailable) + " : mutfak (grup) " + siparisId);
}

void LoggingTicketPrinter::OpenDesigner(TicketTemplate which, const std::string& siparisId) {
    log_(std::string(kNotAvailable) + " : yazdırma dizaynı " +
         (which == TicketTemplate::Order ? "ONLINESIPARIS.FR3" : "ONLINEGRUPSIPARIS.FR3") + " " + siparisId);
}

}  // namespace od
