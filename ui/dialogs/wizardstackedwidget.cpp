/*
 * Shows the wizard's pages and slides from one to the next by moving the old and the new page
 * together. The slide methods pick a target page and hand it to slideInWgt, which starts the
 * animation and marks the stack busy; animationDoneSlot makes the new page current and clears the
 * mark. The stack is also a relay: folder requests, language changes and page turns come from the
 * page builder, and the created signals carry the answers back to it.
 */
#include "ui/dialogs/wizardstackedwidget.h"

#include "ui/dialogs/wizardwidget.h"
#include "ui/dialogs/wizardwidgethelper.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

WizardStackedWidget::WizardStackedWidget(WizardType type, User* user, QString appFolderPath, QWidget* parent)
    : QStackedWidget(parent)
    , m_type(type)
    , m_helper(new WizardWidgetHelper(user, appFolderPath, nullptr))
{
}

WizardStackedWidget::~WizardStackedWidget()
{
    // The pages first, in the order they came: their buttons are connected to the page builder, which must
    // outlive them.
    const QList<QWidget*> pages = m_pages;
    // Emptied before the deletes, so the member list holds no dead pages while they run.
    m_pages.clear();
    for (QWidget* page : pages)
        delete page;
    // The helper was made without a parent, so nothing else frees it.
    delete m_helper;
}

void WizardStackedWidget::createWizardWidgets()
{
    if (m_type == WelcomeWizard)
        handleCreateWelcomeWizard();
}

void WizardStackedWidget::handleCreateWelcomeWizard()
{
    // These connections must stand before the pages are built: filling the language box on the
    // first page already emits localeChanged.
    connect(m_helper, &WizardWidgetHelper::createPhotosFolder, this, &WizardStackedWidget::createPhotosFolder);
    connect(m_helper, &WizardWidgetHelper::createMusicFolder, this, &WizardStackedWidget::createMusicFolder);
    connect(m_helper, &WizardWidgetHelper::createMoviesFolder, this, &WizardStackedWidget::createMoviesFolder);
    connect(m_helper, &WizardWidgetHelper::pageNext, this, &WizardStackedWidget::slideInNext);
    connect(m_helper, &WizardWidgetHelper::localeChanged, this, &WizardStackedWidget::localeChanged);
    connect(this, &WizardStackedWidget::createdMusicFolder, m_helper, &WizardWidgetHelper::onCreatedMusicFolder);
    connect(this, &WizardStackedWidget::createdPhotosFolder, m_helper, &WizardWidgetHelper::onCreatedPhotosFolder);
    connect(this, &WizardStackedWidget::createdMoviesFolder, m_helper, &WizardWidgetHelper::onCreatedMoviesFolder);

    // The order here is the page index: 0 for the device name, 1 for the blue folder, then 2 to 4
    // for photos, music and movies.
    addPage(m_helper->createDeviceNameWidget(this));
    addPage(m_helper->createBlueFolderWidget(this));
    addPage(m_helper->createPhotosWidget(this));
    addPage(m_helper->createMusicWidget(this));
    addPage(m_helper->createMoviesWidget(this));
    update();
}

void WizardStackedWidget::addPage(QWidget* page)
{
    m_pages.append(page);
    addWidget(page);
}

int WizardStackedWidget::getCurrentPage() const { return currentIndex(); }

int WizardStackedWidget::getPageCount() const { return m_pages.size() - 1; }

void WizardStackedWidget::updateTexts()
{
    for (QWidget* page : qAsConst(m_pages)) {
        // The blue folder page is a plain QWidget, so the cast gives null and it is passed over.
        if (auto* wizardPage = qobject_cast<WizardWidget*>(page))
            wizardPage->updateTexts();
    }
}

void WizardStackedWidget::setSpeed(int speed) { m_speed = speed; }

void WizardStackedWidget::setAnimation(QEasingCurve::Type animationtype) { m_animationType = animationtype; }

void WizardStackedWidget::setWrap(bool wrap) { m_wrap = wrap; }

