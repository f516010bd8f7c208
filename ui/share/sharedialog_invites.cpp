// The invitation page: recipients by user name or address with their tags, and the three channels.
#include "ui/share/sharedialog.h"

#include "core/cloudprofile.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "ui/share/cloudwebshare.h"
#include "ui/share/flowlayout.h"
#include "ui/share/tagnamewidget.h"
#include "ui/share/ui_sharedialog.h"
#include "ui/views/clickablespacelineedit.h"
#include "ui/views/clickablewidgets.h"

#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#ifndef VELLUMO_FACEBOOK_SHARER
// The guard lets a build define its own address for this page; the same holds for the tweet
// address below.
#define VELLUMO_FACEBOOK_SHARER "https://www.facebook.com/sharer.php"
#endif
#ifndef VELLUMO_TWITTER_TWEET
#define VELLUMO_TWITTER_TWEET "https://twitter.com/intent/tweet"
#endif

namespace {

// The error texts are longer than the line is wide: the line wraps and takes the height its words need.
void showWrapped(QLabel* label)
{
    // The order matters: polishing first applies a pending style sheet, and heightForWidth then
    // measures with the font that will be drawn. The maximum height is lifted so that it cannot
    // cap the minimum set after it.
    label->setWordWrap(true);
    label->ensurePolished();
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    // A hidden label keeps the width it had before the page was laid out: the page's own says what it will get.
    const QLayout* page = label->parentWidget() ? label->parentWidget()->layout() : nullptr;
    label->setMinimumHeight(label->heightForWidth(page ? page->contentsRect().width() : label->width()));
    label->show();
}

// How long the window shows that the invitations went out before it closes.
const int sentNoticeMs = 1500;

// Values go in percent-encoded, so a name holding "&", "=" or "#" cannot add or cut a parameter.
QUrl pageWithQuery(const char* address, const QList<QPair<QString, QString>>& items)
{
    QUrl url(QString::fromUtf8(address));
    QUrlQuery query;
    // toPercentEncoding yields plain ASCII bytes, so fromLatin1 loses nothing, even for accented
    // names. A value "a&b=c" goes in as "a%26b%3Dc" and stays one parameter.
    for (const auto& item : items)
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    url.setQuery(query);
    return url;
}

}

// Builds the recipient field from the inside out: input, flow layout, area, scroll area. Each part
// is made only while its pointer is null, so a later call just sets the focus. Until the first
// call these pointers are null, which is why other slots test them.
void ShareDialog::setupInviteInput()
{
    if (!m_recipientInput) {
        m_recipientInput = new ClickableSpaceLineEdit;
        m_recipientInput->setStyleSheet(
            QStringLiteral("border:0px solid black;font-size:11px;margin:0px;padding:0px;"));
        m_recipientInput->setFixedWidth(450);
        m_recipientInput->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        m_recipientInput->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_recipientInput->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        // Space, comma, Enter and Tab all end a recipient in the same way, so several can be typed
        // in a row.
        connect(m_recipientInput, &ClickableSpaceLineEdit::onSpacePressed, this, &ShareDialog::onAddInvitation);
        connect(m_recipientInput, &ClickableSpaceLineEdit::onCommaPressed, this, &ShareDialog::onAddInvitation);
        connect(m_recipientInput, &ClickableSpaceLineEdit::onEnterPressed, this, &ShareDialog::onAddInvitation);
        connect(m_recipientInput, &ClickableSpaceLineEdit::onTabPressed, this, &ShareDialog::onAddInvitation);
        connect(m_recipientInput, &QLineEdit::selectionChanged, this, &ShareDialog::onTagWidgetClicked);
    }
    if (!m_tagLayout) {
        m_tagLayout = new FlowLayout(-1, 3, 3);
        m_tagLayout->setContentsMargins(4, 4, 4, 2);
        m_tagLayout->addWidget(m_recipientInput);
    }
    if (!m_tagArea) {
        m_tagArea = new ClickableWidgets;
        m_tagArea->setFocusPolicy(Qt::NoFocus);
        m_tagArea->setStyleSheet(QStringLiteral("ClickableWidgets {border:0px solid black;background:white;}"));
        // The input was added to a layout without a parent; installing the layout here makes the
        // area the parent of both. The scroll area takes over the area below, and as the dialog's
        // child it brings the whole chain down with it.
        m_tagArea->setLayout(m_tagLayout);
        connect(m_tagArea, &ClickableWidgets::onMouseClicked, this, &ShareDialog::onTagWidgetClicked);
    }
    if (!m_tagScrollArea) {
        m_tagScrollArea = new QScrollArea(this);
        m_tagScrollArea->setWidgetResizable(true);
        m_tagScrollArea->setWidget(m_tagArea);
        Utility::styleScrollBar(m_tagScrollArea->verticalScrollBar());
        connect(
            m_tagScrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ShareDialog::moveScrollBarToBottom);
        m_tagLayout->setGeometry(m_ui->inputInviteLayout->geometry());
        m_tagLayout->setGeometry(QRect(0, 0, 350, 30));
        m_recipientInput->setFixedWidth(450);
        m_ui->inputInviteLayout->addWidget(m_tagScrollArea);
        m_tagScrollArea->setFrameStyle(QFrame::StyledPanel);
        m_tagScrollArea->setStyleSheet(QStringLiteral("border-color:blue;"));
    }
    m_recipientInput->setFocus();
}

