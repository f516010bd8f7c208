#ifndef VELLUMO_UI_VIEWS_PROGRESSSPINNER_H
#define VELLUMO_UI_VIEWS_PROGRESSSPINNER_H

#include <QColor>
#include <QWidget>

// A round busy indicator: twelve rounded bars, the brightest turning on by 30 degrees a step.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    // The bars of a spinner whose smaller side is `side` pixels.
    struct BarGeometry {
        int outerRadius;
        int innerRadius;
        int length;
        int width;
        int cornerRadius;
    };
    static BarGeometry barGeometry(int side);

    explicit ProgressSpinner(QWidget* parent = nullptr);
    ~ProgressSpinner() override;

    bool isAnimated() const;
    bool isDisplayedWhenStopped() const;
    int getAngle() const;
    int getAnimationDelay() const;
    QColor getColor() const;
    void setSize(int width, int height);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(QColor color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_width = 140;
    int m_height = 140;
    int m_angle = 0;
    int m_timerId = -1;
    int m_delay = 100;
    bool m_displayedWhenStopped = false;
    QColor m_color = Qt::blue;
};

#endif // VELLUMO_UI_VIEWS_PROGRESSSPINNER_H
