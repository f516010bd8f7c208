/*
 * Builds the contents of two rows and shows one row at a time. The constructor puts three labels
 * and a bar into the progress row, and a check mark with a summary text into the normal row. The
 * count setters store their number and rebuild the summary through updateTexts. showProgressBars
 * clears the progress row when it brings it up, so texts and values for a new transfer have to be
 * set after that call, not before.
 */
#include "ui/views/statusbarcontroller.h"

#include "core/utility.h"
#include "ui/views/transferprogress.h"
#include "ui/views/utility_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel* plainLabel(QWidget* parent)
{
    // File and folder names come from other users' shares: never let a name be read as markup.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StatusBarController::StatusBarController(QWidget* normalRow, QWidget* progressRow, QObject* parent)
    : QObject(parent)
    , m_normalRow(normalRow)
    , m_normalGrid(qobject_cast<QGridLayout*>(normalRow->layout()))
    , m_progressRow(progressRow)
    , m_progressGrid(qobject_cast<QGridLayout*>(progressRow->layout()))
{
    // The initialiser list has already read both rows, so neither may be null. Each must carry a
    // QGridLayout by now, since qobject_cast yields null for another kind of layout, and the code
    // below uses both grids without a further check.
    Q_ASSERT(m_normalGrid && m_progressGrid);

    m_elapsedLabel = plainLabel(progressRow);
    m_leftLabel = plainLabel(progressRow);
    m_rightLabel = plainLabel(progressRow);
    m_progress = new TransferProgress(false, false, progressRow);
    m_leftLabel->setFont(StyleFont::tahoma(11));
    m_elapsedLabel->setFont(StyleFont::tahoma(11));
    m_rightLabel->setFont(StyleFont::tahoma(10));
    m_rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rightLabel->setMinimumWidth(100);
    m_rightLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_elapsedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The time keeps the room its text needs; a long file name beside it gives way instead.
    m_elapsedLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_leftLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_progress->setStyleSheet(QStringLiteral("background:transparent;"));

    m_progressTopBox = new QHBoxLayout;
    m_progressTopBox->addWidget(m_leftLabel, 1);
    m_progressTopBox->addWidget(m_elapsedLabel);
    m_progressBottomBox = new QHBoxLayout;
    m_progressBottomBox->addWidget(m_progress);
    m_progressBottomBox->addWidget(m_rightLabel, 0, Qt::AlignVCenter);
    // The name and the time share grid row 1, the bar and the right label row 2; row 0 gets
    // nothing here.
    m_progressGrid->addLayout(m_progressTopBox, 1, 0, Qt::AlignVCenter);
    m_progressGrid->addLayout(m_progressBottomBox, 2, 0, Qt::AlignVCenter);

    m_checkLabel = new QLabel(normalRow);
    m_checkLabel->setPixmap(
        Utility::getPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/White Check Mark_64.png"))
            .scaledToHeight(26, Qt::FastTransformation));
    m_checkLabel->setStyleSheet(QStringLiteral("background:transparent;"));
    m_textLabel = plainLabel(normalRow);
    m_textLabel->setStyleSheet(QStringLiteral("background:transparent; color: white;"));
    m_normalGrid->setSpacing(6);
    m_normalBox = new QHBoxLayout;
    m_normalBox->addWidget(m_checkLabel, 0, Qt::AlignLeft);
    m_normalBox->addWidget(m_textLabel, 0, Qt::AlignLeft);
    m_normalGrid->addLayout(m_normalBox, 0, 0, Qt::AlignLeft);

    m_elapsedLabel->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    m_rightLabel->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    m_leftLabel->setStyleSheet(QStringLiteral("background: transparent;color: white;"));

    // Needs m_textLabel, so it runs after the labels are built. The counts are still 0 and the
    // text reads "0 active folder(s) synced and up to date with this computer".
    updateTexts();
    progressRow->hide();
    normalRow->show();
}

StatusBarController::~StatusBarController() = default;

void StatusBarController::showProgressBars(bool show)
{
    // The rows can be deleted before this object, which turns the QPointers null. The labels go
    // with their row, so this test has to come before they are touched.
    if (!m_normalRow || !m_progressRow)
        return;
    if (show) {
        // The row's own flag, not isVisible(): that also depends on the window being on screen, and a hidden
        // window would then clear the labels on every progress signal.
        if (!m_progressRow->isHidden())
            return;
        // Cleared while the row is still hidden, so the figures of the previous transfer do not
        // show up again.
        resetProgressLabels();
        m_normalRow->hide();
        m_progressRow->show();
    } else {
        m_progressRow->hide();
        m_normalRow->show();
    }
}

void StatusBarController::resetProgressLabels()
{
    m_leftLabel->clear();
    m_rightLabel->clear();
    m_elapsedLabel->clear();
    // A total of 100 with nothing completed stands for an empty bar and avoids a total of zero.
    m_progress->setValues(100, 0);
    m_progress->setCurrentValues(100, 0);
}

void StatusBarController::setProgressBar(qint64 completed, qint64 total, qint64 currentCompleted, qint64 currentTotal)
{
    // The parameters come completed first, but TransferProgress takes the total first, so both
    // pairs are turned round here.
    m_progress->setValues(total, completed);
    m_progress->setCurrentValues(currentTotal, currentCompleted);
}

void StatusBarController::setLeftLabelText(const QString& text) { m_leftLabel->setText(text); }

void StatusBarController::setRightLabelText(const QString& text) { m_rightLabel->setText(text); }

void StatusBarController::setElapsedtext(const QString& text) { m_elapsedLabel->setText(text); }

void StatusBarController::setActiveFolderCount(int count)
{
    m_activeFolderCount = count;
    updateTexts();
}

void StatusBarController::setInactiveFolderCount(int count)
{
    m_inactiveFolderCount = count;
    updateTexts();
}

void StatusBarController::setFailedFileCount(int count)
{
    m_failedFileCount = count;
    updateTexts();
}

void StatusBarController::updateTexts()
{
    // Failed files replace the "up to date" wording instead of being added to it. With 3 active, 2
    // failed and 1 inactive the text is "3 active folder(s), 2 file(s) not synced, 1 inactive
    // folder(s)".
    QString text = m_failedFileCount > 0
        ? tr("%1 active folder(s), %2 file(s) not synced").arg(m_activeFolderCount).arg(m_failedFileCount)
        : tr("%1 active folder(s) synced and up to date with this computer").arg(m_activeFolderCount);
    if (m_inactiveFolderCount > 0)
        text += tr(", %1 inactive folder(s)").arg(m_inactiveFolderCount);
    m_textLabel->setText(text);
}