// Turns the typed text into one user search. Text without "@" is searched as a title, so "Anna"
// looks for title "anna"; text with "@" is searched as an email if validateEmail accepts it, and
// otherwise stays in the field for correction. A second search cannot start while one is pending.
void ShareDialog::onAddInvitation()
{
    const QString candidate = m_recipientInput->text().toLower();
    if (candidate.isEmpty() || m_searching)
        return;
    QString field;
    if (!candidate.contains(QLatin1Char('@')))
        field = QStringLiteral("title");
    else if (Utility::validateEmail(candidate))
        field = QStringLiteral("email");
    else
        return;
    m_searching = true;
    m_searchField = field;
    // The value has to be kept here because the input's text is replaced by the waiting notice
    // below. The answer handlers compare with it and build the recipient from it.
    m_searchValue = candidate;
    // Built by the client's quoting, so a typed apostrophe cannot end the value and change the query.
    const QString query = VellumoUnthreaded::queryExpression(field, candidate);
    m_searchCall.start(m_client->queryUserDB(query));
    m_recipientInput->setText(QStringLiteral("Searching for user..."));
    qDebug().noquote() << QStringLiteral("queryUserDB->") + query;
}

// Ends a search with exactly one new recipient: the first matching entry, or the typed value
// itself through addUnfound.
void ShareDialog::onQueryUserDBSuccess(QDomElement elem, QString query)
{
    qDebug().noquote() << QStringLiteral("onQueryUserDBSuccess: ") + query;
    // Only the answer to this window's own pending search counts; its value is the one that was typed.
    if (!m_searching || !m_searchCall.isAnswering())
        return;
    const QDomNodeList entries = elem.elementsByTagName(QStringLiteral("atom:entry"));
    bool found = false;
    // Only a title search reads the entries. An email search falls through to addUnfound, which
    // invites the address as it was typed, whether or not a user has it.
    if (m_searchField == QLatin1String("title")) {
        for (int i = 0; i < entries.size() && !found; ++i) {
            const Utility::UserDBEntry entry = Utility::parseUserDB(entries.item(i).toElement());
            // The match must be exact: if "anna" brings the entries "annabel" and "anna", the
            // first is passed over and the second is taken.
            if (entry.title != m_searchValue && entry.email != m_searchValue)
                continue;
            m_recipients.append(entry);
            // The tag's id is the entry's user value, which onRemove later uses to find the
            // recipient again.
            addUserToInviteWidget(entry.title, entry.user, true);
            found = true;
        }
    }
    if (!found)
        addUnfound();
    endSearch();
}

// With the connection down, or with an empty error code, the typed value is dropped. With any
// other error code it is kept as a recipient that was not found. Each of these paths reaches
// endSearch, without which m_searching would stay set and block further input.
void ShareDialog::onQueryUserDBFailed(bool internetConnectionDown, QString, QString errorCode)
{
    if (!m_searching || !m_searchCall.isAnswering())
        return;
    m_recipientInput->clear();
    qDebug() << "onQueryUserDBFailed.";
    if (internetConnectionDown) {
        qDebug() << "onQueryUserDBFailed: internetConnectionDown";
    } else if (!errorCode.isEmpty()) {
        qDebug().noquote() << QStringLiteral("onQueryUserDBFailed: unknown->") + errorCode;
        addUnfound();
    } else {
        qDebug().noquote() << QStringLiteral("onQueryUserDBFailed: errorCode==") + errorCode;
    }
    endSearch();
}

// Fills just one field of the recipient, and sendEmailInvites sorts by that: an address has email
// set and is invited, while a name has only title set, gets a red tag and is skipped.
void ShareDialog::addUnfound()
{
    Utility::UserDBEntry recipient;
    if (m_searchField == QLatin1String("email")) {
        recipient.email = m_searchValue;
        addUserToInviteWidget(m_searchValue, m_searchValue, true);
    } else {
        recipient.title = m_searchValue;
        addUserToInviteWidget(m_searchValue, m_searchValue, false);
    }
    m_recipients.append(recipient);
}

