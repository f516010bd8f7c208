/*
 * Paints a sync folder as a tile or, through paintHorizontalSync, as a wide row. paintSync works
 * out the mouse position and hands it to paintSyncAt, which holds the folder's mutex and paints in
 * layers: background, icon, error, name, status, progress and finally the top bar with its
 * buttons. Painter state such as pen and opacity passes from one layer to the next, so their order
 * matters. The bar helpers return the cursor they want, and paintSyncAt applies it to the
 * application. Drawing and tool tips take the button rectangles from the same functions.
 */
#include "ui/views/syncfoldertile.h"

#include "core/clouddrive.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "sync/syncfolder.h"
#include "ui/views/utility_style.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace; that
// is why this helper stands before the anonymous one.
static void initTileResources() { Q_INIT_RESOURCE(tiles); }

namespace {

const QString iconFolder = QStringLiteral(":/vellumo/resources/Icons for Vellumo/");
const QString buttonFolder = QStringLiteral("://resources/icons/16x16/");
const QColor selectionBlue(QStringLiteral("#68AEDD"));
const QColor frameGrey(QStringLiteral("#787878"));
const QColor buttonBlue(QStringLiteral("#408BE7"));

// Aborting and removing do not count as busy; statusWord tests for them separately, before it asks
// here.
bool isBusy(const SyncFolder* folder)
{
    const SyncFolder::SyncState state = folder->getFolderState();
    return state == SyncFolder::STATE_QUEUED || state == SyncFolder::STATE_ANALYZING
        || state == SyncFolder::STATE_SYNCING;
}

bool isDimmed(const SyncFolder* folder) { return folder->isInactivated() || folder->isOtherDeviceFolder(); }

// Busy wins over dimmed: an inactivated folder that is still syncing gets 0.7, not 0.5.
qreal iconOpacity(const SyncFolder* folder)
{
    if (isBusy(folder))
        return 0.7;
    return isDimmed(folder) ? 0.5 : 1.0;
}

// Both corners belong to the rectangle, as QRect counts them: corners(0, 0, 9, 9) is 10 pixels
// wide and high.
QRect corners(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }

// The bar keeps 4 pixels from the top and the sides and ends 70 above the bottom edge. A 100 by
// 100 tile at the origin has right and bottom at 99, so its bar runs from (4, 4) to (95, 29) and
// is 92 by 26.
QRect topBar(const QRect& rect)
{
    return corners(rect.left() + 4, rect.top() + 4, rect.right() - 4, rect.bottom() - 70);
}

// Centres vertically. In a bar 26 high, a height of 16 starts 5 pixels down; when the spare space
// is odd, the extra pixel goes above.
QRect square(const QRect& bar, int x, int width, int height)
{
    return QRect(x, bar.top() + (bar.height() - height + 1) / 2, width, height);
}

const QSize buttonSize(16, 16);

QPixmap buttonPixmap(const QString& name) { return Utility::getPixmap(buttonFolder + name); }

// A rounded tile filled with a shading and framed by a pen.
void drawShadedFrame(QPainter* painter, const QRectF& outer, const QBrush& shading, const QPen& frame)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(shading);
    painter->drawRoundedRect(outer, 5, 5);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(outer, 5, 5);
}

// A bar under the mouse is drawn opaque and shows the pointing hand; any other bar is dimmed.
Qt::CursorShape hoverBar(QPainter* painter, const QRect& bar, QPoint mouse)
{
    const bool under = bar.contains(mouse);
    // Opacity and pen stay set on return, and the callers draw their bar with them.
    painter->setOpacity(under ? 1 : 0.6);
    painter->setPen(Qt::NoPen);
    return under ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

void drawCentredIn(QPainter* painter, const QRect& area, const QPixmap& pixmap)
{
    // Centring is horizontal; vertically the pixmap starts at the top of the area. A missing image
    // is skipped.
    if (pixmap.isNull())
        return;
    painter->drawPixmap(area.left() + (area.width() - pixmap.width()) / 2, area.top(), pixmap);
}

} // namespace

void SyncFolderTile::initResources()
{
    // The static initialiser runs once, however often a tile is painted. The paint entry points
    // call this before they load an image.
    static const bool done = [] {
        initTileResources();
        return true;
    }();
    Q_UNUSED(done);
}

