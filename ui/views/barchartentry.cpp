/*
 * Keeps the name that identifies an entry apart from the text shown for it, so that BarChart finds
 * entries by the same name in every language.
 */
#include "ui/views/barchartentry.h"

#include <QObject>

BarChartEntry::BarChartEntry(
    const QPixmap& bar, const QPixmap& topBar, const QPixmap& icon, qint64 size, const QString& name)
    : m_bar(bar)
    , m_topBar(topBar)
    , m_icon(icon)
    , m_size(size)
    , m_name(name)
    , m_displayName(getDisplayNameFromName(name))
{
}

// Starts from m_name, not from the old display text, so it can be repeated after each language
// change.
void BarChartEntry::updateCategoryName() { m_displayName = getDisplayNameFromName(m_name); }

QString BarChartEntry::getDisplayNameFromName(const QString& name)
{
    // Each name is written out in its own tr call because lupdate collects only literals.
    if (name == QLatin1String("Documents"))
        return QObject::tr("Documents");
    if (name == QLatin1String("Pictures"))
        return QObject::tr("Pictures");
    if (name == QLatin1String("Music"))
        return QObject::tr("Music");
    if (name == QLatin1String("Video"))
        return QObject::tr("Video");
    if (name == QLatin1String("Other"))
        return QObject::tr("Other");
    return name;
}
