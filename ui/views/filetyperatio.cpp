/*
 * Wraps a bar chart in a frame of fixed size and feeds it sizes by category name. setCategorySize
 * updates a known name or adds a new one, and an added one takes the next of five bar images.
 * clearData empties the chart and restarts the images, so a category's colour depends on the order
 * of adding, not on its name.
 */
#include "ui/views/filetyperatio.h"

#include <QSpacerItem>

namespace {

const char* const barImages[] = { "bar_blue", "bar_lightblue", "bar_red", "bar_green", "bar_purple" };

}

FiletypeRatio::FiletypeRatio(int width, int height)
    : QFrame(nullptr)
    , m_chart(width - 20, height - 47)
{
    setContentsMargins(0, 0, 0, 0);
    setMinimumSize(width, height);
    setMaximumSize(width, height);
    setObjectName(QStringLiteral("topFrame"));
    setStyleSheet(QStringLiteral("QFrame#topFrame { border-width: 0px; border-style: inset; border-color: #999999; "
                                 "border-radius: 7px; background: transparent; image-position: center; }"));
    m_chart.setStyleSheet(QStringLiteral("background: transparent;"));
    m_mainLayout.setContentsMargins(7, 4, 10, 2);
    m_mainLayout.setSpacing(6);
    m_mainLayout.addWidget(&m_chart);
    m_mainLayout.addItem(new QSpacerItem(1, 4, QSizePolicy::Fixed, QSizePolicy::Fixed));
    // This makes the frame the Qt parent of the member chart, which the destructor has to undo.
    setLayout(&m_mainLayout);
}

FiletypeRatio::~FiletypeRatio()
{
    // The chart and the layout are members and go before the frame does: a layout leaving detaches itself from
    // its widget, and the chart is taken out of the frame's children here.
    m_chart.setParent(nullptr);
}

void FiletypeRatio::setCategorySize(const QString& name, qint64 size)
{
    if (m_chart.hasCategory(name))
        m_chart.setEntrySize(name, size);
    else
        addFileCategory(name, size);
}

void FiletypeRatio::addFileCategory(const QString& name, qint64 size)
{
    // Index 1, for example, gives bar_lightblue.png and bar_lightblue_top.png.
    const QString base = QStringLiteral(":/resources/") + QLatin1String(barImages[m_colorIndex]);
    m_chart.addEntry(name, base + QStringLiteral(".png"), base + QStringLiteral("_top.png"), getIconPath(name), size);
    // 4 is the last index of barImages and must change along with that list; the sixth category
    // starts again at bar_blue.
    m_colorIndex = m_colorIndex < 4 ? m_colorIndex + 1 : 0;
}

QString FiletypeRatio::getIconPath(const QString& name)
{
    // The comparison is with these exact English words, so a translated or differently cased name
    // gets the general folder icon.
    if (name == QLatin1String("Documents"))
        return QStringLiteral(":/resources/document.png");
    if (name == QLatin1String("Pictures"))
        return QStringLiteral(":/resources/photos.png");
    if (name == QLatin1String("Music"))
        return QStringLiteral(":/resources/music.png");
    if (name == QLatin1String("Video"))
        return QStringLiteral(":/resources/movie.png");
    return QStringLiteral(":/resources/folder2.png");
}

void FiletypeRatio::clearData()
{
    m_chart.clearData();
    m_colorIndex = 0;
}

void FiletypeRatio::retranslateUI() { m_chart.retranslateUI(); }
