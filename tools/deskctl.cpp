// deskctl: the desk's command-line tool for a restaurant's IT person and for tests.
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/DeskCommands.h"
#include "tools/ReportCommand.h"
#ifdef ORDERDESK_HAVE_RENDER
#include "desk/DayReportPdf.h"
#include "tools/PrintCommand.h"
#include "tools/RenderCommand.h"
#endif

namespace {

// The render entry is in the text only when the build has render support.
const char* kUsage =
    "usage:\n"
    "  deskctl db-init DIR                      create a demo program folder (embedded POS database, "
    "Servinek.ini)\n"
    "  deskctl templates DIR                    add the default ticket templates DIR's Print folder lacks\n"
    "  deskctl get DIR SECTION KEY              print a setting of the program folder DIR\n"
    "  deskctl set DIR SECTION KEY VALUE        write a setting of the program folder DIR\n"
    "  deskctl proc DIR PROCEDURE [@NAME=VALUE ...]\n"
    "                                           run a stored procedure on DIR's database, print JSON\n"
    "  deskctl map getir|trendyol < REPLY       print the orders the desk makes of a platform reply;\n"
    "                                           orders it cannot read are named on stderr (exit 1)\n"
    "  deskctl matches DIR getir|trendyol       fetch the platform's catalogue and print the products and\n"
    "                                           options without a saved match, one per line\n"
    "  deskctl sim DIR [--port N] [--orders K] [--every SECONDS] [--jitter SECONDS] [--cancel PERCENT] "
    "[--fault TARGET=KIND]...\n"
    "                                           serve the three platforms on 127.0.0.1 for DIR\n"
    "  deskctl pause DIR PLATFORM MINUTES       close the restaurant on PLATFORM (getir, yemeksepeti,\n"
    "                                           trendyol) for MINUTES (0: without end); the desk running\n"
    "                                           on DIR opens it again at the end\n"
    "  deskctl open DIR PLATFORM                open the restaurant on PLATFORM now, ending its pause\n"
    "  deskctl poll-once DIR                    one tick of the desk on DIR, log lines printed\n"
    "  deskctl run DIR [--keep-open]            the desk without a screen: a tick every 10 s\n"
    "  deskctl orders DIR --phone P | --no N | --name TEXT | --from YYYY-MM-DD --to YYYY-MM-DD\n"
    "                 [--platform getir|trendyol|yemeksepeti] [--state WORD] [--limit N]\n"
    "                                           the stored orders that match, newest first\n"
    "  deskctl report DIR [--date YYYY-MM-DD] [--json] [--pdf OUT.pdf]\n"
    "                                           the end-of-day figures of a business day (default: the\n"
    "                                           one running now) as a table, JSON or PDF\n"
#ifdef ORDERDESK_HAVE_RENDER
    "  deskctl render DIR TEMPLATE ORDERID OUT.pdf [--group-ids IDS]\n"
    "                                           a ticket template prepared for order row ORDERID as the\n"
    "                                           desk prints it, written as PDF\n"
#endif
    ;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // With no arguments the usage goes to stderr with exit status 2. With --help or -h it goes
    // there with status 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cerr << kUsage;
        return args.empty() ? 2 : 0;
    }
    // Any std::exception a command throws is printed after "deskctl: " with exit status 1.
    try {
#ifdef ORDERDESK_HAVE_RENDER
        if (args[0] == "render") return od::RunRenderCommand(args, std::cout, std::cerr);
        if (args[0] == "print") return od::RunPrintCommand(args, std::cout, std::cerr);
        // In render builds, poll-once and run get the headless printing factory. Without render
        // they fall through to RunDeskCommand like the other commands.
        if (args[0] == "poll-once" || args[0] == "run")
            return od::RunPollCommand(args, std::cout, std::cerr, od::MakeSystemHeadlessPrinting);
        // This branch always returns, so the plain "report" line below runs only in builds without
        // render support.
        if (args[0] == "report") {
            // The A4 page needs fonts: a Gui application without a screen, made only for --pdf.
            std::unique_ptr<QGuiApplication> app;
            const od::DayReportPdfWriter writePdf = [&app](const od::DayReport& r,
                                                           const std::filesystem::path& dir,
                                                           const std::filesystem::path& out) {
                if (!app) app = od::EnsureGuiApplication();
                return od::WriteDayReportPdf(r, dir, out);
            };
            return od::RunReportCommand(args, std::cout, std::cerr, writePdf);
        }
#endif
        // Without render support the report command gets no PDF writer.
        if (args[0] == "report") return od::RunReportCommand(args, std::cout, std::cerr, nullptr);
        // Every other word, unknown ones included, goes to RunDeskCommand.
        return od::RunDeskCommand(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "deskctl: " << e.what() << "\n";
        return 1;
    }
}
