#ifndef VELLUMO_UI_VIEWS_STATUSBARCONTROLLER_H
#define VELLUMO_UI_VIEWS_STATUSBARCONTROLLER_H

#include <QObject>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QWidget;
class TransferProgress;

// Fills the two rows of the window's bottom area it is handed (each already carries a grid layout) and
// switches between them: "all synced" with the folder counts, or what is being synchronised with a bar.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    StatusBarController(QWidget* normalRow, QWidget* progressRow, QObject* parent = nullptr);
    ~StatusBarController() override;

    void showProgressBars(bool show);
    void resetProgressLabels();
    void setProgressBar(qint64 completed, qint64 total, qint64 currentCompleted, qint64 currentTotal);
    void setLeftLabelText(const QString& text);
    void setRightLabelText(const QString& text);
    void setElapsedtext(const QString& text);
    void setActiveFolderCount(int count);
    void setInactiveFolderCount(int count);
    void setFailedFileCount(int count);
    void updateTexts();

    QLabel* leftLabel() const { return m_leftLabel; }
    QLabel* rightLabel() const { return m_rightLabel; }
    QLabel* elapsedLabel() const { return m_elapsedLabel; }
    QLabel* normalTextLabel() const { return m_textLabel; }
    TransferProgress* progressBar() const { return m_progress; }

private:
    int m_inactiveFolderCount = 0;
    int m_activeFolderCount = 0;
    int m_failedFileCount = 0;
    QPointer<QWidget> m_normalRow;
    QGridLayout* m_normalGrid = nullptr;
    QPointer<QWidget> m_progressRow;
    QGridLayout* m_progressGrid = nullptr;
    // The rows' widgets take these over as children, so they go with the rows, whichever outlives the other.
    QLabel* m_elapsedLabel = nullptr;
    QLabel* m_leftLabel = nullptr;
    QLabel* m_rightLabel = nullptr;
    QHBoxLayout* m_progressTopBox = nullptr;
    QHBoxLayout* m_progressBottomBox = nullptr;
    TransferProgress* m_progress = nullptr;
    QLabel* m_checkLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QHBoxLayout* m_normalBox = nullptr;
};

#endif // VELLUMO_UI_VIEWS_STATUSBARCONTROLLER_H
