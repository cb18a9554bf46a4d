#pragma once
// Failures as staff read them on buttons, tooltips, the log memo and the order window: the
// desk's own caption of a failure stays, the technical rest (the HTTP engine's English,
// addresses, reply bodies, error codes) becomes a short Turkish sentence. The daily log file
// keeps the whole text.
#include <string>
#include <string_view>

namespace od {

// `text` may be a log line ("dd.MM.yyyy HH:mm:ss -> ..."); its time stamp is kept. A text with
// nothing technical in it comes back as it is.
std::string StaffWords(std::string_view text);

}  // namespace od
