/*
 * Works out the local path for a folder being activated from a parent directory and, while the
 * check box is ticked, the folder's own name. The parent starts as the Documents folder and is
 * replaced by browsing. A change to either part ends in setSyncPath(), which recomputes the stored
 * path and the field showing it together. The buttons just close the dialog, and the caller reads
 * the path afterwards.
 */
#include "ui/dialogs/addnewfolderdialog.h"

#include "core/utility.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/ui_addnewfolderdialog.h"
#include "ui/views/appheader.h"
#include "ui/views/prompt.h"
#include "ui/views/utility_style.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The first parent proposed, fixed for the life of the program.
QString documentsFolder()
{
    static const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents;
}

QPixmap icon96(const QString& name)
{
    // The aspect ratio is ignored so that a source of another size still fills exactly 96 by 96
    // pixels.
    return QPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/") + name)
        .scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The folder must not be null. Its name, favourite type and method are copied here and the pointer
// is not kept.
AddNewFolderDialog::AddNewFolderDialog(User* user, SyncFolder* folder, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::AddNewFolderDialog)
    , m_folderName(folder->getName())
    , m_favoriteType(folder->getFavoriteType())
    , m_folderMethod(folder->getFolderMethod())
{
    m_ui->setupUi(this);

    m_header = new AppHeader(4, user, tr("When activating a folder it will be synced with your computer"), false);
    m_ui->headerLayout->addWidget(m_header, 0, 0);
    m_ui->stackedWidget->setCurrentIndex(1);

    m_ui->lblInformative->setFont(StyleFont::tahoma(15, true));

    for (QPushButton* button : { m_ui->btnOk, m_ui->btnCancel, m_ui->btnBrowse }) {
        Utility::styleButton(button, Utility::FlatBlueButton);
        Utility::styleWidget(button, QColor(0, 0, 0, 51));
    }

    // The favourite type decides first, and the method counts just for types other than 0, 1 and
    // 2. With a method other than 0 or 1 the label stays as the form set it.
    switch (m_favoriteType) {
    case 0:
        m_ui->lblIcon->setPixmap(icon96(QStringLiteral("folder_fav96.png")));
        break;
    case 1:
        m_ui->lblIcon->setPixmap(icon96(QStringLiteral("folder_favplus96.png")));
        break;
    case 2:
        m_ui->lblIcon->setPixmap(icon96(QStringLiteral("folder_FavCollab96.png")));
        break;
    default:
        if (m_folderMethod == 1)
            m_ui->lblIcon->setPixmap(icon96(QStringLiteral("folder_red_128.png")));
        else if (m_folderMethod == 0)
            m_ui->lblIcon->setPixmap(icon96(QStringLiteral("folder_96.png")));
        break;
    }

    connect(m_ui->btnBrowse, &QPushButton::clicked, this, &AddNewFolderDialog::onBtnBrowseLocal);
    connect(m_ui->toggleName, &QCheckBox::clicked, this, &AddNewFolderDialog::setSyncPath);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::close);

    QString escaped = m_folderName;
    // A single ampersand in a check box text marks a shortcut letter, so "R&D" is passed as "R&&D"
    // to appear as "R&D".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_ui->toggleName->setText(tr("Create folder called '%1'").arg(escaped));
    // A name that is no single path element would lead the proposal out of the chosen parent.
    if (!Utility::isSafeRemoteName(m_folderName)) {
        m_ui->toggleName->setChecked(false);
        m_ui->toggleName->setEnabled(false);
    }

    m_parentPath = documentsFolder();
    // The box signals clicks by the user, not setChecked(), so the first path is computed by hand
    // once parent and box are settled.
    setSyncPath();
    m_ui->lblInformative->setText(tr("Do you want to sync '%1'?").arg(m_folderName));
}

AddNewFolderDialog::~AddNewFolderDialog() { delete m_ui; }

QString AddNewFolderDialog::getLocalPath() const { return QDir::fromNativeSeparators(m_localPath); }

void AddNewFolderDialog::onBtnBrowseLocal()
{
    Prompt::Question question;
    question.kind = Prompt::Folder;
    question.parent = this;
    question.title = tr("Choose Directory");
    question.value = m_parentPath;
    question.options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    const Prompt::Answer answer = Prompt::ask(question);
    // A cancelled choice leaves the earlier parent and path in place.
    if (!answer.accepted || answer.paths.isEmpty())
        return;
    m_parentPath = answer.paths.first();
    setSyncPath();
}

void AddNewFolderDialog::setSyncPath()
{
    QString path = m_parentPath;
    if (m_ui->toggleName->checkState() != Qt::Unchecked) {
        // On an empty result the bare parent remains the path.
        const QString named = Utility::safeLocalPath(m_parentPath, m_folderName);
        if (!named.isEmpty())
            path = named;
    }
    m_localPath = QDir::toNativeSeparators(path);
    m_ui->leLocalPath->setText(m_localPath);
}
