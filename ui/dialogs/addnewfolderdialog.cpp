#include "ui/dialogs/addnewfolderdialog.h"

#include "core/utility.h"
#include "sync/syncfolder.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

AddNewFolderDialog::AddNewFolderDialog(User* user, SyncFolder* folder, QWidget* parent)
    : QDialog(parent)
    , m_user(user)
    , m_folderName(folder ? folder->getName() : QString())
{
    setObjectName(QStringLiteral("AddNewFolderDialog"));
    setWindowTitle(tr("Add folder"));
    m_leLocalPath = new QLineEdit(this);
    m_leLocalPath->setObjectName(QStringLiteral("leLocalPath"));
    m_leLocalPath->setEnabled(false);
    m_toggleName = new QCheckBox(this);
    m_toggleName->setObjectName(QStringLiteral("toggleName"));
    m_toggleName->setChecked(true);
    // The name comes from the cloud: a "&" in it is shown, not taken as a shortcut.
    m_toggleName->setText(
        tr("Create folder called '%1'").arg(QString(m_folderName).replace(QLatin1Char('&'), QStringLiteral("&&"))));
    m_btnBrowse = new QPushButton(tr("Browse"), this);
    m_btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    m_btnOk = new QPushButton(tr("OK"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_leLocalPath, 0, 0);
    layout->addWidget(m_btnBrowse, 0, 1);
    layout->addWidget(m_toggleName, 1, 0, 1, 2);
    layout->addWidget(m_btnOk, 2, 0, Qt::AlignRight);
    layout->addWidget(m_btnCancel, 2, 1);

    connect(m_btnBrowse, &QPushButton::clicked, this, &AddNewFolderDialog::onBtnBrowseLocal);
    connect(m_toggleName, &QCheckBox::clicked, this, &AddNewFolderDialog::setSyncPath);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::close);

    m_parentPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    setSyncPath();
}

QString AddNewFolderDialog::getLocalPath() const { return QDir::fromNativeSeparators(m_localPath); }

void AddNewFolderDialog::onBtnBrowseLocal()
{
    const QStringList chosen = Utility::browseLocalComputerDialog(m_parentPath);
    if (chosen.isEmpty())
        return;
    m_parentPath = chosen.first();
    setSyncPath();
}

void AddNewFolderDialog::setSyncPath()
{
    QString path = m_parentPath;
    if (m_toggleName->checkState() != Qt::Unchecked)
        path = m_parentPath + QLatin1Char('/') + m_folderName;
    m_localPath = QDir::toNativeSeparators(path);
    m_leLocalPath->setText(m_localPath);
}
