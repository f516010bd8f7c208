/*
 * Builds the dialog from its form in the constructor; the dialog keeps the form object for its
 * whole life and deletes it in the destructor.
 */
#include "ui/dialogs/syncfoldernotfounddialog.h"

#include "ui/dialogs/ui_syncfoldernotfounddialog.h"

SyncFolderNotFoundDialog::SyncFolderNotFoundDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::SyncFolderNotFoundDialog)
{
    m_ui->setupUi(this);
}

SyncFolderNotFoundDialog::~SyncFolderNotFoundDialog() { delete m_ui; }

void SyncFolderNotFoundDialog::setTitle(QString) { }

void SyncFolderNotFoundDialog::setText(QString) { }

void SyncFolderNotFoundDialog::setFolderPath(QString) { }

void SyncFolderNotFoundDialog::setInfoText(QString) { }
