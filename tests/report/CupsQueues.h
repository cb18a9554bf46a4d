#pragma once
// The CUPS side of the printing tests: what a queue holds and printed, as lpstat and the
// cups-pdf output folder say, read back with pdftotext.
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os/Platform.h"
#include "tests/report/PdfText.h"

namespace od::report::test {

namespace fs = std::filesystem;

// The system's printers, with each job the print system took noted. `refusing` printers are
// answered as refused here and never reach their queue; the hooks run just before a job goes
// to CUPS (trouble starting as the ticket arrives) and just after it, with the job's id.
class NotingPrinters final : public IPrinters {
public:
    struct Job {
        std::string printer;
        int id;
        std::string pdf;  // what the desk sent
    };
    std::vector<Job> jobs;
    std::set<std::string> refusing;
    std::function<void()> before;
    std::function<void(int)> after;
    std::vector<std::string> InstalledPrinters() override { return real_->InstalledPrinters(); }
    std::string DefaultPrinter() override { return real_->DefaultPrinter(); }
    PrintJobResult PrintFile(const std::string& printer, const fs::path& pdf, const std::string& title,
                             int copies) override {
        if (refusing.count(printer)) return {false, 0, "kağıt yok"};
        if (before) before();
        PrintJobResult r = real_->PrintFile(printer, pdf, title, copies);
        if (r.ok) {
            std::ifstream in(pdf, std::ios::binary);
            jobs.push_back({printer, r.jobId, std::string(std::istreambuf_iterator<char>(in), {})});
            if (after) after(r.jobId);
        }
        return r;
    }
    PrinterStatus QueryPrinter(const std::string& printer) override { return real_->QueryPrinter(printer); }
    PrintJobStatus QueryJob(const std::string& printer, int jobId) override {
        return real_->QueryJob(printer, jobId);
    }

private:
    std::unique_ptr<IPrinters> real_ = MakeSystemPrinters();
};

// The jobs CUPS has taken on `queue` ("OrderDesk_Bar-17  root  2048 ..."): which = "all" or
// "completed" (the back end has written its file).
inline std::vector<int> QueueJobs(const std::string& queue, const char* which = "all") {
    const std::string jobs = Output(std::string("lpstat -W ") + which + " -o " + queue);
    const std::string prefix = queue + "-";
    std::vector<int> ids;
    for (std::size_t at = jobs.find(prefix); at != std::string::npos; at = jobs.find(prefix, at + 1))
        ids.push_back(std::atoi(jobs.c_str() + at + prefix.size()));
    return ids;
}

// The PDF of a job of `queue`, once CUPS says the job is done there. cups-pdf names its file
// after the job's title and ends it with "job_<id>.pdf", in the output folder of the job's
// user; both queues write to that folder, so the job's queue is CUPS's word.
inline fs::path WaitForPdf(const std::string& queue, int jobId) {
    std::vector<fs::path> folders;
    if (const char* dir = std::getenv("ORDERDESK_CUPS_PDF_DIR")) folders.emplace_back(dir);
    if (const char* home = std::getenv("HOME")) folders.push_back(fs::path(home) / "PDF");
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)  // cups-pdf goes by the account
        folders.push_back(fs::path(user->pw_dir) / "PDF");
    folders.emplace_back("/var/spool/cups-pdf/ANONYMOUS");
    const std::string suffix = "job_" + std::to_string(jobId) + ".pdf";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<int> done = QueueJobs(queue, "completed");
        const bool finished = std::find(done.begin(), done.end(), jobId) != done.end();
        for (const auto& folder : finished ? folders : std::vector<fs::path>{}) {
            std::error_code ec;
            for (const auto& item : fs::directory_iterator(folder, ec)) {
                const std::string name = item.path().filename().string();
                if (name.size() >= suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                    item.file_size(ec) > 0)
                    return item.path();
            }
        }
        // The queue's back end finishes the file on its own time; look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

}  // namespace od::report::test
