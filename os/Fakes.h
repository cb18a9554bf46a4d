#pragma once
// Test doubles for the OS seams: each holds what a test sets up (processes, windows,
// printers, results) and records what the code under test asked of the system.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "os/Platform.h"

namespace od {

struct FakeWindow {
    WindowHandle handle = 0;
    ProcessId pid = 0;
    bool visible = true;
    bool enabled = true;
};

struct SentWindowMessage {
    WindowHandle window = 0;
    std::uint32_t msg = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;

    bool operator==(const SentWindowMessage&) const = default;
};

// Process table and desktop of a pretend machine, e.g. one where the POS runs.
class FakeProcessApi final : public IProcessApi {
public:
    // Set up by the test; windows are listed front first, as TopLevelWindows returns them.
    std::vector<ProcessEntry> processes;
    std::vector<FakeWindow> windows;
    std::intptr_t messageResult = 0;
    bool shellOpenResult = true;

    // Recorded.
    std::vector<SentWindowMessage> sentMessages;
    std::vector<WindowHandle> activated;  // ShowMaximizedAndActivate, in call order
    std::vector<std::filesystem::path> shellOpened;

    FakeProcessApi& AddProcess(ProcessId pid, std::string exeName, std::string fullPath = {}) {
        processes.push_back({pid, std::move(exeName), std::move(fullPath)});
        return *this;
    }
    FakeProcessApi& AddWindow(WindowHandle handle, ProcessId pid, bool visible = true, bool enabled = true) {
        windows.push_back({handle, pid, visible, enabled});
        return *this;
    }

    std::vector<ProcessEntry> Snapshot() override { return processes; }
    std::vector<WindowHandle> TopLevelWindows() override {
        std::vector<WindowHandle> out;
        for (const auto& w : windows) out.push_back(w.handle);
        return out;
    }
    ProcessId WindowProcess(WindowHandle w) override {
        const FakeWindow* found = Find(w);
        return found ? found->pid : 0;
    }
    bool IsWindowVisible(WindowHandle w) override {
        const FakeWindow* found = Find(w);
        return found && found->visible;
    }
    bool IsWindowEnabled(WindowHandle w) override {
        const FakeWindow* found = Find(w);
        return found && found->enabled;
    }
    void ShowMaximizedAndActivate(WindowHandle w) override { activated.push_back(w); }
    std::intptr_t SendMessageBlocking(WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                      std::intptr_t lParam) override {
        sentMessages.push_back({w, msg, wParam, lParam});
        return messageResult;
    }
    bool ShellOpen(const std::filesystem::path& exe) override {
        shellOpened.push_back(exe);
        return shellOpenResult;
    }

private:
    const FakeWindow* Find(WindowHandle w) const {
        for (const auto& fw : windows)
            if (fw.handle == w) return &fw;
        return nullptr;
    }
};

// A sound device that records plays instead of making noise. Safe to use from the alert thread.
class FakeSound final : public ISound {
public:
    explicit FakeSound(bool result = true) : result_(result) {}

    void SetResult(bool result) {
        std::lock_guard lock(mutex_);
        result_ = result;
    }
    // Runs inside PlayWavSync on the playing thread, so a test can hold a play open or count
    // rounds; called without the fake's lock held.
    void SetOnPlay(std::function<void(const std::filesystem::path&)> onPlay) {
        std::lock_guard lock(mutex_);
        onPlay_ = std::move(onPlay);
    }
    std::vector<std::filesystem::path> Plays() const {
        std::lock_guard lock(mutex_);
        return plays_;
    }
    std::size_t PlayCount() const {
        std::lock_guard lock(mutex_);
        return plays_.size();
    }

    bool PlayWavSync(const std::filesystem::path& file) override {
        std::function<void(const std::filesystem::path&)> onPlay;
        bool result;
        {
            std::lock_guard lock(mutex_);
            plays_.push_back(file);
            onPlay = onPlay_;
            result = result_;
        }
        if (onPlay) onPlay(file);
        return result;
    }

private:
    mutable std::mutex mutex_;
    bool result_;
    std::function<void(const std::filesystem::path&)> onPlay_;
    std::vector<std::filesystem::path> plays_;
};

class FakePrinters final : public IPrinters {
public:
    explicit FakePrinters(std::vector<std::string> printers = {}) : printers(std::move(printers)) {}
    std::vector<std::string> printers;
    int calls = 0;

    std::vector<std::string> InstalledPrinters() override {
        ++calls;
        return printers;
    }

    // What was sent: the printer, the job's title, its copies and the PDF's bytes.
    struct Job {
        std::string printer, title;
        int copies = 1;
        std::string pdf;
    };
    std::vector<Job> jobs;
    std::string defaultPrinter;
    std::set<std::string> refusing;  // printers whose jobs the print system refuses

    std::string DefaultPrinter() override { return defaultPrinter; }
    PrintJobResult PrintFile(const std::string& printer, const std::filesystem::path& pdf,
                             const std::string& title, int copies) override {
        if (refusing.count(printer)) return {false, 0, "yazıcı işi reddetti"};
        std::ifstream in(pdf, std::ios::binary);
        jobs.push_back({printer, title, copies,
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        return {true, static_cast<int>(jobs.size()), {}};
    }

    // Queues set here answer with their status; others are idle when installed. Jobs are
    // completed unless jobStates says otherwise (job id = position in jobs, from 1).
    std::map<std::string, PrinterStatus> statuses;
    std::map<int, PrintJobState> jobStates;
    int jobQueries = 0;

    PrinterStatus QueryPrinter(const std::string& printer) override {
        if (const auto it = statuses.find(printer); it != statuses.end()) return it->second;
        PrinterStatus s;
        s.installed = std::find(printers.begin(), printers.end(), printer) != printers.end();
        s.state = s.installed ? PrinterQueueState::Idle : PrinterQueueState::Unknown;
        return s;
    }
    PrintJobStatus QueryJob(const std::string& printer, int jobId) override {
        ++jobQueries;
        const auto it = jobStates.find(jobId);
        return {it == jobStates.end() ? PrintJobState::Completed : it->second, QueryPrinter(printer)};
    }
};

// Instance markers of one pretend machine. A name in heldElsewhere stands for a copy of the
// desk that is already running; failure makes Acquire throw as if the marker could not be made.
class FakeSingleInstance final : public ISingleInstance {
public:
    std::set<std::string> heldElsewhere;
    std::error_code failure;

    bool IsHeld(const std::string& name) const { return held_->count(name) != 0; }

    std::unique_ptr<IInstanceLock> Acquire(const std::string& name, bool& alreadyRunning) override {
        alreadyRunning = false;
        if (failure) throw std::system_error(failure, "cannot create marker " + name);
        if (heldElsewhere.count(name) || held_->count(name)) {
            alreadyRunning = true;
            return nullptr;
        }
        held_->insert(name);
        return std::make_unique<Lock>(held_, name);
    }

private:
    using Held = std::set<std::string>;

    // Shares the set so a lock outliving the fake is still safe to destroy.
    class Lock final : public IInstanceLock {
    public:
        Lock(std::shared_ptr<Held> held, std::string name) : held_(std::move(held)), name_(std::move(name)) {}
        ~Lock() override { held_->erase(name_); }

    private:
        std::shared_ptr<Held> held_;
        std::string name_;
    };

    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

}  // namespace od
