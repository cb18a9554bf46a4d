/*
 * Writes the desk's activity log and reads it back. Log escapes the data so it stays on one line,
 * cuts it to kMaxLogChars characters and adds a time stamp. It then appends the line in code page
 * 1254 with CRLF to the day's file under LOGS, and passes the UTF-8 line to the listeners.
 * ReadToday decodes that file back into lines. The mutex keeps writes whole and in order, and the
 * listener list is replaced whole, so a Log call takes it under the lock and calls it outside.
 */
#include "desk/DeskLog.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "settings/TextCodec.h"
#include "settings/untGeneral.h"

namespace od {
namespace {

// The code page cannot hold every character (emoji in a customer note); Windows writes '?'
// for those, and so do we rather than lose the line.
std::string ToCodePage(std::string_view utf8) {
    std::string out;
    // Steps one UTF-8 sequence at a time. A zero length still advances one byte, so the loop
    // always ends, and an invalid sequence becomes a single '?'.
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Utf8Step step = NextUtf8(utf8, pos);
        const std::size_t len = step.length ? step.length : 1;
        auto bytes = step.valid ? EncodeText(utf8.substr(pos, len), TextEncoding::Windows1254) : std::nullopt;
        out += bytes ? *bytes : std::string("?");
        pos += len;
    }
    return out;
}

}  // namespace

std::string DeskLog::Escaped(std::string_view data) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        // C1 controls (U+0080..U+009F, CSI among them) steer terminals as the ASCII ones do.
        const bool c1 = c == 0xC2 && i + 1 < data.size() && static_cast<unsigned char>(data[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(data[i + 1]) <= 0x9F;
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c1) {
            // Consumes the pair's second byte here, so the loop's ++i then moves past both.
            const auto next = static_cast<unsigned char>(data[++i]);
            out += "\\u00";
            out += kHex[next >> 4];
            out += kHex[next & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string DeskLog::Shortened(std::string_view data) {
    std::size_t pos = 0;
    std::size_t kept = 0;
    // Counts characters, not bytes, and an invalid byte counts as one character. With 2005 ASCII
    // characters the loop stops at byte 2000, and 5 are reported as dropped.
    while (pos < data.size() && kept < kMaxLogChars) {
        const Utf8Step step = NextUtf8(data, pos);
        pos += step.valid ? step.length : 1;
        ++kept;
    }
    // Text of exactly kMaxLogChars characters reaches its end inside the loop and is returned
    // whole.
    if (pos >= data.size()) return std::string(data);
    const std::size_t dropped = Utf8Length(data.substr(pos));
    return std::string(data.substr(0, pos)) + " … (" + std::to_string(dropped) + " karakter kısaltıldı)";
}

DeskLog::DeskLog(std::filesystem::path programFolder, const IClock& clock, std::string prefix)
    : programFolder_(std::move(programFolder)),
      clock_(clock),
      prefix_(std::move(prefix)),
      listeners_(std::make_shared<const std::vector<Listener>>()) {}

void DeskLog::AddListener(Listener listener) {
    std::lock_guard lock(mutex_);
    // Copies the list, appends and swaps it under the lock. A Log call that already holds the old
    // list keeps it, so a listener added meanwhile hears only from the next line on.
    auto more = std::make_shared<std::vector<Listener>>(*listeners_);
    more->push_back(std::move(listener));
    listeners_ = std::move(more);
}

std::string DeskLog::FileNameFor(std::string_view prefix, TDateTime localDate) {
    const DateTimeParts p = DecodeDateTime(localDate);
    return std::string(prefix) + ZeroPad(std::to_string(p.day), 2) + ZeroPad(std::to_string(p.month), 2) +
           ZeroPad(std::to_string(p.year), 2) + "_LOG.TXT";
}

std::string DeskLog::TimeStamp(TDateTime local) {
    const DateTimeParts p = DecodeDateTime(local);
    const std::string full = FormatTurkish(local);
    if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0) return full.substr(0, 10);
    return full;
}

std::filesystem::path DeskLog::TodayFile() const {
    return programFolder_ / "LOGS" / FileNameFor(prefix_, LocalNow(clock_));
}

void DeskLog::Log(std::string_view data) {
    const TDateTime now = LocalNow(clock_);
    // A platform's reply must not forge log lines or steer the terminal deskctl prints to.
    const std::string line = TimeStamp(now) + " -> " + Shortened(Escaped(data));
    // The name and the stamp come from the same `now`, so a line written across midnight goes to
    // the file its stamp dates.
    const std::filesystem::path file = programFolder_ / "LOGS" / FileNameFor(prefix_, now);

    std::shared_ptr<const std::vector<Listener>> listeners;
    {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        // C streams keep errno: a full disk is told as a full disk, not as an input/output error.
#ifdef _WIN32
        std::FILE* f = ::_wfopen(file.c_str(), L"ab");
#else
        std::FILE* f = std::fopen(file.c_str(), "ab");
#endif
        if (!f) throw std::system_error(errno, std::generic_category(), "log file " + file.string());
        const std::string bytes = ToCodePage(line) + "\r\n";
        // Cleared so that a stale errno is not taken for this write's error. A short write that
        // leaves errno at zero is reported as EIO.
        errno = 0;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        int error = written ? 0 : errno;
        // The file is closed even after a failed write. The close's own error counts only when the
        // write reported none.
        if (std::fclose(f) != 0 && error == 0) error = errno;
        if (!written || error != 0)
            throw std::system_error(error != 0 ? error : EIO, std::generic_category(),
                                    "log file " + file.string());
        // Read only once the line is in the file, so a failed write reaches no listener.
        listeners = listeners_;
    }
    for (const auto& listener : *listeners) listener(line);
}

std::vector<std::string> DeskLog::ReadToday() const {
    std::vector<std::string> lines;
    std::ifstream in(TodayFile(), std::ios::binary);
    if (!in) return lines;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = DecodeText(buffer.str(), TextEncoding::Windows1254);
    std::size_t start = 0;
    // Splits at LF and drops one trailing CR. A final line end adds no empty last line, while
    // empty lines inside the file are kept.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool DeskLog::IsFailureLine(std::string_view line) {
    static constexpr std::string_view kMarks[] = {"Hata",          "HATA",          "hata",
                                                  "Exception",     "okunamadı",     "bulunamadı",
                                                  "Bulunamadı",    "başlatılamadı", "Kabul Edilemedi",
                                                  "yazdırılamadı", "çalınamıyor"};
    // This is a case-sensitive substring test, so a mark inside a longer word counts too.
    for (std::string_view mark : kMarks)
        if (line.find(mark) != std::string_view::npos) return true;
    return false;
}

}  // namespace od
