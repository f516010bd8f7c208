#ifndef VELLUMO_UI_VIEWS_SYNCFOLDERTILE_H
#define VELLUMO_UI_VIEWS_SYNCFOLDERTILE_H

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStyle>

class QPainter;
class QWidget;
class SyncFolder;

// Paints a sync folder's square tile (and its unused list row) from the folder's own values. The folder's hit
// test (SyncFolder::editorEvent) and these layers share one geometry: the top bar (x1 + 4, y1 + 4)-(x2 - 4,
// y2 - 70) with its three 16 x 16 buttons. Everything here runs on the GUI thread and sets the application's
// cursor and tooltip, which is why it is not part of the engine's SyncFolder.
//
// The cursor record passed to paintSync is the shape the caller last applied; tiles sharing a view share one
// record so that hovering from tile to tile pushes and pops the override cursor in pairs.
class SyncFolderTile {
public:
    SyncFolderTile() = delete;

    // The whole tile. widget maps the global cursor position (its viewport for a scroll area); state carries
    // State_Selected, State_MouseOver and State_Off.
    static void paintSync(SyncFolder* folder, QPainter* painter, const QWidget* widget, const QRect& rect,
        QStyle::State state, Qt::CursorShape& shape);
    // The same with the cursor position given in rect's coordinates; answers the shape the tile asks for.
    static Qt::CursorShape paintSyncAt(SyncFolder* folder, QPainter* painter, QPoint mouse, const QRect& rect,
        QStyle::State state, Qt::CursorShape& shape);

    // The layers, back to front, as paintSync calls them under the folder's lock.
    static void paintBackground(SyncFolder* folder, QPainter* painter, const QRect& rect, QStyle::State state);
    static void paintIcon(SyncFolder* folder, QPainter* painter, const QRect& rect);
    static void paintError(SyncFolder* folder, QPainter* painter, const QRect& rect);
    static void paintName(SyncFolder* folder, QPainter* painter, const QRect& rect, QStyle::State state);
    static void paintStatusStringMain(SyncFolder* folder, QPainter* painter, const QRect& rect);
    static void paintSyncProgress(SyncFolder* folder, QPainter* painter, const QRect& rect);
    static Qt::CursorShape paintTopBarFrameFollow(
        SyncFolder* folder, QPainter* painter, const QRect& bar, QPoint mouse, bool hovered);
    static Qt::CursorShape paintTopBarFrame(
        SyncFolder* folder, QPainter* painter, const QRect& bar, QPoint mouse, bool hovered);
    static Qt::CursorShape paintHoverButtons(
        SyncFolder* folder, QPainter* painter, const QRect& bar, QPoint mouse, bool hovered);

    // The list row (280 x 56) and its play overlay; no view shows them.
    static void paintHorizontalSync(
        SyncFolder* folder, QPainter* painter, const QWidget* widget, const QRect& rect, QStyle::State state);
    static Qt::CursorShape paintHoverPlayButton(
        SyncFolder* folder, QPainter* painter, const QRect& rect, QPoint mouse, bool hovered);

    // The words the tile shows, as the layers compute them.
    // The status word of a busy, removing or aborting folder; empty otherwise.
    static QString statusWord(const SyncFolder* folder);
    // "40%" while 0 < p < 100 for total bytes T and bytes left L, else empty.
    static QString percentageText(qint64 total, qint64 left);
    // "3/10": the request being worked of those counted.
    static QString counterText(int counted, int active);
    // The tooltip of a hovered tile with the mouse at `mouse` on the top bar `bar`: the folder's location or a
    // button's name. Plain text; showToolTip shows it as such.
    static QString hoverToolTip(const SyncFolder* folder, const QRect& bar, QPoint mouse);
    // The three button squares inside the top bar: left, centre and right.
    static QRect leftButton(const QRect& bar);
    static QRect centreButton(const QRect& bar);
    static QRect rightButton(const QRect& bar);
    // The resource paths of the left button's icon for the folder (play or stop, plain or hover).
    static QString leftButtonIcon(const SyncFolder* folder, bool hover);
    // Shows text at the cursor as plain text (names come from other users), or hides the tooltip when empty.
    static void showToolTip(const QString& text);

    // Makes the compiled-in tile images available; the painters call it themselves.
    static void initResources();
};

#endif // VELLUMO_UI_VIEWS_SYNCFOLDERTILE_H
