/*
 * Stores the pixmaps, size and identifier exactly as they are handed in.
 */
#include "ui/views/ratiobarcategory.h"

RatioBarCategory::RatioBarCategory(const QPixmap& bar, const QPixmap& endBar, qint64 size, const QString& identifier)
    : m_bar(bar)
    , m_endBar(endBar)
    , m_size(size)
    , m_identifier(identifier)
{
}
