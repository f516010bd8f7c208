/*
 * Builds a busy overlay for a page: a half-opaque black backdrop with a white box above it,
 * holding a spinner and three lines of text. The backdrop fills the layout, while the panel with
 * the box is a sibling placed on top, so the backdrop's opacity effect does not fade it. Callers
 * use showWidget() and hideWidget() as a pair, which keep the spinner's timer in step with the
 * overlay's visibility.
 */
#include "ui/views/loadingwidget.h"

#include "ui/views/progressspinner.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Takes up free space in both directions; the layout it is added to owns it.
QSpacerItem* spring() { return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding); }

}

LoadingWidget::LoadingWidget(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The same minimum as the panel's: the panel is outside the layout, so the layout cannot
    // reserve room for it.
    setMinimumSize(630, 482);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_backdrop = new QWidget(this);
    m_backdrop->setObjectName(QStringLiteral("loadingBackdrop"));
    m_backdrop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_backdrop->setStyleSheet(QStringLiteral("QWidget { background-color: black; }"));
    auto* opacity = new QGraphicsOpacityEffect(m_backdrop);
    opacity->setOpacity(0.5);
    m_backdrop->setGraphicsEffect(opacity);
    layout->addWidget(m_backdrop);

    // Not in the layout: it lies over the backdrop from the top-left corner instead of beside it.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("loadingPanel"));
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_panel->setMinimumSize(630, 482);
    m_panel->setStyleSheet(QStringLiteral("QWidget { background-color: transparent; }"));
    auto* row = new QHBoxLayout(m_panel);

    m_whiteBox = new QWidget(m_panel);
    m_whiteBox->setObjectName(QStringLiteral("loadingBox"));
    m_whiteBox->setStyleSheet(
        QStringLiteral("QWidget { background-color: white; border-radius: 10px; border: 1px solid #fff; }"));
    m_whiteBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* shadow = new QGraphicsDropShadowEffect(m_whiteBox);
    shadow->setOffset(4, 4);
    m_whiteBox->setGraphicsEffect(shadow);
    row->addItem(spring());
    row->addWidget(m_whiteBox, 0, Qt::AlignCenter);
    row->addItem(spring());

    auto* column = new QVBoxLayout(m_whiteBox);
    m_spinner = new ProgressSpinner(m_whiteBox);
    // The spinner has a fixed size policy, so this size, given out through sizeHint(), is what the
    // column lays out.
    m_spinner->setSize(50, 50);
    m_spinner->setColor(QColor(0, 0, 0));
    m_titleLabel = new QLabel(QStringLiteral("Text label"), m_whiteBox);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel { color: black; font-size: 12px; font-weight: bold;}"));
    m_infoLabel = new QLabel(QStringLiteral("Info Label"), m_whiteBox);
    m_infoLabel->setStyleSheet(QStringLiteral("QLabel { color: black; font-size: 11px; }"));
    m_moreInfoLabel = new QLabel(QStringLiteral("More info label"), m_whiteBox);
    m_moreInfoLabel->setStyleSheet(QStringLiteral("QLabel { color: black; font-size: 11px; }"));
    column->addItem(spring());
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
    for (QLabel* label : { m_titleLabel, m_infoLabel, m_moreInfoLabel }) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label, 0, Qt::AlignCenter);
    }
    column->addItem(spring());
}

// Deleting the panel also deletes the box, the spinner and the labels. A deleted child leaves its
// parent's child list, so QWidget's own clean-up does not delete these two again.
LoadingWidget::~LoadingWidget()
{
    delete m_backdrop;
    delete m_panel;
}

// May be called again while shown: the texts change and the spinner starts over from its first
// position.
void LoadingWidget::showWidget(const QString& title, const QString& info, const QString& moreInfo)
{
    m_titleLabel->setText(title);
    m_infoLabel->setText(info);
    m_moreInfoLabel->setText(moreInfo);
    m_spinner->startAnimation();
    show();
}

void LoadingWidget::hideWidget()
{
    // Without this the spinner's timer would go on ticking behind the hidden overlay.
    m_spinner->stopAnimation();
    hide();
}

// The spinner still belongs to this widget; callers must not delete it.
ProgressSpinner* LoadingWidget::getSpinner() const { return m_spinner; }
