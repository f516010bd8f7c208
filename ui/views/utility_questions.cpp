/*
 * Puts the application's standard questions to the user and reduces each answer to a plain value.
 * Every function fills a Prompt::Question, passes it to Prompt::ask() and reads from the answer
 * only the fields that fit its kind.
 */
#include "core/utility.h"
#include "ui/views/prompt.h"

#include <QObject>

// The result has a meaning only with a Cancel button: without one it is false even after Ok.
bool Utility::showMessageBox(QString title, QString text, QString informativeText, bool withCancel)
{
    Prompt::Question question;
    question.title = title;
    question.text = text;
    question.informativeText = informativeText;
    question.buttons = withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    question.styled = true;
    const Prompt::Answer answer = Prompt::ask(question);
    return withCancel && answer.button == QMessageBox::Ok;
}

// Returns the button itself, so the caller has to compare it with QMessageBox::Yes.
int Utility::showShareQuestion(const QString& folderName)
{
    Prompt::Question question;
    question.title = QObject::tr("Added a new Sync Folder");
    question.iconPixmap = getPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/share68.png"))
                              .scaled(68, 68, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    question.text = QObject::tr("Successfully added %1 as a new Sync Folder").arg(folderName);
    question.informativeText = QObject::tr("Do you want to share the Sync Folder?");
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.styled = true;
    return Prompt::ask(question).button;
}

namespace {

Prompt::Answer chooseFolders(Prompt::Kind kind, const QString& startFolder)
{
    Prompt::Question question;
    question.kind = kind;
    question.title = QObject::tr("Choose Directory");
    question.value = startFolder;
    question.options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    return Prompt::ask(question);
}

}

QString Utility::onBrowseLocal(const QString& startFolder)
{
    const Prompt::Answer answer = chooseFolders(Prompt::Folder, startFolder);
    // The list is tested as well because first() must not be called on an empty one. An empty
    // string tells the caller that nothing was chosen.
    return answer.accepted && !answer.paths.isEmpty() ? answer.paths.first() : QString();
}

QStringList Utility::browseLocalComputerDialog(const QString& startFolder)
{
    const Prompt::Answer answer = chooseFolders(Prompt::Folders, startFolder);
    // Paths are passed on only from an accepted dialog; a cancelled one gives an empty list.
    return answer.accepted ? answer.paths : QStringList();
}
