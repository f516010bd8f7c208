// FollowWebshareDialog: invitations and newly followed shares, one after another, with the sender's avatar.
#include "ui/share/followwebsharedialog.h"

#include "app/focusermac.h"
#include "core/cloudfavoritefolder.h"
#include "core/cloudselectfoldercache.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/favoriterejdbmanager.h"
#include "store/user.h"
#include "ui/share/ui_followwebsharedialog.h"
#include "ui/views/appheader.h"
#include "ui/views/progressspinner.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QSet>

#include <memory>

namespace {

// Presents invitations and newly followed shares one at a time and queues the rest. newInvite
// shows an invitation or appends it to m_pendingInvites; getAllFavorites asks for the followed
// shares, and onGetAllFavorites filters the answer into m_pendingFavorites. nextInvite takes the
// next item, invitations first. m_itemShown and the name in m_inviteShare together tell whether
// the dialog is occupied, so both have to be free before newInvite shows an item. The sender's
// avatar has its own call, with a default picture as fallback.
const QString defaultAvatar = QStringLiteral(":/vellumo/resources/Icons for Vellumo/pictures/avatar.png");
// The invitation page never tells how long the share's password is.
const QString maskedPassword = QString(8, QChar(0x25CF));
const int newFavoriteDays = 30;

}

// m_inviteShare and the message must be set before changePage, which reads them for the page's
// texts and avatar. m_followShare gets the same share because rejectCurrentInvite takes the id
// from there.
void FollowWebshareDialog::newInvite(Utility::WebShareInvite invite)
{
    m_newFollowMode = false;
    if (m_inviteShare.name.isEmpty() && !m_itemShown) {
        m_inviteShare = invite.webShare;
        m_inviteMessage = invite.message;
        m_followShare = invite.webShare;
        resetInputs();
        changePage(PageWebshareInvite);
        return;
    }
    FocuserMac(this).show();
    qDebug().noquote() << "newInvite, added invite to pending: " + invite.webShare.name;
    m_pendingInvites.append(invite);
    printPendingInvites();
}

// Returns true if it has taken another item from a queue, and false if both are used up;
// rejectCurrentInvite and onFollowWebshareFailed then close the dialog.
bool FollowWebshareDialog::nextInvite()
{
    resetWebShareInvite();
    if (!m_pendingInvites.isEmpty()) {
        // resetWebShareInvite has emptied the name and this clears the flag, so newInvite shows
        // the invitation. If either were still set, the invitation would go back to the end of the
        // queue.
        m_itemShown = false;
        newInvite(m_pendingInvites.takeFirst());
        printPendingInvites();
        m_itemShown = true;
        return true;
    }
    // A refresh answered after a follow lists the share just followed; the user has answered for it (both answers
    // are recorded as declined, so that it is not offered again).
    if (!m_pendingFavorites.isEmpty()) {
        QSet<QString> answered;
        for (const Utility::Favorite& declined : FavoriteRejDBManager::selectRejectedFavorites())
            answered.insert(declined.id);
        // Running from the end keeps the remaining indexes valid: removing entry 2 shifts just the
        // entries after it, which are already checked.
        for (int i = m_pendingFavorites.size() - 1; i >= 0; --i) {
            const std::unique_ptr<CloudFavoriteFolder> favorite(
                CloudFavoriteFolder::fromFavoritesXml(m_pendingFavorites.at(i)));
            if (answered.contains(favorite->getFavoriteId()))
                m_pendingFavorites.removeAt(i);
        }
    }
    if (!m_pendingFavorites.isEmpty()) {
        show();
        printPendingInvites();
        // Set before the call below, because onFollowWebshareSuccess may already move on to a
        // further item, whose state must not be overwritten.
        m_itemShown = true;
        onFollowWebshareSuccess(m_pendingFavorites.takeFirst());
        return true;
    }
    m_itemShown = false;
    return false;
}

void FollowWebshareDialog::resetWebShareInvite()
{
    m_inviteShare = Utility::ZozEdeda();
    m_inviteMessage.clear();
    m_ui->lblPendingInvites->clear();
}

// Writes a text from two waiting items on; with one or none the label is emptied. Two invitations
// and one favourite give "You have recieved 2 new shares and you are following 1 new share." arg()
// fills the lowest-numbered marker, so the texts with just %2 work with a single argument.
void FollowWebshareDialog::printPendingInvites()
{
    const int invites = m_pendingInvites.size();
    const int favorites = m_pendingFavorites.size();
    QString text;
    if (invites + favorites >= 2) {
        if (invites >= 1)
            text = (invites == 1 ? tr("You have recieved %1 new share") : tr("You have recieved %1 new shares"))
                       .arg(invites);
        if (favorites >= 1 && invites == 0)
            text = (favorites == 1 ? tr("You are following %2 new share.") : tr("You are following %2 new shares."))
                       .arg(favorites);
        else if (favorites >= 1)
            text += (favorites == 1 ? tr(" and you are following %2 new share.")
                                    : tr(" and you are following %2 new shares"))
                        .arg(favorites);
    }
    m_ui->lblPendingInvites->setText(text);
}

