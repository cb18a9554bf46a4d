#pragma once
// IDialogs on screen: Qt message and input boxes captioned "Kelmora".
#include <QWidget>

#include "ui/Dialogs.h"

namespace od {

// Qt's own texts (the buttons of message boxes and dialogs: "Tamam", "İptal", "Evet", "Hayır")
// in Turkish, from the translations Qt ships (Debian: qt6-translations-l10n). False when they
// are not installed; Qt's English texts stay then.
bool InstallQtTurkish();

class QtDialogs final : public IDialogs {
public:
    // parent: the window boxes are centred on (may change as windows open).
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void Information(const std::string& text) override;
    void Error(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    DialogAnswer AskYesNoCancel(const std::string& text) override;
    std::optional<std::string> InputText(const std::string& caption, const std::string& prompt) override;
    std::optional<std::string> InputPassword(const std::string& caption, const std::string& prompt) override;
    // The box stays open after a wrong code and says so ("lblWrongCode") until the right one or
    // İptal.
    std::optional<std::string> InputCode(const std::string& caption, const std::string& prompt,
                                         const std::function<bool(const std::string&)>& accepts,
                                         const std::string& wrong) override;
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& suggested,
                                            const std::string& filter) override;

private:
    QWidget* Parent() const;
    QWidget* parent_;
};

}  // namespace od
