#ifndef VELLUMO_UI_VIEWS_TRANSFERPROGRESS_H
#define VELLUMO_UI_VIEWS_TRANSFERPROGRESS_H

#include <QPixmap>
#include <QWidget>

// A progress bar drawn from small picture strips: an overall bar with the current item's bar over it and an
// optional text line, or, in storage mode, how much of the storage is used (red above 80 % in the small set).
class TransferProgress : public QWidget {
public:
    TransferProgress(bool showText, bool big, QWidget* parent = nullptr);
    ~TransferProgress() override;

    void setValues(qint64 total, qint64 completed);
    void setCurrentValues(qint64 total, qint64 completed);
    void setTotal(qint64 total);
    void setTotalCompleted(qint64 completed);
    void setTotalFiles(int items);
    void setShowText(bool showText);
    void setIsStorageProgress(bool storage);

    qint64 getTotal() const { return m_total; }
    qint64 getCompleted() const { return m_completed; }
    qint64 getCurrentTotal() const { return m_currentTotal; }
    qint64 getCurrentCompleted() const { return m_currentCompleted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What a paint at the current width draws, so the arithmetic can be checked without reading pixels.
    static int percentOf(qint64 completed, qint64 total);
    static int widthOf(int innerWidth, qint64 completed, qint64 total);
    int innerWidth() const;
    int fillWidth() const;
    int currentWidth() const;
    bool drawsCurrent() const;
    bool usesHighFill() const;
    QString displayText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_items = 0;
    qint64 m_total = 100;
    qint64 m_completed = 0;
    qint64 m_currentTotal = 100;
    qint64 m_currentCompleted = 0;
    bool m_showText;
    bool m_storage = false;
    bool m_big;
    int m_barHeight = 0;
    QPixmap m_background;
    QPixmap m_highFill;
    QPixmap m_highFillEnd;
    QPixmap m_fill;
    QPixmap m_fillEnd;
    QPixmap m_currentFill;
    QPixmap m_currentFillEnd;
    QPixmap m_leftCap;
    QPixmap m_rightCap;
    int m_capsWidth = 0;
    int m_rightCapWidth = 0;
    int m_leftCapWidth = 0;
    int m_fillTop = 2;
    int m_fillShrink = 4;
};

#endif // VELLUMO_UI_VIEWS_TRANSFERPROGRESS_H