// Call this after the recipient has been appended, since a send that waited for the search starts
// from here and reads m_recipients. The search state is cleared before that send.
void ShareDialog::endSearch()
{
    m_searchCall.end();
    m_searching = false;
    m_recipientInput->clear();
    if (m_sendAfterSearch)
        sendEmailInvites();
}

// The found flag decides the tag's colours and whether the error line is hidden; the caller keeps
// m_recipients in step.
void ShareDialog::addUserToInviteWidget(const QString& name, const QString& id, bool found)
{
    auto* tag = new TagNameWidget(name, id, this);
    connect(tag, &TagNameWidget::removeItem, this, &ShareDialog::onRemove);
    tag->createTag();
    tag->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    tag->setStyleSheet(found ? QStringLiteral(".TagNameWidget {background-color:#BCECC2;color:#000;border:1px solid "
                                              "green;border-radius:3px;padding:0px;margin:0px;}")
                             : QStringLiteral(".TagNameWidget {background-color:#FFC7C7;color:#000;border:1px solid "
                                              "red;border-radius:3px;padding:2px;}"));
    m_tags.append(tag);
    m_tagLayout->addWidget(tag);
    // A green tag is someone the invitation can go to: a complaint about missing recipients is over.
    if (found)
        m_ui->lblInviteError->hide();
}

// Removes the first tag with this id and the first recipient that fits it. A user is matched by
// its user value, an address by email because its user is empty. If the same user was added twice,
// there are two tags and two recipients, and one click takes away one of each.
void ShareDialog::onRemove(QString btnId)
{
    for (int i = 0; i < m_tags.size(); ++i) {
        TagNameWidget* tag = m_tags.at(i);
        if (tag->getId() != btnId)
            continue;
        m_tagLayout->removeWidget(tag);
        m_tags.removeAt(i);
        tag->hide();
        // The tag is the sender of the signal being handled, so its deletion waits for the event
        // loop; hiding it makes it vanish at once.
        tag->deleteLater();
        for (int r = 0; r < m_recipients.size(); ++r) {
            const Utility::UserDBEntry& recipient = m_recipients.at(r);
            if (recipient.user == btnId || (recipient.user.isEmpty() && recipient.email == btnId)) {
                m_recipients.removeAt(r);
                break;
            }
        }
        return;
    }
}

// Runs when the scroll range changes, for instance when a new tag makes the area taller, and moves
// to the new end.
void ShareDialog::moveScrollBarToBottom(int, int max) { m_tagScrollArea->verticalScrollBar()->setValue(max); }

void ShareDialog::onTagWidgetClicked()
{
    if (m_recipientInput)
        m_recipientInput->setFocus();
}

void ShareDialog::onBtnMailClicked()
{
    m_ui->lblShareDescription->hide();
    if (m_tagScrollArea)
        m_tagScrollArea->show();
    m_ui->lblEmailUsername->show();
    m_ui->txtInviteMessage->show();
    // Undoes the zero height set by onBtnFacebookClicked; show() alone would bring the box back
    // with no height.
    m_ui->txtInviteMessage->setFixedHeight(50);
    m_ui->btnNext->setText(tr("Send"));
    // Channel numbers are not tab indexes: mail is channel 2 on tab 0, Facebook channel 0 on tab
    // 1, Twitter channel 1 on tab 2.
    m_inviteChannel = 2;
    m_ui->lblMessage->show();
    m_ui->tabWidget->setCurrentIndex(0);
}

void ShareDialog::onBtnFacebookClicked()
{
    if (m_tagScrollArea)
        m_tagScrollArea->hide();
    m_ui->lblInviteError->hide();
    m_ui->lblEmailUsername->hide();
    m_ui->txtInviteMessage->setFixedHeight(0);
    m_ui->txtInviteMessage->hide();
    m_ui->lblMessage->hide();
    m_ui->lblShareDescription->show();
    m_ui->lblShareDescriptionFb->setText(tr("You are about to share on Facebook"));
    m_ui->btnNext->setText(tr("Share on Facebook"));
    m_inviteChannel = 0;
    m_ui->tabWidget->setCurrentIndex(1);
}

void ShareDialog::onBtnTwitterClicked()
{
    if (m_tagScrollArea)
        m_tagScrollArea->hide();
    m_ui->lblInviteError->hide();
    m_ui->lblEmailUsername->hide();
    m_ui->txtInviteMessage->hide();
    m_ui->lblMessage->hide();
    m_ui->lblShareDescription->show();
    m_ui->lblShareDescription->setText(tr("You are about to share on Twitter"));
    m_ui->btnNext->setText(tr("Tweet"));
    m_inviteChannel = 1;
    m_ui->tabWidget->setCurrentIndex(2);
}