// For the 92 by 26 bar of a 100 by 100 tile this covers x 8 to 23 and y 9 to 24.
QRect SyncFolderTile::leftButton(const QRect& bar)
{
    return square(bar, bar.left() + 4, buttonSize.width(), buttonSize.height());
}

// In the same bar this starts at x 42: 4 plus (92 - 16 + 1) / 2, which is 38.
QRect SyncFolderTile::centreButton(const QRect& bar)
{
    return square(
        bar, bar.left() + (bar.width() - buttonSize.width() + 1) / 2, buttonSize.width(), buttonSize.height());
}

// right() is the last pixel inside the bar, hence the + 1. With right() at 95 the button covers x
// 76 to 91 and leaves 4 pixels free, as many as the left button does.
QRect SyncFolderTile::rightButton(const QRect& bar)
{
    return square(bar, bar.right() - 4 - buttonSize.width() + 1, buttonSize.width(), buttonSize.height());
}

QString SyncFolderTile::leftButtonIcon(const SyncFolder* folder, bool hover)
{
    QString name = QStringLiteral("play");
    // An inactivated folder gets "play" even while it is busy. An active one gets "stop" when it
    // is hot-synced or has work going on.
    if (!folder->isInactivated() && (folder->getFolderMethod() == SyncFolder::HotsyncMethod || isBusy(folder)))
        name = QStringLiteral("stop");
    return buttonFolder + name + (hover ? QStringLiteral("_hover.png") : QStringLiteral(".png"));
}

// Gives the word for the tile's status line, or an empty string when there is nothing to report,
// in which case paintStatusStringMain draws nothing. A busy folder whose remote side is not
// complete, with 2 folders counted and 3 progress dots, reads "Indexing...".
QString SyncFolderTile::statusWord(const SyncFolder* folder)
{
    const SyncFolder::SyncState state = folder->getFolderState();
    if (state == SyncFolder::STATE_ABORTING)
        return QObject::tr("Aborting sync...");
    if (state == SyncFolder::STATE_REMOVING)
        return QObject::tr("Removing...");
    if (!isBusy(folder))
        return QString();
    const bool paused = folder->getSyncMode() == SyncFolder::MODE_PAUSED;
    QString word;
    // "Paused!" needs a complete remote side and no active hot folders. In the other cases a
    // paused folder keeps its word and merely loses the dots.
    if (folder->isRemoteComplete()) {
        if (folder->getActiveHotFoldersCount() > 0)
            word = QObject::tr("Searching");
        else if (paused)
            word = QObject::tr("Paused!");
        else
            word = QObject::tr("Syncing");
    } else {
        word = folder->getTotalFolders() > 0 ? QObject::tr("Indexing") : QObject::tr("Queued");
    }
    if (!paused)
        word += QString(qMax(0, folder->getProgressDots()), QLatin1Char('.'));
    return word;
}

QString SyncFolderTile::percentageText(qint64 total, qint64 left)
{
    // Integer division rounds down: a total of 200 with 50 left gives "75%", with 199 left it
    // gives 0 and thus no text. The ends 0 and 100 are left out, as is a remainder larger than the
    // total.
    qint64 percent = total > 0 ? (total - left) * 100 / total : 0;
    if (percent < 0)
        percent = 0;
    if (percent <= 0 || percent >= 100)
        return QString();
    return QString::number(percent) + QLatin1Char('%');
}

QString SyncFolderTile::counterText(int counted, int active)
{
    // Names the request being worked on, not the number finished: 10 counted with 10 active reads
    // "1/10", with 1 active "10/10". At least one request should be active, or the first number
    // passes the second.
    return QString::number(counted - active + 1) + QLatin1Char('/') + QString::number(counted);
}

