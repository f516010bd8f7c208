/*
 * Watches several widgets through one event filter and turns drops, hovering and clicks on them
 * into signals, zone colours or an opened web page. The widget's object name selects the branch,
 * so a renamed widget is no longer handled. Each branch ends in the base filter, which returns
 * false, so the widget still gets the event. The drop state is shared by the two coloured zones
 * and read both when a drag enters and when it is dropped.
 */
#include "ui/dialogs/dropeventhandler.h"

#include "ui/views/webaddress.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

QStringList localPaths(const QDropEvent* event)
{
    QStringList paths;
    if (!event->mimeData())
        return paths;
    // Each URL gives one entry, so one that is not a local file adds an empty string.
    for (const QUrl& url : event->mimeData()->urls())
        paths << url.toLocalFile();
    return paths;
}

// Qt delivers the later drop just to a target that accepted the drag on entry. Drags without URLs
// are left unaccepted.
void acceptUrls(QDropEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void setZoneStyle(QObject* watched, const QString& sheet)
{
    if (auto* widget = qobject_cast<QWidget*>(watched))
        widget->setStyleSheet(sheet);
}

}

DropEventHandler::DropEventHandler(QObject* parent)
    : QObject(parent)
{
}

// Both coloured zones share the three stored sheets, which differ by the padding of
// "statusGridContainer_2". They are therefore rebuilt for the zone at hand before use, and the
// getters return those of the zone built last.
void DropEventHandler::setStyleSheet(QString objectName)
{
    const QString padding = objectName == QLatin1String("statusGridContainer_2")
        ? QStringLiteral("padding-top: 3px;padding-bottom: 3px;")
        : QString();
    m_allowStyle = padding
        + QStringLiteral("background-color: qlineargradient(spread:pad, x1:1, y1:0.989, x2:1, y2:0, stop:0 rgba(0, "
                         "196, 0, 255), stop:1 rgba(0, 236, 0, 255));");
    m_blockStyle = padding
        + QStringLiteral("background-color: qlineargradient(spread:pad, x1:1, y1:0.989, x2:1, y2:0, stop:0 rgba(196, "
                         "0, 0, 255), stop:1 rgba(236, 0, 0, 255));");
    m_normalStyle = padding
        + QStringLiteral("background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(180, 180, "
                         "180, 255), stop:1 rgba(234, 234, 234, 255));");
}

void DropEventHandler::setState(DropEventHandler::DropState state) { m_state = state; }

// QObject has no such handler, so this runs when a caller forwards its own event.
void DropEventHandler::dragEnterEvent(QDragEnterEvent* event) { acceptUrls(event); }

void DropEventHandler::setWebAddress(const QString& address) { m_webAddress = address; }

QString DropEventHandler::getRegistrationAddress() const
{
    return WebAddress::root(m_webAddress) + QStringLiteral("en/register");
}

bool DropEventHandler::eventFilter(QObject* watched, QEvent* event)
{
    const QString name = watched->objectName();
    const QEvent::Type type = event->type();

    if (name == QLatin1String("syncDropWidget")) {
        switch (type) {
        case QEvent::DragEnter:
            qDebug() << "tableevent: " << event << "obj: " << watched;
            // The cast holds for a drag-enter event because QDragEnterEvent derives from
            // QDropEvent.
            acceptUrls(static_cast<QDropEvent*>(event));
            break;
        case QEvent::DragLeave:
            qDebug() << "event: " << event << "obj: " << watched;
            break;
        case QEvent::Drop:
            qDebug() << "From DropEventHandler!";
            // This target does not look at the drop state: a blocked state neither stops its drops
            // nor is used up by them.
            emit sendDropFolderEvent(localPaths(static_cast<QDropEvent*>(event)));
            break;
        default:
            // Everything else reaches the widget too, so that it paints and takes its clicks.
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    if (name == QLatin1String("bottomLoginWidget")) {
        switch (type) {
        case QEvent::Enter:
            qDebug() << "loginwidget: " << event << "obj: " << watched;
            emit sendLoginEvent(true);
            break;
        case QEvent::Leave:
            qDebug() << "loginwidget: " << event << "obj: " << watched;
            emit sendLoginEvent(false);
            break;
        case QEvent::MouseButtonPress:
            QDesktopServices::openUrl(QUrl(getRegistrationAddress()));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    if (name == QLatin1String("dropWidget") || name == QLatin1String("statusGridContainer_2")) {
        setStyleSheet(name);
        switch (type) {
        case QEvent::DragEnter:
            qDebug() << "widgetevent: " << event << "obj: " << watched;
            // The colour announces what a drop would do now.
            setZoneStyle(watched, m_state == DropAllowed ? m_allowStyle : m_blockStyle);
            // URLs are accepted even while drops are blocked; otherwise the Drop event would not
            // arrive and the refusal below could not be used up.
            acceptUrls(static_cast<QDropEvent*>(event));
            break;
        case QEvent::DragLeave:
            qDebug() << "widgetevent: " << event << "obj: " << watched;
            setZoneStyle(watched, m_normalStyle);
            break;
        case QEvent::Drop:
            setZoneStyle(watched, m_normalStyle);
            // A refused drop emits nothing and lifts the block. After setState(DropBlocked), the
            // first drop is swallowed here and the second one emits its paths.
            if (m_state != DropAllowed) {
                m_state = DropAllowed;
                break;
            }
            qDebug() << "From DropEventHandler!";
            emit sendDropEvent(localPaths(static_cast<QDropEvent*>(event)));
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
