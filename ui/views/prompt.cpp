/*
 * Runs the program's modal questions through one point, ask(), so that a test can answer them
 * without a window. A shorthand such as message() or openFile() fills a Question, ask() gives it
 * to the installed handler or, without one, to askReal(), and the shorthand picks its result out
 * of the Answer. askReal() chooses the Qt dialog by the question's kind. Override swaps the
 * handler in the one shared slot for as long as it lives.
 */
#include "ui/views/prompt.h"

#include "core/utility.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLabel>

namespace {

// The one slot that ask() reads and Override swaps. It is created on first use, and an empty
// handler means real dialogs.
Prompt::Handler& installedHandler()
{
    static Prompt::Handler handler;
    return handler;
}

// QMessageBox guesses rich text for its informative label and QInputDialog for its label, whatever the box's own
// format; both must follow the question's.
void setLabelsFormat(QWidget* dialog, const QString& objectName, Qt::TextFormat format)
{
    const auto labels = dialog->findChildren<QLabel*>(objectName);
    for (QLabel* label : labels) {
        label->setTextFormat(format);
    }
}

// Runs a message box. An answer counts as accepted when any standard button was recorded, "No" and
// "Cancel" included, so callers must look at the button itself.
Prompt::Answer askMessage(const Prompt::Question& question)
{
    QMessageBox box(question.icon, question.title, question.text, question.buttons, question.parent);
    box.setTextFormat(question.textFormat);
    if (!question.informativeText.isEmpty()) {
        box.setInformativeText(question.informativeText);
        // Has to follow setInformativeText(), which creates this label. If no label has that name,
        // nothing is changed.
        setLabelsFormat(&box, QStringLiteral("qt_msgbox_informativelabel"), question.textFormat);
    }
    if (!question.iconPixmap.isNull()) {
        // Takes the place of the standard icon given to the constructor.
        box.setIconPixmap(question.iconPixmap);
    }
    if (question.defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(question.defaultButton);
    }
    if (question.styled) {
        Utility::styleMessageBox(&box);
    }
    if (!question.styleSheet.isEmpty()) {
        // Comes after the shared styling, so that the question's own style sheet is set last.
        box.setStyleSheet(question.styleSheet);
    }
    for (auto it = question.buttonTexts.cbegin(); it != question.buttonTexts.cend(); ++it) {
        // The keys are standard button values. The box returns null for a button it does not have,
        // and that text is skipped.
        if (QAbstractButton* button = box.button(QMessageBox::StandardButton(it.key()))) {
            button->setText(it.value());
        }
    }
    box.exec();
    Prompt::Answer answer;
    if (QAbstractButton* clicked = box.clickedButton()) {
        answer.button = box.standardButton(clicked);
    }
    answer.accepted = answer.button != QMessageBox::NoButton;
    return answer;
}

// The text is filled in only on acceptance, so what was typed before a cancel is dropped.
Prompt::Answer askTextLine(const Prompt::Question& question)
{
    QInputDialog dialog(question.parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(question.title);
    dialog.setLabelText(question.text);
    dialog.setTextEchoMode(question.echoMode);
    dialog.setTextValue(question.value);
    // Called without a name, so it reaches every label in the dialog, and after setLabelText(), so
    // the question's label is there.
    setLabelsFormat(&dialog, QString(), question.textFormat);
    Prompt::Answer answer;
    answer.accepted = dialog.exec() == QDialog::Accepted;
    if (answer.accepted) {
        answer.text = dialog.textValue();
    }
    return answer;
}

// Serves the four file and folder kinds; paths stay empty when the user cancels.
Prompt::Answer askChooser(const Prompt::Question& question)
{
    QFileDialog dialog(question.parent, question.title, question.value, question.filter);
    switch (question.kind) {
    case Prompt::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case Prompt::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case Prompt::SaveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    // Folder questions land here and let the user choose directories only.
    default:
        dialog.setFileMode(QFileDialog::Directory);
        break;
    }
    dialog.setOptions(question.options);
    Prompt::Answer answer;
    answer.accepted = dialog.exec() == QDialog::Accepted;
    if (answer.accepted) {
        answer.paths = dialog.selectedFiles();
    }
    return answer;
}

// Also covers an accepted answer without paths, which a handler may give: the result is then a
// null string.
QString firstPath(const Prompt::Answer& answer)
{
    return answer.accepted && !answer.paths.isEmpty() ? answer.paths.first() : QString();
}

// What every shorthand fills in; value is a text line's first text or the place a chooser starts at.
Prompt::Question titled(Prompt::Kind kind, QWidget* parent, const QString& title, const QString& value = QString())
{
    Prompt::Question question;
    question.kind = kind;
    question.parent = parent;
    question.title = title;
    question.value = value;
    return question;
}

}

// Follows the same rule as askMessage(): pressed(QMessageBox::No) is an accepted answer, and only
// NoButton is not.
Prompt::Answer Prompt::Answer::pressed(QMessageBox::StandardButton which)
{
    Answer answer;
    answer.button = which;
    answer.accepted = which != QMessageBox::NoButton;
    return answer;
}

// Builds on an Ok press, so the answer is marked accepted; with an empty text it still differs
// from cancelled().
Prompt::Answer Prompt::Answer::typed(const QString& text)
{
    Answer answer = pressed(QMessageBox::Ok);
    answer.text = text;
    return answer;
}

Prompt::Answer Prompt::Answer::chosen(const QStringList& paths)
{
    Answer answer = pressed(QMessageBox::Ok);
    answer.paths = paths;
    return answer;
}

Prompt::Answer Prompt::Answer::cancelled() { return Answer(); }

Prompt::Answer Prompt::ask(const Question& question)
{
    // A copy: the handler may install or remove an override while it answers.
    const Handler handler = installedHandler();
    return handler ? handler(question) : askReal(question);
}

// Goes straight to the dialogs, past any handler. Kinds without a case of their own go to the file
// chooser.
Prompt::Answer Prompt::askReal(const Question& question)
{
    switch (question.kind) {
    case Message:
        return askMessage(question);
    case TextLine:
        return askTextLine(question);
    case Dialog: {
        Answer answer;
        // Runs a dialog the caller has built and still owns. Without one, the answer is not
        // accepted.
        answer.accepted = question.dialog && question.dialog->exec() == QDialog::Accepted;
        return answer;
    }
    default:
        return askChooser(question);
    }
}

// The base class puts back the handler it found here, so nested overrides must end in the reverse
// order of their creation.
Prompt::Override::Override(Handler handler)
    : HandlerOverride(installedHandler(), std::move(handler))
{
}

QMessageBox::StandardButton Prompt::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    Question question = titled(Message, parent, title);
    question.icon = icon;
    question.text = text;
    question.buttons = buttons;
    question.defaultButton = defaultButton;
    return ask(question).button;
}

