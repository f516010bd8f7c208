#ifndef VELLUMO_UI_SHARE_TAGNAMEWIDGET_H
#define VELLUMO_UI_SHARE_TAGNAMEWIDGET_H

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSignalMapper;
class TagNameButton;

// One recipient as a small tag: the name and an "x" that asks the owner to remove it. The tag never removes
// itself; the owner takes it out of its layout.
class TagNameWidget : public QWidget {
    Q_OBJECT
public:
    TagNameWidget(QString text, QString id, QWidget* parent);
    ~TagNameWidget() override;

    // Builds the label and the button; call it once.
    void createTag();

    void setText(const QString& text) { m_text = text; }
    void setId(const QString& id) { m_id = id; }
    QString getText() const { return m_text; }
    QString getId() const { return m_id; }

signals:
    void removeItem(QString removeId);

public slots:
    void onRemove(const QString& removeId);

protected:
    // Paints the style sheet's background and border, which a QWidget subclass does not by itself.
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_id;
    QSignalMapper* m_signalMapper;
    TagNameButton* m_removeButton = nullptr;
    QLabel* m_nameLabel = nullptr;
    QHBoxLayout* m_tagLayout;
};

#endif // VELLUMO_UI_SHARE_TAGNAMEWIDGET_H
