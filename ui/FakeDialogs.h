#pragma once
// Test double for IDialogs: answers come from queues the test fills; every box
// that would have been shown is recorded with its kind and text.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Dialogs.h"

namespace od {

class FakeDialogs final : public IDialogs {
public:
    struct Shown {
        // "information", "error", "confirm", "yesno", "yesnocancel", "input", "password", "savefile"
        std::string kind;
        std::string text;  // for inputs: the prompt; for savefile: the name offered
        bool operator==(const Shown&) const = default;
    };

    // Answers, taken front first. An empty queue answers OK / Yes / cancelled input.
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<std::string>> inputAnswers;
    std::deque<DialogAnswer> choiceAnswers;              // Yes / No / Cancel; empty answers Yes
    std::deque<std::optional<std::string>> fileAnswers;  // save dialogs; empty answers cancelled
    std::vector<Shown> shown;
    // Runs while a box is shown, before it is answered: what the program does meanwhile.
    std::function<void(const Shown&)> whileShown;

    void Information(const std::string& text) override { Show({"information", text}); }
    void Error(const std::string& text) override { Show({"error", text}); }
    bool Confirm(const std::string& text) override {
        Show({"confirm", text});
        return NextBool();
    }
    bool AskYesNo(const std::string& text) override {
        Show({"yesno", text});
        return NextBool();
    }
    DialogAnswer AskYesNoCancel(const std::string& text) override {
        shown.push_back({"yesnocancel", text});
        if (choiceAnswers.empty()) return DialogAnswer::Yes;
        const DialogAnswer a = choiceAnswers.front();
        choiceAnswers.pop_front();
        return a;
    }
    std::optional<std::string> InputText(const std::string&, const std::string& prompt) override {
        shown.push_back({"input", prompt});
        return NextInput();
    }
    std::optional<std::string> InputPassword(const std::string&, const std::string& prompt) override {
        shown.push_back({"password", prompt});
        return NextInput();
    }

    std::optional<std::string> SaveFileName(const std::string&, const std::string& suggested,
                                            const std::string&) override {
        shown.push_back({"savefile", suggested});
        if (fileAnswers.empty()) return std::nullopt;
        auto a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }

    bool Saw(const std::string& kind, const std::string& text) const {
        for (const auto& s : shown)
            if (s.kind == kind && s.text == text) return true;
        return false;
    }

private:
    void Show(Shown box) {
        shown.push_back(box);
        if (whileShown) whileShown(box);
    }
    bool NextBool() {
        if (confirmAnswers.empty()) return true;
        const bool b = confirmAnswers.front();
        confirmAnswers.pop_front();
        return b;
    }
    std::optional<std::string> NextInput() {
        if (inputAnswers.empty()) return std::nullopt;
        auto a = inputAnswers.front();
        inputAnswers.pop_front();
        return a;
    }
};

}  // namespace od
