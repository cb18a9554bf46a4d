/*
 * Shows each IDialogs request as a modal Qt box above whatever modal window is active, or else the
 * stored parent window. Plain message boxes go through one helper that sets the caption and
 * enlarges the fonts and buttons. The yes/no/cancel box is built separately so its buttons can be
 * relabelled and Cancel made the default. Text, file and password inputs return nullopt when the
 * user backs out. The password box is the code box with a check that accepts any text.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

namespace od {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Builds and runs the box modally, then casts the int from exec back to the button that closed it.
QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                                QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, kDialogCaption, Q(text), buttons, parent);
    box.setStyleSheet(
        "QLabel { font-size: 16px; } QPushButton { min-width: 110px; min-height: 44px; font-size: 15px; }");
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

// A failed load deletes the translator and leaves the static pointer null, so a later call tries
// again. After a success, later calls return true at once. The translator is parented to the
// running application instance.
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

// The active modal widget wins over parent_, so a box opened from inside another dialog, such as
// the code box, stacks above that dialog.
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

// Any result other than Yes, including a box closed without pressing a button, counts as false.
bool QtDialogs::Confirm(const std::string& text) {
    // Every confirmation is a question staff answer with yes or no.
    return Ask(Parent(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtDialogs::AskYesNo(const std::string& text) {
    return Ask(Parent(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// This box is not built through Ask, so its buttons can be relabelled in Turkish.
DialogAnswer QtDialogs::AskYesNoCancel(const std::string& text) {
    QMessageBox box(QMessageBox::Question, kDialogCaption, Q(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent());
    box.setStyleSheet(
        "QLabel { font-size: 16px; } QPushButton { min-width: 110px; min-height: 44px; font-size: 15px; }");
    // "Vazgeç": the question is dropped, not the work.
    box.button(QMessageBox::Yes)->setText("Evet");
    box.button(QMessageBox::No)->setText("Hayır");
    box.button(QMessageBox::Cancel)->setText("Vazgeç");
    // With Cancel as the default, pressing Enter drops the question. Any exec result other than
    // Yes or No, such as closing the window, also maps to Cancel.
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
    // Cancelling is told apart by ok, not by the text, so an accepted empty field returns an empty
    // string rather than nullopt.
    const QString text = QInputDialog::getText(Parent(), Q(caption), Q(prompt), QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<std::string> QtDialogs::SaveFileName(const std::string& caption, const std::string& suggested,
                                                   const std::string& filter) {
    const QString file = QFileDialog::getSaveFileName(Parent(), Q(caption), Q(suggested), Q(filter));
    // getSaveFileName gives an empty string when the user cancels, so empty is read as cancelled.
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

std::optional<std::string> QtDialogs::InputPassword(const std::string& caption, const std::string& prompt) {
    // Every text is accepted and the wrong-code text is empty, so the box closes on the first OK
    // and its hidden error line never shows.
    return InputCode(caption, prompt, [](const std::string&) { return true; }, {});
}

std::optional<std::string> QtDialogs::InputCode(const std::string& caption, const std::string& prompt,
                                                const std::function<bool(const std::string&)>& accepts,
                                                const std::string& wrong) {
    QDialog dlg(Parent());
    dlg.setObjectName("PasswordDlg");
    dlg.setWindowTitle(Q(caption));
    dlg.setStyleSheet(
        "QLabel, QLineEdit { font-size: 16px; } QPushButton { min-width: 100px; min-height: 40px; }"
        " #lblWrongCode { color: #c62828; font-weight: bold; }");
    // Every widget is a child of dlg, so all of them are freed when dlg leaves scope. edit is
    // still alive when its text is read after exec.
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(Q(prompt), &dlg));
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName("edtCode");
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto* wrongLine = new QLabel(Q(wrong), &dlg);
    wrongLine->setObjectName("lblWrongCode");
    wrongLine->setVisible(false);
    layout->addWidget(wrongLine);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // The reference captures hold because exec runs its event loop inside this function. OK does
    // not close the dialog by itself; only an accepted code calls accept, while Cancel rejects
    // directly.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        if (accepts(edit->text().toStdString())) {
            dlg.accept();
            return;
        }
        // Staff learn the code was wrong and type again; a closing box would hide why.
        wrongLine->setVisible(true);
        edit->clear();
        edit->setFocus();
    });
    // Reaching Accepted means accepts approved the text still in edit, which is returned as typed.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text().toStdString();
}

}  // namespace od