void WizardStackedWidget::slideInNext()
{
    const int now = currentIndex();
    const int count = this->count();
    if (!m_wrap && now >= count - 1)
        return;
    int target = now + 1;
    t_direction direction = AUTOMATIC;
    if (target > count - 1) {
        // Reached only with wrapping on: from page 4 of 5 the target 5 becomes 0. The direction is
        // set by hand because the automatic choice would see a lower index and slide backwards.
        target = count > 0 ? target % count : 0;
        direction = RIGHT2LEFT;
    }
    slideInWgt(widget(target), direction);
}

void WizardStackedWidget::slideInPrev()
{
    const int now = currentIndex();
    const int count = this->count();
    if (!m_wrap && now <= 0)
        return;
    int target = now - 1;
    t_direction direction = AUTOMATIC;
    if (now == 0) {
        // With 5 pages, (0 - 1 + 5) % 5 gives 4, the last page.
        target = count > 0 ? (now - 1 + count) % count : 0;
        direction = LEFT2RIGHT;
    }
    slideInWgt(widget(target), direction);
}

void WizardStackedWidget::slideInIdx(int idx, WizardStackedWidget::t_direction direction)
{
    const int count = this->count();
    if (count <= 0)
        return;
    if (idx >= count) {
        // An index past the end wraps whatever m_wrap says, and replaces the caller's direction: 7
        // of 5 pages becomes 2. Likewise -7 becomes 3.
        idx = idx % count;
        direction = RIGHT2LEFT;
    } else if (idx < 0) {
        // The remainder of a negative index stays negative in C++; bring it into range.
        idx = ((idx + count) % count + count) % count;
        direction = LEFT2RIGHT;
    }
    slideInWgt(widget(idx), direction);
}

void WizardStackedWidget::slideInIdx(int idx) { slideInIdx(idx, AUTOMATIC); }

void WizardStackedWidget::slideInWgt(QWidget* next, WizardStackedWidget::t_direction direction)
{
    if (m_busy || !next)
        return;
    m_busy = true;

    const int now = currentIndex();
    const int nextIndex = indexOf(next);
    if (now == nextIndex || nextIndex < 0) {
        m_busy = false;
        return;
    }
    if (direction == AUTOMATIC)
        direction = now < nextIndex ? RIGHT2LEFT : LEFT2RIGHT;

    const int width = frameRect().width();
    const int height = frameRect().height();
    next->setGeometry(0, 0, width, height);
    // The offset is the way both pages travel, with its sign reversed for LEFT2RIGHT by the
    // subtraction below only for the new page's start. At width 600, RIGHT2LEFT gives -600: the
    // new page starts at 600 and ends at 0, while the old one goes from 0 to -600.
    const QPoint offset = direction == LEFT2RIGHT ? QPoint(width, 0) : QPoint(-width, 0);

    QWidget* current = widget(now);
    const QPoint pnext = next->pos();
    const QPoint pnow = current ? current->pos() : QPoint();
    m_pnow = pnow;

    next->move(pnext - offset);
    next->show();
    next->raise();

    auto* group = new QParallelAnimationGroup(this);
    if (current) {
        auto* out = new QPropertyAnimation(current, "pos", group);
        out->setDuration(m_speed);
        out->setEasingCurve(m_animationType);
        out->setStartValue(pnow);
        out->setEndValue(pnow + offset);
        group->addAnimation(out);
    }
    auto* in = new QPropertyAnimation(next, "pos", group);
    in->setDuration(m_speed);
    in->setEasingCurve(m_animationType);
    in->setStartValue(pnext - offset);
    in->setEndValue(pnext);
    group->addAnimation(in);

    connect(group, &QParallelAnimationGroup::finished, this, &WizardStackedWidget::animationDoneSlot);
    m_now = now;
    m_next = nextIndex;
    // The group frees itself and its two animations when it stops; the stack keeps no reference to it.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void WizardStackedWidget::animationDoneSlot()
{
    // The index changes only now, so getCurrentPage gives the old page during a slide.
    setCurrentIndex(m_next);
    if (QWidget* old = widget(m_now)) {
        old->hide();
        // The slide left the old page outside the frame; its saved position is restored for its
        // next showing.
        old->move(m_pnow);
    }
    // Cleared before the signal, so a listener can start the next slide from it.
    m_busy = false;
    emit animationFinished();
}
