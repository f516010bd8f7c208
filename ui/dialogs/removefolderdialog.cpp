#include "ui/dialogs/removefolderdialog.h"

#include "sync/syncfolder.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RemoveFolderDialog::RemoveFolderDialog(SyncFolder* folder, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("RemoveFolderDialog"));
    m_headerLabel = new QLabel(this);
    m_headerLabel->setObjectName(QStringLiteral("headerLabel"));
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_pathLabel = new QLabel(this);
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathLabel->setTextFormat(Qt::PlainText);
    m_chkboxDeleteCloudFolder = new QCheckBox(tr("Delete the folder in the cloud and all its content."), this);
    m_chkboxDeleteCloudFolder->setObjectName(QStringLiteral("chkboxDeleteCloudFolder"));
    m_removeButton = new QPushButton(tr("Remove"), this);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_pathLabel);
    layout->addWidget(m_chkboxDeleteCloudFolder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_removeButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const QString name = folder ? folder->getName() : QString();
    const QString cloudPath = folder ? folder->getVellumoPath() : QString();
    if (folder && folder->getFolderType() == SyncFolder::VellumoRootFolder) {
        m_headerLabel->setText(tr("You can't remove the default folder \"%1\".").arg(name));
        m_pathLabel->setText(folder->getPath());
        m_cancelButton->hide();
        m_removeButton->setText(tr("OK"));
        m_chkboxDeleteCloudFolder->hide();
    } else {
        const bool favorite = folder && folder->getFolderType() == SyncFolder::FavoriteFolder;
        const QString shown
            = favorite ? cloudPath.split(QStringLiteral("://")).last() : cloudPath.split(QLatin1Char('/')).last();
        m_headerLabel->setText(tr("Remove \"%1\" from being synced by Vellumo?").arg(shown));
        m_chkboxDeleteCloudFolder->setVisible(!favorite);
        m_pathLabel->setText(QString(cloudPath)
                                 .replace(QStringLiteral("quilm://"), QStringLiteral("Cloud Drive://"))
                                 .remove(QStringLiteral("Favorites://")));
    }
    connect(m_removeButton, &QPushButton::clicked, this, &RemoveFolderDialog::removeClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &RemoveFolderDialog::cancelClicked);
}

void RemoveFolderDialog::removeClicked()
{
    if (m_folder && m_folder->getFolderType() == SyncFolder::VellumoRootFolder) {
        reject();
        return;
    }
    if (m_folder && m_folder->isFavoriteFolder())
        m_unfollowFavorite = true;
    else
        m_deleteChecked = m_chkboxDeleteCloudFolder->isChecked();
    accept();
}

void RemoveFolderDialog::cancelClicked() { reject(); }