void FollowWebshareDialog::updateWebshareInviteTexts()
{
    const QString sender = m_inviteShare.sharingUserFirstName + QLatin1Char(' ') + m_inviteShare.sharingUserLastName;
    const QString headerText
        = tr("%1 has shared %2 with you").arg(sender, QLatin1Char('\'') + m_inviteShare.name + QLatin1Char('\''));
    const QString icon = Utility::shareAccessStringToIcon(m_inviteShare.access);
    QString message = m_inviteMessage.isEmpty() ? tr("I'd like to share something with you")
                                                : QLatin1Char('"') + m_inviteMessage + QLatin1Char('"');
    // Another user's words: shown as typed, only the line breaks become markup.
    message = message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    const bool hasPassword = !m_inviteShare.password.isEmpty();
    m_ui->lblDescPassword->setVisible(hasPassword);
    m_ui->lblInvitePassword->setVisible(hasPassword);
    m_header->setInformationText(headerText);
    m_ui->iconShareType->setPixmap(QPixmap(icon));
    m_ui->lblFromUser->setText(tr("From %1:").arg(sender));
    // onFollowWebshareFailed hides these labels after a refused password, so they have to be shown
    // again for the next invitation.
    m_ui->lblFromUser->show();
    m_ui->lblInviteMessage->show();
    m_ui->lblInviteMessage->setText(message);
    m_ui->lblInvitePassword->setText(hasPassword ? maskedPassword : QString());
    m_ui->followDescription->setText(tr("Would you like to follow this share and add it to your account?"));
    printPendingInvites();
}

void FollowWebshareDialog::rejectCurrentInvite()
{
    // Has to come before nextInvite, which can put another share into m_followShare.
    deleteFromLifeStream(m_followShare.id);
    if (!nextInvite())
        reject();
}

void FollowWebshareDialog::deleteFromLifeStream(const QString& webShareId)
{
    if (!m_client)
        return;
    // Nobody waits for the outcome; the client frees the request with itself.
    if (VellumoRequest* request = m_client->deleteLifeStream(webShareId))
        request->setParent(m_client);
}

void FollowWebshareDialog::getAllFavorites() { getAllFavorites(false); }

// Hides the dialog, unless told not to, even when a request is already running. That request is
// kept and no second one is sent, which would also connect the handlers twice.
void FollowWebshareDialog::getAllFavorites(bool dontHide)
{
    if (!dontHide)
        hide();
    if (m_favoritesCall || !m_client)
        return;
    CloudSelectFolderCache::getInstance()->clear();
    connect(m_client, qOverload<QDomElement>(&VellumoUnthreaded::loadedFavorites), this,
        &FollowWebshareDialog::onFavoritesAnswered);
    connect(m_client, &VellumoUnthreaded::favoriteListFailed, this, &FollowWebshareDialog::onFavoritesRefused);
    m_favoritesCall.start(m_client->getFavoriteRequest(QString()));
}

void FollowWebshareDialog::disconnectFavorites()
{
    if (!m_client)
        return;
    disconnect(m_client, qOverload<QDomElement>(&VellumoUnthreaded::loadedFavorites), this,
        &FollowWebshareDialog::onFavoritesAnswered);
    disconnect(m_client, &VellumoUnthreaded::favoriteListFailed, this, &FollowWebshareDialog::onFavoritesRefused);
}

void FollowWebshareDialog::onFavoritesAnswered(const QDomElement& root)
{
    if (m_favoritesCall.isAnswering())
        onGetAllFavorites(root);
}

void FollowWebshareDialog::onFavoritesRefused(bool internetConnectionDown, bool driveNotFound, bool authenticationError)
{
    if (m_favoritesCall.isAnswering())
        onGetAllFavoritesFailed(internetConnectionDown, driveNotFound, authenticationError);
}

