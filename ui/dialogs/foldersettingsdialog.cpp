#include "ui/dialogs/foldersettingsdialog.h"

#include "core/utility.h"
#include "store/user.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

template <typename T> T* named(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    if (!text.isEmpty())
        widget->setText(text);
    return widget;
}

}

FolderSettingsDialog::FolderSettingsDialog(
    SyncFolder* folder, VellumoUnthreaded* client, User* user, bool folderJustAdded, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
    , m_copy(std::make_unique<SyncFolder>(folder))
    , m_client(client)
    , m_user(user)
    , m_cloudPath(folder->getVellumoPath())
    , m_justAdded(folderJustAdded)
    , m_otherDevice(folder->isOtherDeviceFolder())
{
    setObjectName(QStringLiteral("FolderSettingsDialog"));
    setWindowTitle(tr("Folder Settings"));
    m_title = named<QLabel>(this, "title");
    m_title->setTextFormat(Qt::PlainText);
    m_chkboxActivated = named<QCheckBox>(this, "chkboxActivated", tr("Activated"));
    m_btnBidir = named<QRadioButton>(this, "btnBidir", tr("Bidirectional"));
    m_btnUpload = named<QRadioButton>(this, "btnUpload", tr("Upload only"));
    m_btnDownload = named<QRadioButton>(this, "btnDownload", tr("Download only"));
    m_btnAutomatic = named<QRadioButton>(this, "btnAutomatic", tr("Automatic"));
    m_btnScheduled = named<QRadioButton>(this, "btnScheduled", tr("Scheduled"));
    m_leLocalPath = named<QLineEdit>(this, "leLocalPath");
    m_leLocalPath->setReadOnly(true);
    m_btnBrowseLocal = named<QPushButton>(this, "btnBrowseLocal");
    m_btnBrowseLocal->setToolTip(tr("Change path"));
    m_leCloudPath = named<QLineEdit>(this, "leCloudPath");
    m_leCloudPath->setReadOnly(true);
    m_btnBrowseCloud = named<QPushButton>(this, "btnBrowseCloud");
    m_btnBrowseCloud->setToolTip(tr("Change path"));
    m_btnRemove = named<QPushButton>(this, "btnRemove", tr("Remove Folder"));
    m_btnOk = named<QPushButton>(this, "btnOk", tr("Save"));
    m_btnCancel = named<QPushButton>(this, "btnCancel", tr("Cancel"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_btnBidir);
    modes->addButton(m_btnUpload);
    modes->addButton(m_btnDownload);
    auto* methods = new QButtonGroup(this);
    methods->addButton(m_btnAutomatic);
    methods->addButton(m_btnScheduled);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_title, 0, 0, 1, 3);
    layout->addWidget(m_chkboxActivated, 1, 0, 1, 3);
    layout->addWidget(m_btnBidir, 2, 0);
    layout->addWidget(m_btnUpload, 2, 1);
    layout->addWidget(m_btnDownload, 2, 2);
    layout->addWidget(m_btnAutomatic, 3, 0);
    layout->addWidget(m_btnScheduled, 3, 1);
    layout->addWidget(m_leLocalPath, 4, 0, 1, 2);
    layout->addWidget(m_btnBrowseLocal, 4, 2);
    layout->addWidget(m_leCloudPath, 5, 0, 1, 2);
    layout->addWidget(m_btnBrowseCloud, 5, 2);
    layout->addWidget(m_btnRemove, 6, 0);
    layout->addWidget(m_btnOk, 6, 1);
    layout->addWidget(m_btnCancel, 6, 2);

    connect(m_chkboxActivated, &QCheckBox::clicked, this, &FolderSettingsDialog::on_chkboxActivated_clicked);
    connect(m_btnUpload, &QRadioButton::clicked, this, [this] { setMode(SyncFolder::UploadMode); });
    connect(m_btnDownload, &QRadioButton::clicked, this, [this] { setMode(SyncFolder::DownloadMode); });
    connect(m_btnBidir, &QRadioButton::clicked, this, [this] { setMode(SyncFolder::BidirectionalMode); });
    connect(m_btnAutomatic, &QRadioButton::clicked, this, [this] { setMethod(SyncFolder::HotsyncMethod); });
    connect(m_btnScheduled, &QRadioButton::clicked, this, [this] { setMethod(SyncFolder::ScheduledMethod); });
    connect(m_btnBrowseLocal, &QPushButton::clicked, this, &FolderSettingsDialog::on_btnBrowseLocal_clicked);
    connect(m_btnRemove, &QPushButton::clicked, this, &FolderSettingsDialog::on_btnRemove_clicked);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_title->setText(tr("Settings for %1").arg(m_copy->getName()));
    if (m_justAdded) {
        m_copy->setInactivated(false);
        m_btnRemove->hide();
        m_btnOk->setText(tr("Add"));
        m_title->setText(tr("Add '%1' as Sync Folder").arg(m_copy->getName()));
        setWindowTitle(m_title->text());
    }
    if (m_otherDevice) {
        m_leLocalPath->hide();
        m_btnBrowseLocal->hide();
        m_leCloudPath->hide();
        m_btnBrowseCloud->hide();
    }
    m_btnBrowseCloud->setEnabled(!m_cloudPath.startsWith(QLatin1String("Favorites://")));
    m_leLocalPath->setText(folder->getPath());
    m_leCloudPath->setText(folder->getToolTipString());
    showChoices();
}

FolderSettingsDialog::~FolderSettingsDialog() = default;

QString FolderSettingsDialog::getLocalPath() const { return m_leLocalPath->text(); }

QString FolderSettingsDialog::getCloudPath() const { return m_cloudPath; }

SyncFolder::FolderMode FolderSettingsDialog::getFolderMode() const { return m_copy->getFolderMode(); }

SyncFolder::FolderMethod FolderSettingsDialog::getFolderMethod() const { return m_copy->getFolderMethod(); }

bool FolderSettingsDialog::isInactivated() const { return m_copy->isInactivated(); }

bool FolderSettingsDialog::isRemovingFolder() const { return m_removing; }

bool FolderSettingsDialog::isOtherDevice() const { return m_otherDevice; }

void FolderSettingsDialog::takeCloudPath(const QString& picked)
{
    if (picked.isEmpty() || picked == m_copy->getVellumoPath())
        return;
    if (m_user) {
        for (SyncFolder* other : m_user->getFolders()) {
            if (other != m_folder && other->getVellumoPath() == picked) {
                Utility::showMessageBox(tr("Error while changing folder path"),
                    tr("You can't have two Syncfolders with the same path\nThe path has been reset to old path"),
                    QString(), false);
                return;
            }
        }
    }
    m_cloudPath = picked;
    m_copy->setVellumoPath(picked);
    m_leCloudPath->setText(QString(picked).replace(QStringLiteral("quilm://"), QStringLiteral("Cloud Drive:/")));
}

void FolderSettingsDialog::on_chkboxActivated_clicked(bool checked) { m_copy->setInactivated(!checked); }

void FolderSettingsDialog::on_btnBrowseLocal_clicked()
{
    const QStringList chosen = Utility::browseLocalComputerDialog(m_leLocalPath->text());
    if (chosen.isEmpty()) {
        qDebug() << "FolderSettingsDialog::on_btnBrowseLocal_clicked: Canceled local browsing";
        return;
    }
    m_leLocalPath->setText(chosen.first());
    m_copy->setPath(chosen.first());
}

void FolderSettingsDialog::on_btnRemove_clicked()
{
    m_removing = true;
    accept();
}

void FolderSettingsDialog::setMode(SyncFolder::FolderMode mode)
{
    m_copy->setFolderMode(mode);
    showChoices();
}

void FolderSettingsDialog::setMethod(SyncFolder::FolderMethod method)
{
    m_copy->setFolderMethod(method);
    showChoices();
}

void FolderSettingsDialog::showChoices()
{
    m_chkboxActivated->setChecked(!m_copy->isInactivated());
    switch (m_copy->getFolderMode()) {
    case SyncFolder::UploadMode:
        m_btnUpload->setChecked(true);
        break;
    case SyncFolder::DownloadMode:
        m_btnDownload->setChecked(true);
        break;
    case SyncFolder::BidirectionalMode:
        m_btnBidir->setChecked(true);
        break;
    }
    if (m_copy->getFolderMethod() == SyncFolder::HotsyncMethod)
        m_btnAutomatic->setChecked(true);
    else
        m_btnScheduled->setChecked(true);
}