// Tests the buttons first and falls back to the paths. The conditions mirror paintHoverButtons: no
// share button on a FavoriteFolder and no settings while busy, so those spots show the paths
// instead. Change both places together.
QString SyncFolderTile::hoverToolTip(const SyncFolder* folder, const QRect& bar, QPoint mouse)
{
    if (leftButton(bar).contains(mouse))
        return QObject::tr("Toggle sync");
    if (folder->getFolderType() != SyncFolder::FavoriteFolder && centreButton(bar).contains(mouse))
        return QObject::tr("Share this folder");
    if (!isBusy(folder) && rightButton(bar).contains(mouse))
        return QObject::tr("Settings");
    // One arg call fills both markers, so a "%2" inside the first text is not replaced by the
    // local path.
    QString text = QObject::tr("Vellumo path: %1\nLocal path: %2").arg(folder->getToolTipString(), folder->getPath());
    if (folder->hasLockedFiles())
        text = QObject::tr("One or more files in this folder could not be updated because they are locked by some "
                           "other application.")
            + QLatin1Char('\n') + text;
    return text;
}

void SyncFolderTile::showToolTip(const QString& text)
{
    // The tile repaints under an open menu (progress, hover): its tip would cover the menu's entries.
    if (text.isEmpty() || QApplication::activePopupWidget()) {
        QToolTip::hideText();
        return;
    }
    // QToolTip guesses rich text from the string; share and device names come from other people.
    QToolTip::showText(QCursor::pos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

void SyncFolderTile::paintSync(SyncFolder* folder, QPainter* painter, const QWidget* widget, const QRect& rect,
    QStyle::State state, Qt::CursorShape& shape)
{
    const QWidget* target = widget;
    // The items of a scroll area are laid out in its viewport's coordinates, so the mouse has to
    // be mapped there for the hit tests to match rect.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget))
        target = area->viewport();
    // Without a widget the point lies outside any tile at non-negative coordinates, so no button
    // counts as hit.
    const QPoint mouse = target ? target->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    paintSyncAt(folder, painter, mouse, rect, state, shape);
}

// Hit tests use the mouse position passed in. shape carries the cursor last applied from one call
// to the next: the caller starts it at ArrowCursor and keeps it. A null folder leaves a white
// rectangle and the cursor untouched.
Qt::CursorShape SyncFolderTile::paintSyncAt(
    SyncFolder* folder, QPainter* painter, QPoint mouse, const QRect& rect, QStyle::State state, Qt::CursorShape& shape)
{
    initResources();
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRect(rect);
    if (!folder)
        return Qt::ArrowCursor;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const bool hovered = state & QStyle::State_MouseOver;
    Qt::CursorShape wanted = Qt::ArrowCursor;
    {
        // The paint helpers read the folder without locking, so they need this mutex held around
        // them. The block ends before the cursor is changed, so the lock is not held for that.
        QMutexLocker lock(folder->getMutex());
        paintBackground(folder, painter, rect, state);
        paintIcon(folder, painter, rect);
        paintError(folder, painter, rect);
        paintName(folder, painter, rect, state);
        paintStatusStringMain(folder, painter, rect);
        paintSyncProgress(folder, painter, rect);
        const QRect bar = topBar(rect);
        // Followed folders have a bar of their own and no buttons. For the others the buttons are
        // drawn over the bar, and a hand asked for by either one wins.
        if (folder->getFolderType() == SyncFolder::FollowedFavoriteFolder) {
            wanted = paintTopBarFrameFollow(folder, painter, bar, mouse, hovered);
        } else {
            wanted = paintTopBarFrame(folder, painter, bar, mouse, hovered);
            if (paintHoverButtons(folder, painter, bar, mouse, hovered) == Qt::PointingHandCursor)
                wanted = Qt::PointingHandCursor;
        }
    }
    painter->restore();
    // Qt keeps override cursors on a stack. Acting only on a change makes one push for the hand
    // and one pop for the arrow alternate; without this test each repaint would push or pop again.
    // A state of exactly State_Off leaves cursor and shape alone.
    if (wanted == shape || state == QStyle::State_Off)
        return wanted;
    shape = wanted;
    if (wanted == Qt::ArrowCursor)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::setOverrideCursor(QCursor(wanted));
    return wanted;
}

// Lays the states over each other: white ground, selection shading, hover frame, then either the
// busy shading or the dashed frame of a dimmed folder.
void SyncFolderTile::paintBackground(SyncFolder* folder, QPainter* painter, const QRect& rect, QStyle::State state)
{
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    // right() and bottom() are inclusive, so w and h are one less than the real size. For a tile
    // 100 wide at the origin w is 99 and the outer frame runs from 4 to 96.
    const int w = x2 - x1, h = y2 - y1;
    const QRectF outer(x1 + 4, y1 + 4, w - 7, h - 7);
    const QRectF dashed(x1 + 5, y1 + 5, w - 9, h - 9);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRect(rect);
    const bool dimmed = isDimmed(folder);
    // Lasts to the end of this function unless the tile is selected, which sets full opacity
    // again. paintIcon then sets its own.
    if (dimmed)
        painter->setOpacity(0.5);
    const bool selected = state & QStyle::State_Selected;
    QPen frame(selected ? selectionBlue : frameGrey, 1);
    if (selected) {
        painter->setOpacity(1);
        QRadialGradient shading(QPointF(x1 / 2 + x2 / 2 + 1, y1 / 2 + y2 / 2 + 1), 50);
        shading.setColorAt(0.5, Qt::white);
        shading.setColorAt(1, QColor(186, 228, 255, 111));
        drawShadedFrame(painter, outer, shading, frame);
    }
    const bool hovered = state & QStyle::State_MouseOver;
    if (hovered) {
        // The pen itself is recoloured, so the busy frame drawn further down turns blue under the
        // mouse as well.
        frame.setColor(selectionBlue);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(outer, 5, 5);
    }
    if (isBusy(folder)) {
        QRadialGradient shading(QPointF(x2, y2), 50);
        shading.setColorAt(0, Qt::white);
        shading.setColorAt(1, QColor(0, 0, 0, 111));
        shading.setSpread(QGradient::PadSpread);
        // The dashed frame lies one pixel inside the solid one and gives way to the hover frame.
        drawShadedFrame(painter, outer, shading, frame);
    } else if (!hovered && dimmed) {
        painter->setPen(QPen(frameGrey, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(dashed, 5, 5);
    }
}

void SyncFolderTile::paintIcon(SyncFolder* folder, QPainter* painter, const QRect& rect)
{
    painter->setPen(QColor(Qt::black));
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Set afresh, because paintBackground may leave the painter at 0.5.
    painter->setOpacity(iconOpacity(folder));
    const QPixmap icon = folder->getStandardPixmap();
    drawCentredIn(painter, corners(rect.left(), rect.top() + 20, rect.right(), rect.bottom()), icon);
    // The clock of a scheduled folder is drawn after the icon, so it lies on top, with the same
    // opacity.
    if (folder->getFolderMethod() == SyncFolder::ScheduledMethod) {
        const QPixmap clock = Utility::getPixmap(QStringLiteral(":/resources/icons/16x16/alarmclock.png"));
        if (!clock.isNull())
            painter->drawPixmap(QPoint(rect.left() + 26, rect.top() + 54),
                clock.scaled(14, 14, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
}

void SyncFolderTile::paintError(SyncFolder* folder, QPainter* painter, const QRect& rect)
{
    if (folder->getSyncMode() != SyncFolder::MODE_ERROR)
        return;
    // The general word stands when there is no drive or the drive gives no reason. A full drive is
    // named before a write lock when both apply.
    QString text = QObject::tr("error");
    if (const CloudDrive* drive = folder->getDrive()) {
        if (drive->isFull())
            text = QObject::tr("drive full");
        else if (drive->isWriteLocked())
            text = QObject::tr("write-locked");
    }
    // Sets a font but no pen: the text uses the black pen and the opacity left by paintIcon, so it
    // has to run after that.
    painter->setFont(StyleFont::tahoma(11, false, true));
    painter->drawText(
        corners(rect.left() + 6, rect.top() + 6, rect.right(), rect.bottom()), Qt::AlignHCenter | Qt::AlignTop, text);
}

void SyncFolderTile::paintName(SyncFolder* folder, QPainter* painter, const QRect& rect, QStyle::State state)
{
    if (state & QStyle::State_Off)
        return;
    // The font comes before shortenText, which is handed the painter along with the width to fit.
    painter->setFont(StyleFont::tahoma(11));
    painter->setOpacity((state & QStyle::State_MouseOver) ? 1.0 : iconOpacity(folder));
    painter->setPen(folder->hasLockedFiles() ? QColor(QStringLiteral("Red")) : QColor(Qt::black));
    const int w = rect.right() - rect.left();
    const QString text = Utility::shortenText(folder->getName(), w - 13, painter);
    painter->drawText(
        corners(rect.left(), rect.top() + 72, rect.right(), rect.bottom()), Qt::AlignHCenter | Qt::AlignTop, text);
}

void SyncFolderTile::paintStatusStringMain(SyncFolder* folder, QPainter* painter, const QRect& rect)
{
    const QString text = statusWord(folder);
    if (text.isEmpty())
        return;
    painter->setFont(StyleFont::tahoma(9, true));
    const bool busy = isBusy(folder);
    // Busy tiles carry dark shading from paintBackground, so their word is white; "Aborting
    // sync..." and "Removing..." stand black on the lighter tile, 7 pixels higher.
    const QColor colour(busy ? QStringLiteral("#fff") : QStringLiteral("#000"));
    painter->setPen(colour);
    painter->setBrush(colour);
    painter->setOpacity(1);
    painter->drawText(corners(rect.left() + 7, rect.top() + (busy ? 60 : 53), rect.right(), rect.bottom()),
        Qt::AlignLeft | Qt::AlignTop, text);
}

void SyncFolderTile::paintSyncProgress(SyncFolder* folder, QPainter* painter, const QRect& rect)
{
    if (!isBusy(folder))
        return;
    const int x1 = rect.left(), y1 = rect.top();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int angle = folder->getProgressAngle();
    // Twelve spokes, 30 degrees apart, make the wheel. Spoke 0 is opaque and stands at the
    // progress angle; the later ones trail behind it and fade, so spoke 3 lies 90 degrees back at
    // an opacity of 0.75. Save and restore undo the shift and the turn, which would otherwise add
    // up from spoke to spoke.
    for (int i = 0; i < 12; ++i) {
        painter->save();
        QColor spoke(Qt::white);
        spoke.setAlphaF(1.0 - i / 12.0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(spoke);
        painter->translate(x1 + 15, y1 + 48);
        painter->rotate(angle - 30 * i);
        // The spoke is drawn above the shifted origin, from 3 to 9 pixels out, so the rotation
        // swings it round the wheel's centre.
        painter->drawRoundedRect(QRectF(-1, -9, 2, 6), 1, 1);
        painter->restore();
    }
    // A queued or analysing folder may have no requests yet; it shows the wheel without figures.
    if (!folder->hasActiveSyncRequests())
        return;
    painter->setFont(StyleFont::tahoma(10, true));
    const QString percent = percentageText(folder->getActiveSyncSizeTotal(), folder->getActiveSyncSizeRemaining());
    if (!percent.isEmpty()) {
        // Evaluated in integers, 255 * 11 / 12 is 233, a little less than opaque.
        painter->setPen(QColor(255, 255, 255, 255 * 11 / 12));
        painter->drawText(
            corners(x1 + 27, y1 + 48, rect.right() - 5, rect.bottom()), Qt::AlignLeft | Qt::AlignTop, percent);
    }
    painter->setPen(QColor(QStringLiteral("#fff")));
    painter->drawText(corners(x1 + 27, y1 + 35, rect.right(), rect.bottom()), Qt::AlignLeft | Qt::AlignTop,
        counterText(folder->getActiveTotalSyncRequests(), folder->getActiveSyncRequests()));
}

Qt::CursorShape SyncFolderTile::paintTopBarFrameFollow(
    SyncFolder* folder, QPainter* painter, const QRect& bar, QPoint mouse, bool hovered)
{
    if (!hovered)
        return Qt::ArrowCursor;
    painter->setFont(StyleFont::tahoma(9, true));
    const Qt::CursorShape shape = hoverBar(painter, bar, mouse);
    if (folder->isInactivated()) {
        painter->setBrush(buttonBlue);
        painter->drawRoundedRect(bar, 5, 5);
        // The opacity from hoverBar still applies, so "Sync" is dimmed together with its bar when
        // the mouse is elsewhere on the tile.
        painter->setPen(QColor(Qt::black));
        painter->drawText(bar, Qt::AlignCenter, QObject::tr("Sync"));
    }
    return shape;
}

Qt::CursorShape SyncFolderTile::paintTopBarFrame(
    SyncFolder* folder, QPainter* painter, const QRect& bar, QPoint mouse, bool hovered)
{
    const bool otherDevice = folder->isOtherDeviceFolder();
    // An active folder of this device has no bar at all.
    if (!folder->isInactivated() && !otherDevice)
        return Qt::ArrowCursor;
    painter->setFont(StyleFont::tahoma(9, true));
    if (!hovered) {
        painter->setOpacity(0.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(QStringLiteral("#E2E2E2")));
        painter->drawRoundedRect(bar, 5, 5);
        painter->setPen(QColor(Qt::black));
        painter->drawText(bar, Qt::AlignCenter, QObject::tr("Inactive"));
        return Qt::ArrowCursor;
    }
    // A hovered inactive folder of this device gets the buttons of paintHoverButtons in this
    // place. That function leaves out other devices' folders, so the bar shows either "Activate"
    // or the buttons.
    if (!otherDevice)
        return Qt::ArrowCursor;
    const Qt::CursorShape shape = hoverBar(painter, bar, mouse);
    painter->setBrush(buttonBlue);
    painter->drawRoundedRect(bar, 5, 5);
    // Unlike the bar, the text is drawn at full strength even when the mouse is not on it.
    painter->setOpacity(1);
    painter->setPen(QColor(Qt::white));
    painter->drawText(bar, Qt::AlignCenter, QObject::tr("Activate"));
    return shape;
}

Qt::CursorShape SyncFolderTile::paintHoverButtons(
    SyncFolder* folder, QPainter* painter, const QRect& bar, QPoint mouse, bool hovered)
{
    if (folder->getFolderType() == SyncFolder::FollowedFavoriteFolder)
        return Qt::ArrowCursor;
    if (!hovered || folder->isOtherDeviceFolder()) {
        // An empty text makes showToolTip hide the current tip.
        showToolTip(QString());
        return Qt::ArrowCursor;
    }
    const bool busy = isBusy(folder);
    const QRect left = leftButton(bar), centre = centreButton(bar), right = rightButton(bar);
    painter->setOpacity(0.4);
    painter->setPen(QColor(QStringLiteral("#C8C8C8")));
    painter->setBrush(QColor(QStringLiteral("#E6E6E6")));
    painter->drawRoundedRect(bar, 5, 5);
    painter->setOpacity(1);
    Qt::CursorShape shape = Qt::ArrowCursor;

    // The rectangle that places the image also decides the hover picture and the hand, so what
    // lights up is what the tool tip describes.
    const bool onLeft = left.contains(mouse);
    if (onLeft)
        shape = Qt::PointingHandCursor;
    drawCentredIn(painter, left, Utility::getPixmap(leftButtonIcon(folder, onLeft)));

    if (folder->getFolderType() != SyncFolder::FavoriteFolder) {
        const bool onCentre = centre.contains(mouse);
        if (onCentre)
            shape = Qt::PointingHandCursor;
        drawCentredIn(
            painter, centre, buttonPixmap(onCentre ? QStringLiteral("share_hover.png") : QStringLiteral("share.png")));
    }

    // Settings are out of reach while the folder is busy: no hand, no hover image, and the gears
    // are drawn in the disabled look that QIcon derives from the normal picture.
    const bool onRight = right.contains(mouse) && !busy;
    if (onRight)
        shape = Qt::PointingHandCursor;
    QPixmap gears = buttonPixmap(onRight ? QStringLiteral("gears_hover.png") : QStringLiteral("gears.png"));
    if (busy && !gears.isNull())
        gears = QIcon(gears).pixmap(gears.size(), QIcon::Disabled);
    drawCentredIn(painter, right, gears);

    showToolTip(hoverToolTip(folder, bar, mouse));
    return shape;
}

// Lays a play button over a hovered tile whose folder is inactivated or belongs to another device;
// otherwise nothing is drawn and the arrow is returned.
Qt::CursorShape SyncFolderTile::paintHoverPlayButton(
    SyncFolder* folder, QPainter* painter, const QRect& rect, QPoint mouse, bool hovered)
{
    initResources();
    if (!hovered || !isDimmed(folder))
        return Qt::ArrowCursor;
    painter->save();
    painter->setOpacity(0.7);
    painter->setPen(Qt::NoPen);
    QRadialGradient shading(rect.bottomRight(), 50);
    shading.setColorAt(0, QColor(QStringLiteral("#E6E6E6")));
    shading.setColorAt(1, QColor(100, 100, 100, 111));
    painter->setBrush(shading);
    painter->drawRoundedRect(rect, 5, 5);
    QPixmap play = Utility::getPixmap(QStringLiteral("://resources/icons/48x48/play.png"));
    // Centred by the size of the normal image. The whole rectangle reacts to the mouse, not just
    // the drawn symbol, and the hover image is placed at the same corner.
    const QRect image(rect.center() - QPoint(play.width() / 2, play.height() / 2), play.size());
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (!play.isNull() && image.contains(mouse)) {
        painter->setOpacity(1);
        play = Utility::getPixmap(QStringLiteral("://resources/icons/48x48/play_hover.png"));
        shape = Qt::PointingHandCursor;
    }
    if (!play.isNull())
        painter->drawPixmap(image.topLeft(), play);
    painter->restore();
    return shape;
}

void SyncFolderTile::paintHorizontalSync(
    SyncFolder* folder, QPainter* painter, const QWidget* widget, const QRect& rect, QStyle::State state)
{
    initResources();
    if (!folder)
        return;
    // Held until the function returns, so all values in the row come from one state of the folder.
    // The null test has to come first, since the mutex belongs to the folder.
    QMutexLocker lock(folder->getMutex());
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    // Mapped to the widget itself, without the viewport step of paintSync, so the caller passes
    // the widget in whose coordinates rect is given.
    const QPoint mouse = widget ? widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    const bool hovered = state & QStyle::State_MouseOver;
    const bool inactivated = folder->isInactivated();
    const SyncFolder::SyncState syncState = folder->getFolderState();
    const bool busy = isBusy(folder);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // The mouse inside this area, on an active folder, switches the flag given to getPixmap below.
    const QRect open = corners(x1 + 5, y1 + 7, x2 - 250, y2 - 7);
    if (hovered && !inactivated) {
        QRadialGradient background(QPointF(rect.center()), 180);
        background.setColorAt(0.5, QColor(0, 90, 255, 20));
        background.setColorAt(1, QColor(0, 90, 255, 180));
        painter->fillRect(rect, background);
        const int top = y1 + 30, bottom = y2 - 4;
        struct Button {
            QString name;
            int left;
        };
        QList<Button> buttons;
        // The other buttons have fixed positions, so leaving this one out makes a gap and does not
        // move them.
        if (folder->getFolderType() != SyncFolder::VellumoRootFolder)
            buttons.append({ QStringLiteral("remove"), x1 + 62 });
        // A folder already paused, or one that is idle, gets "sync" in the same place.
        const bool pausable = busy && folder->getSyncMode() != SyncFolder::MODE_PAUSED;
        buttons.append({ pausable ? QStringLiteral("pause") : QStringLiteral("sync"), x1 + 106 });
        buttons.append({ QStringLiteral("inactivate"), x1 + 150 });
        buttons.append({ QStringLiteral("settings"), x1 + 194 });
        for (const Button& button : qAsConst(buttons)) {
            // Inclusive corners make the area 40 pixels wide; with starts 44 apart, 4 pixels stay
            // free between neighbours.
            const QRect area = corners(button.left, top, button.left + 39, bottom);
            const QString suffix = area.contains(mouse) ? QStringLiteral("_hover.PNG") : QStringLiteral(".PNG");
            const QPixmap image
                = Utility::getPixmap(iconFolder + QStringLiteral("folder_buttons/") + button.name + suffix);
            if (!image.isNull())
                painter->drawPixmap(area.topLeft(), image);
        }
    }

    const QPixmap icon = folder->getPixmap(hovered && !inactivated && open.contains(mouse));
    if (!icon.isNull())
        painter->drawPixmap(QPoint(x1 + 5, y1 + 7), icon);

    QString status;
    const Snapshot* snapshot = folder->getSnapshot();
    // The first match wins, so the order ranks the states: a folder being removed says so even
    // when it is inactivated, and an inactivated one does not claim to be up to date.
    if (syncState == SyncFolder::STATE_REMOVING) {
        status = QObject::tr("Removing folder...");
    } else if (inactivated) {
        status = QObject::tr("Inactivated, out of sync!");
    } else if (syncState == SyncFolder::STATE_DONE) {
        const QPixmap check = Utility::getPixmap(iconFolder + QStringLiteral("Green_Check_Mark_34.png"));
        if (!check.isNull())
            painter->drawPixmap(QPoint(x1 + 246, y1 + 11), check);
        status = folder->getFolderMethod() == SyncFolder::HotsyncMethod ? QObject::tr("Up to date!")
                                                                        : QObject::tr("Next Sync: %1");
        // The file count and size are left out when there is no snapshot.
        if (snapshot)
            status += QStringLiteral(" (Files: ") + QString::number(snapshot->getFileCount()) + QStringLiteral(" | ")
                + Utility::readableFileSize(snapshot->getByteCount()) + QLatin1Char(')');
    } else if (busy) {
        const qint64 total = folder->getActiveSyncSizeTotal();
        const qint64 left = folder->getActiveSyncSizeRemaining();
        const int counted = folder->getActiveTotalSyncRequests();
        const QString percent = percentageText(total, left);
        // Counts finished requests, unlike counterText: 10 counted with 4 active reads "6/10" here
        // and "7/10" on a tile. The qMax keeps the transferred size from going negative when more
        // is left than the total.
        status = QString::number(counted - folder->getActiveSyncRequests()) + QLatin1Char('/')
            + QString::number(counted) + QStringLiteral(" - ")
            + Utility::readableFileSize(qMax<qint64>(0, total - left)) + QLatin1Char('/')
            + Utility::readableFileSize(total);
        if (!percent.isEmpty())
            status += QStringLiteral(" (") + percent + QLatin1Char(')');
        if (state == QStyle::State_Off)
            status = QObject::tr("Paused!");
        else if (!folder->isRemoteComplete() || folder->getActiveHotFoldersCount() > 0)
            status += QObject::tr(" (Searching for files%1)").arg(QString(folder->getProgressDots(), QLatin1Char('.')));
        // The wheel of paintSyncProgress in blue: spoke 6 stands opposite the leading one at half
        // opacity.
        for (int i = 0; i < 12; ++i) {
            painter->save();
            QColor spoke(0, 90, 255);
            spoke.setAlphaF(1.0 - i / 12.0);
            painter->setPen(Qt::NoPen);
            painter->setBrush(spoke);
            painter->translate(x1 + 23, y1 + 25);
            painter->rotate(folder->getProgressAngle() - 30 * i);
            painter->drawRoundedRect(QRectF(-1, -9, 2, 6), 1, 1);
            painter->restore();
        }
    } else {
        status = QObject::tr("Not protected, requires manual sync!");
    }

    // In a row 400 wide at the origin x2 is 399 and this gives 280: the text runs from 56 to 335
    // and leaves 64 pixels free on the right.
    const int width = x2 - x1 - 119;
    painter->setPen(QColor(Qt::black));
    painter->setFont(StyleFont::tahoma(11, true));
    painter->drawText(QRect(x1 + 56, y1 + 3, width, 16), Qt::AlignLeft | Qt::AlignTop,
        Utility::shortenText(folder->getName(), width, painter));
    painter->setFont(StyleFont::tahoma(10));
    painter->drawText(
        QRect(x1 + 56, y1 + 16, width, 14), Qt::AlignLeft | Qt::AlignTop, Utility::shortenText(status, width, painter));

    // Comes last, so the veil also darkens the icon and the texts. It is lighter under the mouse,
    // where the prompt to activate replaces the removal notice.
    if (inactivated) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, hovered ? 40 : 90));
        painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), 5, 5);
        painter->setFont(StyleFont::tahoma(12, true));
        const QString text = !hovered && syncState == SyncFolder::STATE_REMOVING ? QObject::tr("Removing folder...")
                                                                                 : QObject::tr("Click To Activate");
        if (hovered) {
            painter->setPen(QColor(QStringLiteral("White")));
            // A white copy one pixel right and down gives the blue text a contrasting edge.
            painter->drawText(rect.translated(1, 1), Qt::AlignCenter, text);
            painter->setPen(QColor(QStringLiteral("Blue")));
        } else {
            painter->setPen(QColor(QStringLiteral("White")));
        }
        painter->drawText(rect, Qt::AlignCenter, text);
    }
    painter->restore();
}