// Sends one invite call for all recipients, and needs m_currentShare to be set. It does nothing
// while an earlier invite call is pending.
void ShareDialog::sendEmailInvites()
{
    // Cleared first, so that the end of a later search does not send again.
    m_sendAfterSearch = false;
    if (m_inviteCall)
        return;
    // Stays disabled while the call runs; onWebshareInviteFailed enables it again for another try.
    m_ui->btnNext->setEnabled(false);
    QStringList userIds;
    QStringList emails;
    for (const Utility::UserDBEntry& recipient : qAsConst(m_recipients)) {
        if (!recipient.user.isEmpty())
            userIds << recipient.user;
        else if (!recipient.email.isEmpty())
            emails << recipient.email;
        else
            qDebug().noquote() << QStringLiteral("Cannot invite user: ") + recipient.title;
    }
    Utility::ZozEdeda share;
    share.id = m_currentShare->getWebShareId();
    share.password = m_currentShare->getPassword();
    const QString message = m_ui->txtInviteMessage->toPlainText();
    qDebug().noquote() << QStringLiteral("sendEmailInvites: ") + m_currentShare->getWebShareName();
    m_inviteCall.start(m_client->webshareInvite({ share }, userIds, emails, message));
}

void ShareDialog::onWebshareInviteSuccess(QDomElement)
{
    if (!m_inviteCall.takeAnswer())
        return;
    qDebug().noquote() << QStringLiteral("onWebshareInviteSuccess: ") + m_localPath;
    // The window closes on its own: it says first that the invitations went out.
    m_ui->lblInviteError->hide();
    // Keeps the invitations from being sent a second time while the notice is shown.
    m_ui->btnNext->setEnabled(false);
    m_ui->lblUpload->setText(tr("Invitations sent."));
    // With the dialog as context, the timer's call is dropped if the dialog is destroyed first. If
    // it was merely closed in the meantime, the visibility test leaves the share alone.
    QTimer::singleShot(sentNoticeMs, this, [this] {
        if (!isVisible())
            return;
        resetShare();
        accept();
    });
}

// Leaves recipients and tags as they are, so the user can correct them and send again.
void ShareDialog::onWebshareInviteFailed(bool internetConnectionDown, QString errorCode)
{
    if (!m_inviteCall.takeAnswer())
        return;
    m_ui->btnNext->setEnabled(true);
    qDebug().noquote() << QStringLiteral("onWebshareInviteFailed: ") + m_localPath;
    if (internetConnectionDown)
        m_ui->lblInviteError->setText(tr("Error when sending invites, please check your connection and try again..."));
    else if (errorCode == QLatin1String("Missing recipients for invite"))
        m_ui->lblInviteError->setText(
            tr("Missing recipients for invite,you need to enter at least one valid email or username"));
    else
        m_ui->lblInviteError->setText(tr("Error when sending invites,please try again..."));
    // The style must be set before showWrapped, which measures the text in this font.
    m_ui->lblInviteError->setStyleSheet(QStringLiteral("color:black; font-weight:bold;font-size:8pt;"));
    showWrapped(m_ui->lblInviteError);
}

// The social channels make no invite call and have no answer to wait for: the browser gets the
// finished address and the dialog closes at once. The link is built before resetShare runs.
void ShareDialog::sendFBInvite()
{
    const QString title = m_ui->txtDescription->toPlainText();
    const QUrl url = pageWithQuery(
        VELLUMO_FACEBOOK_SHARER, { { QStringLiteral("u"), buildLink() }, { QStringLiteral("t"), title } });
    QDesktopServices::openUrl(url);
    resetShare();
    accept();
}

void ShareDialog::sendTwitterInvite()
{
    CloudProfile* profile = CloudProfile::getInstance();
    const QString name = profile->getProperty(QStringLiteral("firstname")) + QLatin1Char(' ')
        + profile->getProperty(QStringLiteral("lastname"));
    // arg() applies only to the literal, not to the joined string, so a "%1" inside the user's
    // name stays as it is and the link lands in the right place.
    const QString text
        = name + QStringLiteral(" has shared the following link with you. %1 (Shared by Vellumo)").arg(buildLink());
    QDesktopServices::openUrl(pageWithQuery(VELLUMO_TWITTER_TWEET, { { QStringLiteral("text"), text } }));
    resetShare();
    accept();
}