// A cancel and an accepted empty line both return an empty string; ok tells them apart and may be
// null.
QString Prompt::textLine(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echoMode,
    const QString& text, bool* ok)
{
    Question question = titled(TextLine, parent, title, text);
    question.text = label;
    question.echoMode = echoMode;
    const Answer answer = ask(question);
    if (ok) {
        *ok = answer.accepted;
    }
    return answer.accepted ? answer.text : QString();
}

QString Prompt::folder(QWidget* parent, const QString& title, const QString& startFolder, QFileDialog::Options options)
{
    Question question = titled(Folder, parent, title, startFolder);
    // The only shorthand that takes chooser options; the file ones leave the question's defaults.
    question.options = options;
    return firstPath(ask(question));
}

QString Prompt::openFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)
{
    Question question = titled(OpenFile, parent, title, startPath);
    question.filter = filter;
    return firstPath(ask(question));
}

QStringList Prompt::openFiles(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)
{
    Question question = titled(OpenFiles, parent, title, startPath);
    question.filter = filter;
    const Answer answer = ask(question);
    // A refused answer gives an empty list even if a handler put paths in it.
    return answer.accepted ? answer.paths : QStringList();
}

// Only asks for the name: the returned path may not exist yet, and nothing is created here.
QString Prompt::saveFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)
{
    Question question = titled(SaveFile, parent, title, startPath);
    question.filter = filter;
    return firstPath(ask(question));
}
