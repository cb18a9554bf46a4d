#pragma once
// Message boxes, confirmations and input boxes as the desk's behaviour asks for
// them. Windows answer through Qt; tests queue the answers and read what was shown.
#include <functional>
#include <optional>
#include <string>

namespace od {

// Caption of every message box of the desk.
inline constexpr const char* kDialogCaption = "Kelmora";

// The answer to a Yes / No / Cancel question ("Evet", "Hayır", "Vazgeç").
enum class DialogAnswer { Yes, No, Cancel };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Information icon, OK button.
    virtual void Information(const std::string& text) = 0;
    // An error that ended an action; the program keeps running.
    virtual void Error(const std::string& text) = 0;
    // A question before an action, answered Evet / Hayır on screen; true for yes.
    virtual bool Confirm(const std::string& text) = 0;
    // Yes / No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Yes / No / Cancel. Where nobody can answer a third way, Yes / No is asked instead.
    virtual DialogAnswer AskYesNoCancel(const std::string& text) {
        return AskYesNo(text) ? DialogAnswer::Yes : DialogAnswer::No;
    }
    // A line of text; nullopt when cancelled.
    virtual std::optional<std::string> InputText(const std::string& caption, const std::string& prompt) = 0;
    // Like InputText, but the typed characters show as '*'.
    virtual std::optional<std::string> InputPassword(const std::string& caption,
                                                     const std::string& prompt) = 0;
    // A secret code typed as '*'. A code `accepts` refuses is answered with `wrong` where the
    // screen can keep the box open for another try; nullopt when cancelled or refused.
    virtual std::optional<std::string> InputCode(const std::string& caption, const std::string& prompt,
                                                 const std::function<bool(const std::string&)>& accepts,
                                                 const std::string& wrong) {
        (void)wrong;
        auto typed = InputPassword(caption, prompt);
        if (typed && !accepts(*typed)) return std::nullopt;
        return typed;
    }
    // Where to save a file: suggested is the name offered, filter as Qt writes it
    // ("PDF (*.pdf)"); nullopt when cancelled or where nobody can choose.
    virtual std::optional<std::string> SaveFileName(const std::string& caption, const std::string& suggested,
                                                    const std::string& filter) {
        (void)caption;
        (void)suggested;
        (void)filter;
        return std::nullopt;
    }
};

}  // namespace od