// Queues the favourites that are recent, not yet synchronised, not declined and of type folder. As
// a public slot it can be called at any time, so it returns when no request is pending.
void FollowWebshareDialog::onGetAllFavorites(QDomElement root)
{
    disconnectFavorites();
    if (!m_favoritesCall)
        return;
    m_favoritesCall.end();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool rejectedRead = false;
    QSet<QString> rejected;
    const QDomNodeList elements = root.elementsByTagName(QStringLiteral("favorite"));
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        const std::unique_ptr<CloudFavoriteFolder> favorite(CloudFavoriteFolder::fromFavoritesXml(element));
        // The checksum is read as the creation time. The Z in the format is a plain letter to the
        // parser, which assumes local time, so setTimeSpec declares the value UTC without shifting
        // it. An unreadable date gives 0 days and counts as new; 30 days still pass, 31 don't.
        QDateTime created = QDateTime::fromString(favorite->getChecksum(), QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        created.setTimeSpec(Qt::UTC);
        const qint64 days = created.isValid() ? created.daysTo(now) : 0;
        if (days > newFavoriteDays)
            continue;
        if (favorite->getWebshareId() == placeholderWebShareId)
            continue;
        const QString favoriteId = favorite->getFavoriteId();
        bool synced = false;
        {
            QMutexLocker lock(&m_mutex);
            for (int f = 0; f < m_user->getFolderCount() && !synced; ++f) {
                const SyncFolder* folder = m_user->getFolder(f);
                synced = folder->getFolderType() == SyncFolder::FavoriteFolder && folder->getFavoriteId() == favoriteId;
            }
        }
        if (synced)
            continue;
        // The declined ids are read at the first favourite that gets this far and reused for the
        // rest; if all are old or already synchronised, nothing is read.
        if (!rejectedRead) {
            for (const Utility::Favorite& declined : FavoriteRejDBManager::selectRejectedFavorites())
                rejected.insert(declined.id);
            rejectedRead = true;
        }
        if (rejected.contains(favoriteId))
            continue;
        if (favorite->getType() != QLatin1String("folder"))
            continue;
        m_pendingFavorites.append(element);
    }

    // An invitation on screen stays there; the favourites wait behind it.
    if (!m_itemShown && m_inviteShare.name.isEmpty() && !m_pendingFavorites.isEmpty()) {
        show();
        m_itemShown = true;
        printPendingInvites();
        // In new-follow mode the form stays as it is, and the favourites remain queued until
        // nextInvite takes them.
        if (!m_newFollowMode)
            onFollowWebshareSuccess(m_pendingFavorites.takeFirst());
    }
}

void FollowWebshareDialog::onGetAllFavoritesFailed(bool, bool, bool)
{
    disconnectFavorites();
    if (!m_favoritesCall)
        return;
    m_favoritesCall.end();
    m_spinner->hide();
    m_spinner->stopAnimation();
    m_statusLabel->setText(tr("Fetching Favorites..."));
    m_statusLabel->hide();
}

void FollowWebshareDialog::disconnectAvatar()
{
    if (!m_client)
        return;
    disconnect(m_client, &VellumoUnthreaded::getAvatar, this, &FollowWebshareDialog::onAvatarAnswered);
    disconnect(m_client, &VellumoUnthreaded::getAvatarFailed, this, &FollowWebshareDialog::onAvatarRefused);
}

// Ends the previous request first, so that its late answer can't put one sender's picture on
// another's invitation.
void FollowWebshareDialog::fetchAvatar()
{
    disconnectAvatar();
    m_avatarCall.end();
    if (m_inviteShare.sharingUserAvatar.isEmpty() || !m_client) {
        showDefaultAvatar(false);
        return;
    }
    m_avatarCall.start(m_client->getUserAvatar(m_inviteShare.sharingUserAvatar));
    connect(m_client, &VellumoUnthreaded::getAvatar, this, &FollowWebshareDialog::onAvatarAnswered);
    connect(m_client, &VellumoUnthreaded::getAvatarFailed, this, &FollowWebshareDialog::onAvatarRefused);
}

void FollowWebshareDialog::onAvatarAnswered(const QByteArray& avatarData)
{
    if (m_avatarCall.isAnswering())
        onGetAvatarSuccess(avatarData);
}

void FollowWebshareDialog::onAvatarRefused()
{
    if (m_avatarCall.isAnswering())
        onGetAvatarFailed();
}

void FollowWebshareDialog::onGetAvatarSuccess(QByteArray avatarData)
{
    disconnectAvatar();
    m_avatarCall.end();
    QPixmap avatar;
    // Fails on empty or undecodable data, and the default picture is used instead.
    if (!avatar.loadFromData(avatarData)) {
        showDefaultAvatar(false);
        return;
    }
    m_header->setAvatar(avatar);
}

void FollowWebshareDialog::onGetAvatarFailed()
{
    disconnectAvatar();
    m_avatarCall.end();
    qDebug() << "onGetAvatarFailed: ";
    showDefaultAvatar(false);
}

void FollowWebshareDialog::showDefaultAvatar(bool) { showAvatar(defaultAvatar); }

// Forces the picture to exactly 48 by 48 pixels, so one that isn't square is stretched. A
// downloaded avatar goes to the header without this step.
void FollowWebshareDialog::showAvatar(const QString& path)
{
    m_header->setAvatar(Utility::getPixmap(path).scaled(48, 48, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void FollowWebshareDialog::onChangePassword()
{
    // The only favourite id this could name is a placeholder; sending the password there is never right.
    qDebug() << "FollowWebshareDialog::onChangePassword: not sent, no favourite is chosen here";
}
