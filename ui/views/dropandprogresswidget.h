#ifndef VELLUMO_UI_VIEWS_DROPANDPROGRESSWIDGET_H
#define VELLUMO_UI_VIEWS_DROPANDPROGRESSWIDGET_H

#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TransferProgress;

// A drop target for files that turns into an upload progress display: a main page with a title and a line of
// text, and a progress page with two rows of labels, a bar, the elapsed time and an "Abort Upload" link.
class DropAndProgressWidget : public QWidget {
    Q_OBJECT
public:
    explicit DropAndProgressWidget(QWidget* parent = nullptr);
    ~DropAndProgressWidget() override;

    void setDefaultTexts(const QString& title, const QString& text);
    void resetToDefaultTexts();
    void setMainTexts(const QString& title, const QString& text);
    void showMain();

    void showProgressBars();
    void setRowOneTexts(const QString& left, const QString& right);
    void setRowTwoTexts(const QString& left, const QString& middle, const QString& right);
    void setProgressValues(qint64 total, qint64 completed);
    void setProgressTotalFiles(int files);
    void setElapsedTime(qint64 elapsedSeconds, qint64 secondsLeft);
    void resetProgress();

    // The elapsed label's text for these times.
    static QString elapsedText(qint64 elapsedSeconds, qint64 secondsLeft);

    QWidget* mainPage() const { return m_mainPage; }
    QWidget* progressPage() const { return m_progressPage; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* textLabel() const { return m_textLabel; }
    QList<QLabel*> rowLabels() const;
    QLabel* elapsedLabel() const { return m_elapsedLabel; }
    QPushButton* abortButton() const { return m_abortButton; }
    TransferProgress* progressBar() const { return m_overallProgress; }

signals:
    void abortProgress();
    void droppedUrls(QStringList uris);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showProgressPage();

    QString m_highlightSheet;
    QString m_savedSheet;
    QString m_defaultTitle;
    QString m_defaultText;
    QWidget* m_mainPage;
    QLabel* m_titleLabel;
    QLabel* m_textLabel;
    QWidget* m_progressPage;
    QPushButton* m_abortButton;
    QLabel* m_rowOneLeft;
    QLabel* m_rowOneRight;
    TransferProgress* m_overallProgress;
    QLabel* m_rowTwoLeft;
    QLabel* m_rowTwoMiddle;
    QLabel* m_rowTwoRight;
    // Reset with the overall bar but never placed on the page.
    TransferProgress* m_currentProgress;
    QLabel* m_elapsedLabel;
};

#endif // VELLUMO_UI_VIEWS_DROPANDPROGRESSWIDGET_H
