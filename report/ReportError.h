#pragma once
// A report that cannot be read or prepared; the message is finished text for the user.
#include <QString>
#include <stdexcept>

namespace od::report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace od::report
