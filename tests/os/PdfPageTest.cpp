/*
 * Checks FirstPdfPageSize on PDF text held in memory. The page box's corner differences, at
 * 25.4/72 mm per point, give the paper: 227 by 161 points is 80.08 by 56.8 mm, and [10 20 237 181]
 * gives the same. /Rotate 90 or -90 swaps width and height, and 180 keeps them. A missing, short
 * or zero box gives no size.
 */
#include "os/PdfPage.h"

#include <gtest/gtest.h>

#include <string>

namespace od {
namespace {

// The paper a print job asks for comes from the PDF's own page box; a page turned by /Rotate
// asks for the paper it shows.
TEST(PdfPageTest, ThePaperIsTheFirstPageBoxAsShown) {
    struct Case {
        const char* name;
        std::string pdf;
        bool found;
        double widthMm, heightMm;
    } cases[] = {
        {"RollTicket", "%PDF-1.4\n3 0 obj\n<<\n/Type /Page\n/MediaBox [0 0 227.000000 161.000000]\n>>", true,
         80.08, 56.8},
        {"OnThePagesNode", "<< /Type /Pages /Kids [4 0 R] /MediaBox[0 0 595 842] >>", true, 209.9, 297.0},
        {"NotAtTheOrigin", "/MediaBox [ 10 20 237 181 ]", true, 80.08, 56.8},
        {"TurnedAQuarter", "/Rotate 90 /MediaBox [0 0 595 842]", true, 297.0, 209.9},
        {"TurnedHalfway", "/MediaBox [0 0 227 161] /Rotate 180", true, 80.08, 56.8},
        {"TurnedBackwards", "/MediaBox [0 0 227 161] /Rotate -90", true, 56.8, 80.08},
        {"NoBox", "%PDF-1.5\n1 0 obj << /Type /ObjStm /Filter /FlateDecode >>", false, 0, 0},
        {"ShortBox", "/MediaBox [0 0 227]", false, 0, 0},
        {"EmptyBox", "/MediaBox [0 0 0 0]", false, 0, 0},
        {"NotAFile", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = FirstPdfPageSize(std::string_view(c.pdf));
        ASSERT_EQ(page.has_value(), c.found);
        if (!page) continue;
        // Millimetres are compared to within 0.1.
        EXPECT_NEAR(page->widthMm, c.widthMm, 0.1);
        EXPECT_NEAR(page->heightMm, c.heightMm, 0.1);
    }
}

}  // namespace
}  // namespace od
