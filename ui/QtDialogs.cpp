#include "ui/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace od {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                                QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, kDialogCaption, Q(text), buttons, parent);
    box.setStyleSheet(
        "QLabel { font-size: 16px; } QPushButton { min-width: 110px; min-height: 44px; font-size: 15px; }");
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool InstallQtTurkish() {
    // One translator for the whole program; a second call finds it installed.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Turkish, QLocale::Turkey), "qtbase", "_",
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

QWidget* QtDialogs::Parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return parent_;
}

void QtDialogs::Information(const std::string& text) {
    Ask(Parent(), QMessageBox::Information, text, QMessageBox::Ok);
}

void QtDialogs::Error(const std::string& text) {
    Ask(Parent(), QMessageBox::Critical, text, QMessageBox::Ok);
}

bool QtDialogs::Confirm(const std::string& text) {
    return Ask(Parent(), QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool QtDialogs::AskYesNo(const std::string& text) {
    return Ask(Parent(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

DialogAnswer QtDialogs::AskYesNoCancel(const std::string& text) {
    QMessageBox box(QMessageBox::Question, kDialogCaption, Q(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent());
    box.setStyleSheet(
        "QLabel { font-size: 16px; } QPushButton { min-width: 110px; min-height: 44px; font-size: 15px; }");
    // "Vazgeç": the question is dropped, not the work.
    box.button(QMessageBox::Yes)->setText("Evet");
    box.button(QMessageBox::No)->setText("Hayır");
    box.button(QMessageBox::Cancel)->setText("Vazgeç");
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return DialogAnswer::Yes;
        case QMessageBox::No:
            return DialogAnswer::No;
        default:
            return DialogAnswer::Cancel;
    }
}

std::optional<std::string> QtDialogs::InputText(const std::string& caption, const std::string& prompt) {
    bool ok = false;
    const QString text = QInputDialog::getText(Parent(), Q(caption), Q(prompt), QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<std::string> QtDialogs::InputPassword(const std::string& caption, const std::string& prompt) {
    QInputDialog dlg(Parent());
    dlg.setWindowTitle(Q(caption));
    dlg.setLabelText(Q(prompt));
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setOkButtonText("OK");
    dlg.setCancelButtonText("Cancel");
    dlg.setObjectName("PasswordDlg");
    dlg.setStyleSheet(
        "QLabel, QLineEdit { font-size: 16px; } QPushButton { min-width: 100px; min-height: 40px; }");
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue().toStdString();
}

}  // namespace od
