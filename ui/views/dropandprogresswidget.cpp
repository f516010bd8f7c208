/*
 * Shows either a main page with two texts or a progress page, and takes dropped files. Both pages
 * sit in one layout with one of them hidden: the setters for progress data bring up the progress
 * page and setMainTexts brings back the main one, so callers need no separate switch.
 * resetProgress clears the values but leaves the visible page as it is. A drag with URLs swaps the
 * style sheet for a highlight built from the object name, and the saved sheet returns when the
 * drag leaves.
 */
#include "ui/views/dropandprogresswidget.h"

#include "core/utility.h"
#include "ui/views/transferprogress.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyleOption>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Names of dropped and uploaded files come from disk and other users: they are shown as text, never as markup.
QLabel* rowLabel(QWidget* parent, const QString& sheet)
{
    auto* label = new QLabel(parent);
    // QLabel's default format guesses whether a text is rich text, so the format is fixed before a
    // name is put in.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(sheet);
    return label;
}

}

DropAndProgressWidget::DropAndProgressWidget(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    // The highlight sheet selects the widget by its name.
    setObjectName(QStringLiteral("dropAndProgressWidget"));

    m_mainPage = new QWidget(this);
    auto* mainLayout = new QVBoxLayout(m_mainPage);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new QLabel(m_mainPage);
    m_textLabel = new QLabel(m_mainPage);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPointSize(14);
    QFont textFont(QStringLiteral("Tahoma"));
    textFont.setPointSize(8);
    m_titleLabel->setFont(titleFont);
    m_textLabel->setFont(textFont);
    for (QLabel* label : { m_titleLabel, m_textLabel }) {
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("background:transparent;"));
        label->setAlignment(Qt::AlignCenter);
    }
    // This spacer and its twin below the texts share the spare height equally, which keeps the
    // texts in the vertical middle.
    mainLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mainLayout->addWidget(m_titleLabel);
    mainLayout->addWidget(m_textLabel);
    mainLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_progressPage = new QWidget(this);
    // A sheet without a selector applies to the children too, so the 6px side margins also reach
    // the row labels, whose own sheets set no margin.
    m_progressPage->setStyleSheet(QStringLiteral("background:transparent;margin-left:6px;margin-right:6px;"));
    auto* grid = new QGridLayout(m_progressPage);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString plain = QStringLiteral("background:transparent;");
    m_abortButton = new QPushButton(m_progressPage);
    m_rowOneLeft = rowLabel(m_progressPage, plain + QStringLiteral("font-size:11px;font-weight:bold;"));
    m_rowOneRight = rowLabel(m_progressPage, plain + QStringLiteral("font-size:11px;font-weight:bold;"));
    m_overallProgress = new TransferProgress(false, false, m_progressPage);
    m_overallProgress->setStyleSheet(plain);
    m_rowTwoLeft = rowLabel(m_progressPage, plain + QStringLiteral("font-size:11px;"));
    m_rowTwoMiddle = rowLabel(m_progressPage, plain + QStringLiteral("font-size:11px;font-style:italic;"));
    m_rowTwoRight = rowLabel(m_progressPage, plain + QStringLiteral("font-size:11px;"));
    // It belongs to the widget itself and to no layout; unless hidden, it would appear at the
    // widget's top left corner, over the page.
    m_currentProgress = new TransferProgress(false, false, this);
    m_currentProgress->setStyleSheet(plain);
    m_currentProgress->hide();
    m_elapsedLabel = rowLabel(m_progressPage, plain + QStringLiteral("font-size:10px;"));
    // Expanding lets the right-hand texts take the spare width ahead of the left ones, and the
    // alignment keeps them at the right edge.
    for (QLabel* right : { m_rowOneRight, m_rowTwoRight }) {
        right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    // The grid has three columns because row two holds three texts. Row one's right text spans the
    // last two, and the bar and the bottom row span all three.
    grid->addWidget(m_rowOneLeft, 1, 0);
    grid->addWidget(m_rowOneRight, 1, 1, 1, 2);
    grid->addWidget(m_rowTwoLeft, 2, 0, Qt::AlignBottom);
    grid->addWidget(m_rowTwoMiddle, 2, 1, Qt::AlignBottom);
    grid->addWidget(m_rowTwoRight, 2, 2, Qt::AlignBottom);
    auto* barRow = new QHBoxLayout;
    barRow->setSpacing(0);
    barRow->addItem(new QSpacerItem(6, 6, QSizePolicy::Fixed, QSizePolicy::Fixed));
    barRow->addWidget(m_overallProgress);
    barRow->addItem(new QSpacerItem(6, 6, QSizePolicy::Fixed, QSizePolicy::Fixed));
    grid->addLayout(barRow, 3, 0, 1, 3);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(0);
    bottomRow->addWidget(m_elapsedLabel);
    bottomRow->addItem(new QSpacerItem(6, 6, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottomRow->addWidget(m_abortButton);
    grid->addLayout(bottomRow, 4, 0, 1, 3);
    m_abortButton->setText(tr("Abort Upload"));
    Utility::styleButton(m_abortButton, Utility::LinkButton);
    // Signal is connected to signal: the widget stops nothing itself, so ending the upload is up
    // to whoever listens to abortProgress.
    connect(m_abortButton, &QPushButton::clicked, this, &DropAndProgressWidget::abortProgress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainPage);
    layout->addWidget(m_progressPage);

    // The %1 stays open until a drag enters and is filled from objectName() then, so a widget
    // renamed after construction is still selected.
    m_highlightSheet = QStringLiteral("QWidget#%1 { background: qlineargradient(x1:0, y1:1, x2:0, y2:0, "
                                      "stop:0 rgba(0, 196, 0, 255), stop:1 rgba(0, 236, 0, 255)); "
                                      "border-top: 1px solid #888; border-radius: 10px; }");
    // Until here neither page is hidden, and both would show one above the other.
    showMain();
}

DropAndProgressWidget::~DropAndProgressWidget() = default;

void DropAndProgressWidget::setDefaultTexts(const QString& title, const QString& text)
{
    // The defaults are stored even when empty, but an empty one has no effect on a later reset:
    // the label keeps the text it had.
    m_defaultTitle = title;
    m_defaultText = text;
    setMainTexts(title, text);
}

void DropAndProgressWidget::resetToDefaultTexts() { setMainTexts(m_defaultTitle, m_defaultText); }

void DropAndProgressWidget::setMainTexts(const QString& title, const QString& text)
{
    // An empty argument leaves its label alone: an empty title with the text "Done" changes the
    // second line only. A label therefore cannot be cleared through this method, but the main page
    // comes up in any case.
    if (!title.isEmpty())
        m_titleLabel->setText(title);
    if (!text.isEmpty())
        m_textLabel->setText(text);
    showMain();
}

void DropAndProgressWidget::showMain()
{
    m_progressPage->hide();
    m_mainPage->show();
}

void DropAndProgressWidget::showProgressPage()
{
    m_mainPage->hide();
    m_progressPage->show();
}

void DropAndProgressWidget::showProgressBars() { showProgressPage(); }

void DropAndProgressWidget::setRowOneTexts(const QString& left, const QString& right)
{
    m_rowOneLeft->setText(left);
    m_rowOneRight->setText(right);
    showProgressPage();
}

void DropAndProgressWidget::setRowTwoTexts(const QString& left, const QString& middle, const QString& right)
{
    m_rowTwoLeft->setText(left);
    m_rowTwoMiddle->setText(middle);
    m_rowTwoRight->setText(right);
    showProgressPage();
}

void DropAndProgressWidget::setProgressValues(qint64 total, qint64 completed)
{
    m_overallProgress->setValues(total, completed);
    showProgressPage();
}

void DropAndProgressWidget::setProgressTotalFiles(int files)
{
    m_overallProgress->setTotalFiles(files);
    showProgressPage();
}

QString DropAndProgressWidget::elapsedText(qint64 elapsedSeconds, qint64 secondsLeft)
{
    // Zero or a negative value means there is no estimate, and the elapsed time is shown instead.
    // With an estimate elapsedSeconds is ignored, and the flag passed to formatSeconds flips at
    // one minute: false for 59 seconds left, true for 60.
    if (secondsLeft <= 0)
        return tr("Total Elapsed Time: %1").arg(Utility::formatSeconds(elapsedSeconds, false));
    return tr("Total estimated time left: %1").arg(Utility::formatSeconds(secondsLeft, secondsLeft > 59));
}

void DropAndProgressWidget::setElapsedTime(qint64 elapsedSeconds, qint64 secondsLeft)
{
    m_elapsedLabel->setText(elapsedText(elapsedSeconds, secondsLeft));
    showProgressPage();
}

void DropAndProgressWidget::resetProgress()
{
    for (QLabel* label : rowLabels())
        label->clear();
    // Cleared separately because rowLabels() does not include it.
    m_elapsedLabel->clear();
    // The bars are set directly, not through setProgressValues, which would bring up the progress
    // page. The total is 100 rather than 0, so the bars get no zero total from a reset.
    m_overallProgress->setValues(100, 0);
    m_currentProgress->setValues(100, 0);
}

QList<QLabel*> DropAndProgressWidget::rowLabels() const
{
    return { m_rowOneLeft, m_rowOneRight, m_rowTwoLeft, m_rowTwoMiddle, m_rowTwoRight };
}

void DropAndProgressWidget::paintEvent(QPaintEvent*)
{
    // Drawn through the style, so that a style sheet's background applies to this plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void DropAndProgressWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Returning without accepting refuses the drag, so no leave or drop follows here and there is
    // no sheet to restore. Any kind of URL passes, web links included; dropEvent sorts those out.
    if (!event->mimeData()->hasUrls())
        return;
    // Taken before the highlight goes on, since this is the sheet put back later.
    m_savedSheet = styleSheet();
    setStyleSheet(m_highlightSheet.arg(objectName()));
    update();
    event->acceptProposedAction();
}

void DropAndProgressWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    setStyleSheet(m_savedSheet);
    update();
}

void DropAndProgressWidget::dropEvent(QDropEvent* event)
{
    if (objectName() == QLatin1String("centralWidget"))
        return;
    setStyleSheet(m_savedSheet);
    qDebug() << "urls from DragAndDropWidget!";
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls) {
        // A link from a browser has no local path; an empty one would name no file at all.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // Emitted even when nothing local was dropped: a drop of web links alone arrives as an empty
    // list.
    emit droppedUrls(paths);
}
