/*
 * Holds what a RatioBar needs to draw and find one part; after construction the size is the one
 * value that can change.
 */
#ifndef VELLUMO_UI_VIEWS_RATIOBARCATEGORY_H
#define VELLUMO_UI_VIEWS_RATIOBARCATEGORY_H

#include <QPixmap>
#include <QString>

// One coloured part of a RatioBar.
class RatioBarCategory {
public:
    RatioBarCategory(const QPixmap& bar, const QPixmap& endBar, qint64 size, const QString& identifier);

    QString getIdentifier() const { return m_identifier; }
    qint64 getSize() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    QPixmap getProgressbarPixmap() const { return m_bar; }
    QPixmap getEndProgressbarPixmap() const { return m_endBar; }

private:
    QPixmap m_bar;
    QPixmap m_endBar;
    // May be zero or negative; RatioBar then gives the part no width.
    qint64 m_size;
    QString m_identifier;
};

#endif // VELLUMO_UI_VIEWS_RATIOBARCATEGORY_H
