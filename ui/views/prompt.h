#ifndef VELLUMO_UI_VIEWS_PROMPT_H
#define VELLUMO_UI_VIEWS_PROMPT_H

#include "ui/views/handleroverride.h"

#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

// Every modal question of the program goes through Prompt::ask: a message box, a line of text, or a choice of
// files or folders. By default it builds the real box or dialog and runs it modally.
//
// A test answers instead, and no window opens and no event loop runs:
//
//     Prompt::Override answers([&](const Prompt::Question& question) {
//         asked << question.text;                                 // what the user would have read
//         return Prompt::Answer::button(QMessageBox::Yes);        // what the user would have pressed
//     });
//     codeUnderTest();                                            // its questions reach the lambda
//
// The override holds while `answers` lives. tests/common/scriptedprompt.h queues answers and keeps the questions.
// GUI thread only.
class Prompt {
public:
    enum Kind {
        Message, // a box with standard buttons
        TextLine, // a line of text, with an Ok and a Cancel button
        OpenFile,
        OpenFiles,
        SaveFile,
        Folder,
        Folders,
        Dialog // the caller's own dialog, run modally; accepted when it ends accepted
    };

    struct Question {
        Kind kind = Message;
        QWidget* parent = nullptr;
        QString title;
        // The box's text, or the label above a text line. Shown as plain text unless textFormat says otherwise:
        // callers put names from other users and from the web in here.
        QString text;
        QString informativeText; // boxes only; none when empty
        Qt::TextFormat textFormat = Qt::PlainText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QPixmap iconPixmap; // takes the place of icon when not null
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool styled = false; // a box in the program's own look (Utility::styleMessageBox)
        QString styleSheet; // a box's own style sheet, put on after the program's look when there is one
        QHash<int, QString> buttonTexts; // a box's standard buttons relabelled, keyed by QMessageBox::StandardButton
        // A text line's first text, or the folder or file a chooser starts at.
        QString value;
        QLineEdit::EchoMode echoMode = QLineEdit::Normal;
        QString filter; // file choosers
        QFileDialog::Options options;
        QDialog* dialog = nullptr; // Dialog: built and kept by the caller, who may look into it while answering
    };

    struct Answer {
        // The box's button that closed it; NoButton when it was closed otherwise.
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        // A text line or a chooser was accepted.
        bool accepted = false;
        QString text;
        QStringList paths;

        static Answer pressed(QMessageBox::StandardButton which);
        static Answer typed(const QString& text);
        static Answer chosen(const QStringList& paths);
        static Answer cancelled();
    };

    using Handler = std::function<Answer(const Question&)>;

    static Answer ask(const Question& question);
    // What ask does when no override is installed.
    static Answer askReal(const Question& question);

    // Replaces the real boxes while it lives; overrides nest.
    class Override : public HandlerOverride<Handler> {
    public:
        explicit Override(Handler handler);
    };

    // Shorthands for the usual questions.
    static QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The text typed, or a null string when cancelled (ok, when given, says which).
    static QString textLine(QWidget* parent, const QString& title, const QString& label,
        QLineEdit::EchoMode echoMode = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr);
    static QString folder(QWidget* parent, const QString& title, const QString& startFolder,
        QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    static QString openFile(
        QWidget* parent, const QString& title, const QString& startPath, const QString& filter = QString());
    static QStringList openFiles(
        QWidget* parent, const QString& title, const QString& startPath, const QString& filter = QString());
    static QString saveFile(
        QWidget* parent, const QString& title, const QString& startPath, const QString& filter = QString());
};

#endif // VELLUMO_UI_VIEWS_PROMPT_H
