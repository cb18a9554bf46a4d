/*
 * Reads the page size from a PDF's raw bytes by taking the first "/MediaBox" text, parsing the
 * four numbers after it, and converting points to millimetres. It swaps width and height when a
 * "/Rotate" value turns the page a quarter turn. The path overload reads the whole file and hands
 * its bytes to the view overload.
 */
#include "os/PdfPage.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace od {
namespace {

// 72 points per inch and 25.4 mm per inch, so a 226.8-point width gives 80 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// The numbers after key, up to count of them: "/MediaBox [0 0 226.8 85.1]" or "/Rotate 90".
int Numbers(std::string_view pdf, std::string_view key, double* out, int count) {
    const std::size_t at = pdf.find(key);
    if (at == std::string_view::npos) return 0;
    // Up to the end of the value; a few hundred bytes is plenty for four numbers.
    const std::string value(pdf.substr(at + key.size(), 200));
    const char* p = value.c_str();
    int found = 0;
    while (found < count && *p) {
        if (*p == ' ' || *p == '[' || *p == '\r' || *p == '\n' || *p == '\t') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // strtod read nothing (at "]" or a name), so the numbers found so far are returned.
        if (end == p) break;
        out[found++] = v;
        p = end;
    }
    return found;
}

}  // namespace

std::optional<PdfPageSize> FirstPdfPageSize(std::string_view pdf) {
    double box[4] = {};
    if (Numbers(pdf, "/MediaBox", box, 4) != 4) return std::nullopt;
    // Absolute differences keep the size positive even when a box lists its corners in reverse
    // order.
    const double w = std::abs(box[2] - box[0]) * kMmPerPoint, h = std::abs(box[3] - box[1]) * kMmPerPoint;
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    double rotate = 0;
    // This takes the first /Rotate anywhere in the bytes; when there is none, rotate stays 0 and
    // the page is not turned.
    Numbers(pdf, "/Rotate", &rotate, 1);
    // 90, -90 and 270 all give 90 here and turn the page; 0 and 180 give 0 and do not.
    const bool turned = std::lround(std::abs(rotate)) % 180 == 90;
    return turned ? PdfPageSize{h, w} : PdfPageSize{w, h};
}

std::optional<PdfPageSize> FirstPdfPageSize(const std::filesystem::path& pdf) {
    std::ifstream in(pdf, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return FirstPdfPageSize(std::string_view(bytes));
}

}  // namespace od
