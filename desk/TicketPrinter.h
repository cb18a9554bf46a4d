#pragma once
// The order detail window's print buttons: the whole order, the kitchen group
// tickets, and the report designer for either template. Until report printing
// exists the default implementation only notes in the log that it is missing.
#include <functional>
#include <string>

namespace od {

enum class TicketTemplate { Order, KitchenGroups };

class ITicketPrinter {
public:
    virtual ~ITicketPrinter() = default;
    // siparisId: the order's row; orderNo: the number staff and the platform know it by (logs).
    virtual void PrintOrder(const std::string& siparisId, const std::string& orderNo) = 0;
    virtual void PrintKitchenGroups(const std::string& siparisId, const std::string& orderNo) = 0;
    virtual void OpenDesigner(TicketTemplate which, const std::string& siparisId, const std::string& orderNo) = 0;
};

// Writes one log line per request instead of printing.
class LoggingTicketPrinter final : public ITicketPrinter {
public:
    static constexpr const char* kNotAvailable = "Yazdırma henüz kullanılamıyor";

    explicit LoggingTicketPrinter(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
    void PrintOrder(const std::string& siparisId, const std::string& orderNo) override;
    void PrintKitchenGroups(const std::string& siparisId, const std::string& orderNo) override;
    void OpenDesigner(TicketTemplate which, const std::string& siparisId, const std::string& orderNo) override;

private:
    std::function<void(const std::string&)> log_;
};

}  // namespace od
