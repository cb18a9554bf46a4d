#pragma once
// IDialogs on screen: Qt message and input boxes captioned "Kelmora".
#include <QWidget>

#include "app/Dialogs.h"

namespace od {

class QtDialogs final : public IDialogs {
public:
    // parent: the window boxes are centred on (may change as windows open).
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void Information(const std::string& text) override;
    void Error(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    std::optional<std::string> InputText(const std::string& caption, const std::string& prompt) override;
    std::optional<std::string> InputPassword(const std::string& caption, const std::string& prompt) override;

private:
    QWidget* Parent() const;
    QWidget* parent_;
};

}  // namespace od
