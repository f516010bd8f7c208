/*
 * Shows a name beside an "x" button and turns a click on the "x" into the removeItem signal with
 * the tag's id. The constructor makes just the layout and the mapper; createTag makes the visible
 * parts and joins the click to the mapper, then to onRemove. The label text and the mapped id are
 * copied in createTag, so a later setText or setId changes neither what is shown nor what is sent.
 */
#include "ui/share/tagnamewidget.h"

#include "ui/share/tagnamebutton.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalMapper>
#include <QStyleOption>

TagNameWidget::TagNameWidget(QString text, QString id, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_id(std::move(id))
    , m_signalMapper(new QSignalMapper(this))
    , m_tagLayout(new QHBoxLayout(this))
{
}

TagNameWidget::~TagNameWidget() = default;

void TagNameWidget::createTag()
{
    m_removeButton = new TagNameButton(QStringLiteral("x"), m_text, this);
    m_nameLabel = new QLabel(this);
    // Recipient names are typed by the user or come from the service: never markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setText(m_text);
    m_nameLabel->setStyleSheet(QStringLiteral("border: 0px solid white; border-radius:0px;padding-right:2px;"
                                              "padding-bottom:-2px;margin:0px;background:transparent;"
                                              "font-family:Tahoma;font-size:11px;"));
    m_removeButton->setStyleSheet(QStringLiteral("border: 0px solid white; padding:0px;border-radius:0px;margin:0px;"
                                                 "padding-bottom:6px;padding-right:4px; padding-left:3px;"
                                                 "background:transparent;color:gray;font-weight:bold;"));
    m_tagLayout->addWidget(m_nameLabel, 0);
    m_tagLayout->addWidget(m_removeButton, 0);
    m_tagLayout->setContentsMargins(0, 0, 0, 0);
    m_tagLayout->setSpacing(0);
    setLayout(m_tagLayout);
    setObjectName(QStringLiteral("tagNameWidget"));

    const QRect button = m_removeButton->geometry();
    const QRect label = m_nameLabel->geometry();
    qDebug() << "btn" << button << button.right() << "right"
             << "left" << button.left();
    qDebug() << "lbl" << label << label.right() << "right"
             << "left" << label.left();

    // The map() overload without arguments looks up its sender, so it has to be reached through
    // the button's signal; a direct call would find no mapping.
    connect(m_removeButton, &QPushButton::clicked, m_signalMapper, qOverload<>(&QSignalMapper::map));
    // With m_id "42", a click makes the mapper emit mappedString("42"), and removeItem passes on
    // the same string.
    m_signalMapper->setMapping(m_removeButton, m_id);
    connect(m_signalMapper, &QSignalMapper::mappedString, this, &TagNameWidget::onRemove);
}

void TagNameWidget::onRemove(const QString& removeId) { emit removeItem(removeId); }

void TagNameWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
