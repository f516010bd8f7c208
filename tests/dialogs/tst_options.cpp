/*
 * Drives the settings dialog Options as a user and as its owner would, and checks what it shows,
 * returns and reports. A new dialog is built before each test or data row and destroyed after it,
 * while the client, the parent window and a folder of translation files are shared by the whole
 * run. The tests set the dialog up through its setters or by clicking child widgets found by
 * object name, start listening for signals, act, and then compare getters, widgets and the
 * collected reports. Listening starts after the set-up, since several setters report too. Message
 * boxes are read back from a scripted prompt, and web links from a URL handler.
 */
#include "core/utility.h"
#include "service/vellumounthreaded.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/servicefixture.h"
#include "tests/common/widgetshots.h"
#include "ui/dialogs/options.h"
#include "ui/views/transferprogress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Every report of the window, by signal name, in order.
class Reports : public QObject {
    Q_OBJECT
public:
    // Records from the moment it is built, so a test makes it after its preparing calls; whatever
    // the dialog reported earlier is not in the list.
    explicit Reports(Options* options)
    {
        // Giving this as the context object ends the connections when Reports is destroyed. The
        // dialog lives longer than a test's local Reports, and a later signal would otherwise
        // write to a list that is gone.
        connect(options, &Options::updateSettings, this, [this] { names << "settings"; });
        connect(options, &Options::updateSpeedLimit, this, [this] { names << "speed"; });
        connect(options, &Options::updateAutoUpdateSetting, this, [this] { names << "icon"; });
        connect(options, &Options::updateLocaleSettings, this, [this] { names << "locale"; });
        connect(options, &Options::updateScheduleSettings, this, [this] { names << "schedule"; });
        connect(options, &Options::updateBalloonSettings, this, [this] { names << "balloon"; });
    }
    // Public so that a test can clear it between two steps and compare the reports of the second
    // step alone.
    QStringList names;
};

// Takes the place of the browser for https links while it lives. The handler is registered for the
// whole program, so the destructor has to give it back; otherwise a later link would be sent to a
// destroyed object.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is called by method name through the meta-object system, so open() must remain a
    // slot taking one QUrl, and renaming it means changing this string as well.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The weekdays in German, as a loaded translation would give them.
class GermanDays : public QTranslator {
public:
    // A null string tells Qt that this translator has no answer, and the lookup ends with the
    // source text. That holds for other contexts and for texts of Options that are not weekdays,
    // so those stay English in the test.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "Options") != 0)
            return QString();
        static const QHash<QString, QString> days { { "Monday", "Montag" }, { "Tuesday", "Dienstag" },
            { "Wednesday", "Mittwoch" }, { "Thursday", "Donnerstag" }, { "Friday", "Freitag" },
            { "Saturday", "Samstag" }, { "Sunday", "Sonntag" } };
        // A text missing from the table yields a default-built QString, which is null and
        // therefore counts as untranslated.
        return days.value(QString::fromLatin1(source));
    }
    // No file is loaded, so the base class would call this translator empty, and
    // installTranslator() sends no language change for an empty one. Without this override the
    // dialog would never be told to renew its texts.
    bool isEmpty() const override { return false; }
};

}

// Holds the shared surroundings and one dialog at a time. The dialog is declared last, so it is
// destroyed before the client and the parent window it was given.
class TestOptions : public QObject {
    Q_OBJECT

    QTemporaryDir m_app;
    // Parent of the dialogs. As a widget it needs a running QApplication, which QTEST_MAIN creates
    // before it creates this test object.
    QWidget m_window;
    VellumoUnthreaded m_client;
    // Owns the dialog although the dialog also has a parent. Deleting a child takes it off its
    // parent's list, so m_window does not delete it a second time.
    std::unique_ptr<Options> m_options;

    // The name and the type must both match a widget in the dialog: findChild() returns null
    // otherwise, and the callers use the result at once.
    template <typename T> T* child(const char* name) { return m_options->findChild<T*>(name); }
    QLineEdit* speedEdit() { return child<QLineEdit>("customSpeedEdit"); }

    // Replaces the current dialog with a shown one that reads its languages from below appFolder.
    // The new dialog is built before the old one is deleted, so both exist for a moment when a
    // test calls this after init(). The returned pointer stays owned by m_options.
    Options* make(const QString& appFolder)
    {
        m_options = std::make_unique<Options>(&m_client, nullptr, appFolder, &m_window);
        // The tests check isVisible() to tell an open window from a closed one, and that is true
        // only after the dialog has been shown.
        m_options->show();
        return m_options.get();
    }

private slots:
    void initTestCase()
    {
        Utility::initializeLanguages();
        QVERIFY(QDir().mkpath(m_app.path() + QStringLiteral("/locale")));
        // The files stay empty, as the language list is tested by file name. Two of them must give
        // no entry: "xx.qm", whose code has no language name, and "readme.txt", which is no
        // translation file. languages() checks the list that results.
        for (const char* name : { "de.qm", "fr.qm", "xx.qm", "readme.txt" }) {
            QFile file(m_app.path() + QStringLiteral("/locale/") + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        m_window.setGeometry(100, 100, 800, 600);
        // The address ends in a slash, and pricingPage() expects the language code to follow it
        // directly, with no second slash.
        m_client.setWebAddress(QStringLiteral("https://web.example.org/"));
    }

    // Runs before each data row too, so a row starts from an untouched dialog whatever the row
    // before it chose.
    void init() { make(m_app.path()); }
    void cleanup() { m_options.reset(); }

    // As built: nothing chosen reads as no limit, the scheduler is off, English is the language.
    void defaults()
    {
        // No speed radio is checked at this point, as the loop below confirms, so MaxSpeed is the
        // getter's answer to "no choice made".
        QCOMPARE(m_options->getSpeedLimitType(), Options::MaxSpeed);
        // -1 stands for a field that holds no number; here the field is still empty.
        QCOMPARE(m_options->getCustomUploadSpeed(), -1);
        for (const char* radio : { "defaultSpeedRadio", "maxSpeedRadio", "customSpeedRadio", "automaticRadio",
                 "notifyRadio", "weeklyRadio" })
            QVERIFY2(!child<QRadioButton>(radio)->isChecked(), radio);
        // Neither icon radio is checked, yet the getter has to name one of the two types, and it
        // names NotifyUpdate.
        QCOMPARE(m_options->getAutoUpdateType(), Options::NotifyUpdate);
        // Daily is likewise the answer while weeklyRadio is unchecked.
        QVERIFY(m_options->isDaily());
        QCOMPARE(m_options->getTimeIndex(), 0);
        QCOMPARE(m_options->getDayIndex(), 0);
        QVERIFY(!m_options->useScheduler());
        QVERIFY(!m_options->isAutostartApp());
        QVERIFY(!m_options->isBalloonHidden());
        QCOMPARE(m_options->getLocale(), QStringLiteral("en"));
        QCOMPARE(m_options->windowTitle(), QStringLiteral("Application Settings"));
        // The index in a time list is the hour itself: 24 entries, with index 23 reading "23:00".
        // Days count from Monday at 0 to Sunday at 6. setScheduleTime() and the getters use these
        // same indexes.
        QCOMPARE(child<QComboBox>("dailyTimeCombo")->count(), 24);
        QCOMPARE(child<QComboBox>("weeklyTimeCombo")->itemText(23), QStringLiteral("23:00"));
        QCOMPARE(child<QComboBox>("weeklyDayCombo")->itemText(6), QStringLiteral("Sunday"));
        QVERIFY(!child<QComboBox>("weeklyDayCombo")->isEnabled());
        QVERIFY(child<QPushButton>("cancelButton")->isHidden());
        QCOMPARE(m_options->size(), QSize(635, 415));
        // The custom field reads as a number whatever its range; "Close" alone judges the range.
        child<QRadioButton>("customSpeedRadio")->click();
        // Text that is no number and an empty field both read as -1, while "-5" and "100001" come
        // back as typed although closing the window would refuse them.
        for (const auto& [text, speed] : std::initializer_list<std::pair<const char*, int>> {
                 { "0", 0 }, { "-5", -5 }, { "100001", 100001 }, { "abc", -1 }, { "", -1 } }) {
            speedEdit()->setText(QString::fromLatin1(text));
            QCOMPARE(m_options->getCustomUploadSpeed(), speed);
        }
    }

    // The accepted range is 1 to 100000 with both ends included, so the rows sit on its edges:
    // 100000 closes the window, 100001 gets the message about the maximum, and 0 gets the message
    // about a positive value. Text that is no number gets that second message too.
    void closeChecksCustomSpeed_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // "" when the window closes
        const QString positive = QStringLiteral("Please enter a valid custom speed limit (positive integer value).");
        QTest::newRow("100000") << "customSpeedRadio"
                                << "100000" << QString();
        QTest::newRow("100001") << "customSpeedRadio"
                                << "100001"
                                << "The maximum allowed speed limit is 100000.";
        QTest::newRow("0") << "customSpeedRadio"
                           << "0" << positive;
        QTest::newRow("-5") << "customSpeedRadio"
                            << "-5" << positive;
        QTest::newRow("abc") << "customSpeedRadio"
                             << "abc" << positive;
        // An empty field is refused like letters are. In the row after this one the field ends up
        // holding "100000", the highest value allowed, so the window closes.
        QTest::newRow("empty") << "customSpeedRadio" << QString() << positive;
        // The field takes six characters: the seventh digit never arrives.
        QTest::newRow("seven digits typed") << "customSpeedRadio"
                                            << "1000009" << QString();
        // The range counts only while Custom is chosen. Under Min or Max the same unusable text
        // stays in the field and the window closes without a question.
        QTest::newRow("Min with letters") << "defaultSpeedRadio"
                                          << "abc" << QString();
        QTest::newRow("Max with 0") << "maxSpeedRadio"
                                    << "0" << QString();
    }

    // Types a value, presses "Close" and checks one of two outcomes: the dialog is accepted in
    // silence, or it stays open with one message and the field ready for a new value.
    void closeChecksCustomSpeed()
    {
        QFETCH(QString, radio);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        QSignalSpy accepted(m_options.get(), &QDialog::accepted);
        // A disabled field ignores keys, and choosing Min disables it. Custom is therefore clicked
        // first to allow typing, and the radio the row asks for is clicked only when the text is
        // in.
        child<QRadioButton>("customSpeedRadio")->click();
        speedEdit()->clear();
        // Sent as single key presses, so the field's own limits act as they do for a user.
        QTest::keyClicks(speedEdit(), typed);
        child<QRadioButton>(radio.toLatin1())->click();
        child<QPushButton>("applyButton")->click();
        // An empty message marks the rows in which the window must close; the checks for a refusal
        // follow after this block.
        if (message.isEmpty()) {
            QCOMPARE(accepted.size(), 1);
            QVERIFY(prompt.questions().isEmpty());
            QVERIFY(!m_options->isVisible());
            return;
        }
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(prompt.questions().size(), 1);
        const Prompt::Question& question = prompt.questions().first();
        QCOMPARE(question.title, QStringLiteral("Invalid custom speed limit"));
        QCOMPARE(question.text, message);
        QCOMPARE(question.icon, QMessageBox::Information);
        QCOMPARE(question.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(m_options->isVisible());
        QCOMPARE(speedEdit()->text(), typed);
        // The refused text is left selected, so the next key the user presses replaces it.
        QCOMPARE(speedEdit()->selectedText(), typed);
    }

    // Each setter reports what the owner must hear, and the rest in silence.
    void setterReports_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("setBalloonHidden") << "setBalloonHidden" << QStringList();
        QTest::newRow("setDriveSpace") << "setDriveSpace" << QStringList();
        QTest::newRow("setThrottledSpeed") << "setThrottledSpeed" << QStringList();
        QTest::newRow("setAutoStart") << "setAutoStart" << QStringList();
        QTest::newRow("setAutoUpdateType") << "setAutoUpdateType" << QStringList();
        QTest::newRow("setLocale") << "setLocale" << QStringList { "locale" };
        // Ticked, Weekly clicked, hour 0 to 5, Monday to Thursday.
        QTest::newRow("setScheduleTime") << "setScheduleTime"
                                         << QStringList { "schedule", "schedule", "schedule", "schedule" };
        // The same values set a second time still report once, so an owner that answers this
        // signal by calling setScheduleTime() with the same values would be called again.
        QTest::newRow("setScheduleTime unchanged") << "setScheduleTime again" << QStringList { "schedule" };
    }

    void setterReports()
    {
        QFETCH(QString, setter);
        // This first call is made before Reports starts listening, so its signals are not counted.
        // The last branch below then repeats it with the same arguments, and only that repeat is
        // compared.
        if (setter == QLatin1String("setScheduleTime again"))
            m_options->setScheduleTime(true, false, 5, 3);
        // Has to come after the preparing call above and before the setter under test.
        Reports reports(m_options.get());
        if (setter == QLatin1String("setBalloonHidden"))
            m_options->setBalloonHidden(true);
        else if (setter == QLatin1String("setDriveSpace"))
            m_options->setDriveSpace(1000, 500, 500, 2);
        else if (setter == QLatin1String("setThrottledSpeed"))
            m_options->setThrottledSpeed(Options::CustomSpeed, 300);
        else if (setter == QLatin1String("setAutoStart"))
            m_options->setAutoStart(true);
        else if (setter == QLatin1String("setAutoUpdateType"))
            m_options->setAutoUpdateType(Options::AutomaticUpdate);
        else if (setter == QLatin1String("setLocale"))
            m_options->setLocale(QStringLiteral("de"));
        else
            m_options->setScheduleTime(true, false, 5, 3);
        // Compares the whole list with the row's column, so the number and the order of the
        // reports both matter.
        QTEST(reports.names, "reports");
        // What the setters put there reads back through the getters.
        if (setter == QLatin1String("setThrottledSpeed")) {
            QCOMPARE(m_options->getSpeedLimitType(), Options::CustomSpeed);
            QCOMPARE(m_options->getCustomUploadSpeed(), 300);
            QVERIFY(speedEdit()->isEnabled());
        } else if (setter.startsWith(QLatin1String("setScheduleTime"))) {
            // The start of the name matches both schedule rows, which must end in the same state:
            // scheduler on, Weekly, 05:00, Thursday.
            QVERIFY(m_options->useScheduler());
            QVERIFY(!m_options->isDaily());
            QCOMPARE(m_options->getTimeIndex(), 5);
            QCOMPARE(m_options->getDayIndex(), 3);
            QVERIFY(child<QComboBox>("weeklyDayCombo")->isEnabled());
            QVERIFY(!child<QComboBox>("dailyTimeCombo")->isEnabled());
        }
    }

    // Scheduled runs need the program running: switching the scheduler on ticks start at login, unreported.
    void schedulerOnTicksAutostart()
    {
        // Scheduler and start at login are both switched off by hand, so the tick found later can
        // only come from the click.
        m_options->setScheduleTime(false, true, 0, 0);
        m_options->setAutoStart(false);
        // Fills the storage and device lines, so the pictures saved below show the dialog with
        // realistic texts.
        m_options->setDriveSpace(10737418240LL, 8589934592LL, 2147483648LL, 2);
        QVERIFY(widgetshots::save(m_options.get(), QStringLiteral("options_opened")));
        Reports reports(m_options.get());
        child<QCheckBox>("useSchedulerCheckbox")->click();
        // A single report, although the click has changed two boxes: start at login follows
        // silently and the owner has to read it with isAutostartApp().
        QCOMPARE(reports.names, QStringList { "schedule" });
        QVERIFY(m_options->isAutostartApp());
        // The box is ticked but not locked, so the user can still take the tick away.
        QVERIFY(child<QCheckBox>("autostartCheck")->isEnabled());
        QVERIFY(child<QComboBox>("dailyTimeCombo")->isEnabled());
        // Only the time list of the chosen kind is enabled. Daily is chosen here, so the weekly
        // list stays grey.
        QVERIFY(!child<QComboBox>("weeklyTimeCombo")->isEnabled());
        QVERIFY(widgetshots::save(m_options.get(), QStringLiteral("options_scheduler_on")));
        // Off again: the controls go grey and start at login keeps its tick.
        child<QCheckBox>("useSchedulerCheckbox")->click();
        QVERIFY(m_options->isAutostartApp());
        QVERIFY(!child<QRadioButton>("dailyRadio")->isEnabled());
        QVERIFY(!child<QComboBox>("dailyTimeCombo")->isEnabled());
    }

    // With the scheduler off, Daily or Weekly stays as it was; the lists still take the hour and the day.
    void scheduleOffKeepsChoice_data()
    {
        QTest::addColumn<bool>("wasDaily");
        QTest::newRow("Daily stays") << true;
        QTest::newRow("Weekly stays") << false;
    }

    // The first call, with the scheduler on, settles the choice; the second, with it off, asks for
    // the opposite kind and must not move the radios.
    void scheduleOffKeepsChoice()
    {
        QFETCH(bool, wasDaily);
        m_options->setScheduleTime(true, wasDaily, 2, 2);
        m_options->setScheduleTime(false, !wasDaily, 7, 4);
        QCOMPARE(m_options->isDaily(), wasDaily);
        QVERIFY(!m_options->useScheduler());
        for (const char* name : { "dailyRadio", "weeklyRadio" })
            QVERIFY2(!child<QRadioButton>(name)->isEnabled(), name);
        for (const char* name : { "dailyTimeCombo", "weeklyTimeCombo", "weeklyDayCombo" })
            QVERIFY2(!child<QComboBox>(name)->isEnabled(), name);
        // The hour goes to the list of the kind asked for, not of the kind kept. With wasDaily
        // true the second call asks for Weekly at 7, so the weekly list stands at 7 while Daily
        // remains chosen.
        QCOMPARE(child<QComboBox>(wasDaily ? "weeklyTimeCombo" : "dailyTimeCombo")->currentIndex(), 7);
    }

    void storageAndDevices()
    {
        auto* devices = child<QLabel>("computernumberLabel");
        // The line is empty until a count is set. deviceListing() relies on this to notice that an
        // answer has arrived.
        QCOMPARE(devices->text(), QString());
        // Zero is shown as "(...)" and not as a number.
        m_options->setDeviceCount(0);
        QCOMPARE(devices->text(), QStringLiteral("You have (...) devices connected to Vellumo"));
        // The third value is the space used: 2147483648 / 1073741824 gives 2.00 GB, and the first,
        // 10737418240, gives 10.00 GB in the same way. The last argument is the device count.
        m_options->setDriveSpace(10737418240LL, 8589934592LL, 2147483648LL, 3);
        QCOMPARE(devices->text(), QStringLiteral("You have 3 devices connected to Vellumo"));
        QCOMPARE(child<QLabel>("driveSpaceLabel")->text(), QStringLiteral("You are using 2.00 GB of 10.00 GB"));
        // A count of -1 leaves the device line as it was, here at 3. The 4000 used exceed the
        // total of 1000, and the bar stops at its total.
        m_options->setDriveSpace(1000, 0, 4000, -1);
        QCOMPARE(devices->text(), QStringLiteral("You have 3 devices connected to Vellumo"));
        QCOMPARE(m_options->storageBar()->getTotal(), 1000);
        QCOMPARE(m_options->storageBar()->getCompleted(), 1000);
    }

    // A value outside the two choices checks neither, and the texts are set all the same; a click still reports
    // once however often the type was set.
    void menuIconChoice()
    {
        m_options->setAutoUpdateType(Options::AutoUpdateType(2));
        QVERIFY(!child<QRadioButton>("automaticRadio")->isChecked());
        QVERIFY(!child<QRadioButton>("notifyRadio")->isChecked());
        QCOMPARE(child<QLabel>("lblAutomaticUpdates")->text(), QStringLiteral("Choose menu icon"));
        QCOMPARE(child<QRadioButton>("automaticRadio")->text(), QStringLiteral("Black and white"));
        QCOMPARE(child<QRadioButton>("notifyRadio")->text(), QStringLiteral("Blue and white"));
        m_options->setAutoUpdateType(Options::AutomaticUpdate);
        // With a choice already made, a value outside the two leaves that choice in place.
        m_options->setAutoUpdateType(Options::AutoUpdateType(2));
        QCOMPARE(m_options->getAutoUpdateType(), Options::AutomaticUpdate);
        // Back to the other icon, so that the click below is a real change. The type has now been
        // set four times, and four connections made along the way would show as four reports.
        m_options->setAutoUpdateType(Options::NotifyUpdate);
        Reports reports(m_options.get());
        child<QRadioButton>("automaticRadio")->click();
        QCOMPARE(reports.names, QStringList { "icon" });
        QCOMPARE(m_options->getAutoUpdateType(), Options::AutomaticUpdate);
    }

    // The rows cover a code with both a name and a file, a code without a file, and a code whose
    // file exists but which has no name. The last two are not in the list and end at English.
    void languages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fr") << "fr"
                            << "Français";
        QTest::newRow("known, no file") << "sv"
                                        << "English";
        QTest::newRow("unknown code") << "xx"
                                      << "English";
    }

    // One language per translation file whose code has a name; a code without an entry falls back to English.
    void languages()
    {
        QFETCH(QString, code);
        auto* combo = child<QComboBox>("localeCombo");
        QStringList names;
        // English comes first although no "en.qm" was written, so it does not depend on a file.
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        QCOMPARE(names, QStringList({ "English", "Deutsch", "Français" }));
        // Starting from German makes the fallback visible: a dialog that ignored an unknown code
        // would still show "Deutsch".
        m_options->setLocale(QStringLiteral("de"));
        Reports reports(m_options.get());
        m_options->setLocale(code);
        QTEST(combo->currentText(), "shown");
        QCOMPARE(reports.names, QStringList { "locale" });
        // The user's pick reports the language once and sets the icon texts again.
        reports.names.clear();
        // Index 1 is "Deutsch" in the list checked above. The rows leave French or English
        // selected, so this is a change in each of them.
        combo->setCurrentIndex(1);
        QCOMPARE(reports.names, QStringList { "locale" });
        QCOMPARE(m_options->getLocale(), QStringLiteral("de"));
        // The radio is unchecked in a new dialog, so its tick shows that the icon choice has been
        // set again along with the language.
        QVERIFY(child<QRadioButton>("notifyRadio")->isChecked());
    }

    void noLocaleFolder()
    {
        // Replaces the dialog that init() built with one whose translation folder does not exist.
        // English remains as the single entry, and asking for German ends there too.
        make(m_app.path() + QStringLiteral("/nowhere"));
        QCOMPARE(child<QComboBox>("localeCombo")->count(), 1);
        m_options->setLocale(QStringLiteral("de"));
        QCOMPARE(m_options->getLocale(), QStringLiteral("en"));
    }

    void pricingPage()
    {
        // Must exist before the click, or the link would go to the real browser.
        UrlCatcher catcher;
        m_options->setLocale(QStringLiteral("de"));
        child<QToolButton>("btnAddStorage")->click();
        // The language chosen in the dialog becomes part of the address, so the page opens in
        // German; the settings window stays open behind it.
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl(QStringLiteral("https://web.example.org/de/pricing?o=cs_s_b")) });
        QVERIFY(m_options->isVisible());
    }

    // While Custom is chosen the owner hears of a speed only when "Close" would take it. Return in the field
    // finishes the edit and presses "Close", which checks the same range.
    void customSpeedReports_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<int>("questions");
        QTest::newRow("250") << "250" << QStringList { "speed" } << 0;
        QTest::newRow("0") << "0" << QStringList() << 1;
        QTest::newRow("100001") << "100001" << QStringList() << 1;
    }

    void customSpeedReports()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, reports);
        ScriptedPrompt prompt;
        // Chooses Custom and so enables the field; done before listening starts, and the 0 is
        // cleared before typing.
        m_options->setThrottledSpeed(Options::CustomSpeed, 0);
        Reports heard(m_options.get());
        speedEdit()->clear();
        QTest::keyClicks(speedEdit(), typed);
        QTest::keyClick(speedEdit(), Qt::Key_Return);
        QCOMPARE(heard.names, reports);
        QTEST(prompt.questions().size(), "questions");
        // A speed that is reported is also one that lets the window close. For 250 the list is not
        // empty and the window is gone; for 0 and 100001 it is empty and the window still stands.
        QCOMPARE(m_options->isVisible(), reports.isEmpty());
        heard.names.clear();
        // Clicking a radio that is already checked still counts as a click, and click() works on a
        // hidden window as well. The same range decides again whether the speed is reported.
        child<QRadioButton>("customSpeedRadio")->click();
        QCOMPARE(heard.names, reports);
        // Min reports whatever the field holds.
        heard.names.clear();
        child<QRadioButton>("defaultSpeedRadio")->click();
        QCOMPARE(heard.names, QStringList { "speed" });
        QCOMPARE(m_options->getSpeedLimitType(), Options::DefaultSpeed);
        QVERIFY(!speedEdit()->isEnabled());
    }

    // The window's own count: the documents of the library drive's "Devices" folder; a failed listing is one.
    void deviceListing_data()
    {
        QTest::addColumn<int>("documents");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three devices") << 3 << false << "You have 3 devices connected to Vellumo";
        QTest::newRow("listing fails") << 3 << true << "You have 1 devices connected to Vellumo";
    }

    // Uses a dialog of its own, connected to the client of a started service, in place of the one
    // init() made. It is declared after the service and so is destroyed before the client it uses.
    void deviceListing()
    {
        QFETCH(int, documents);
        QFETCH(bool, fails);
        ServiceFixture service;
        QVERIFY(service.start());
        QVERIFY(service.logIn());
        DevModel& model = service.service().model();
        const QString devices = model.folderIdByPath(service.rootId(QStringLiteral("lib")), { "Devices" });
        QVERIFY(!devices.isEmpty());
        for (int i = 0; i < documents; ++i)
            model.addDocument(devices, QStringLiteral("device%1.xml").arg(i), "<sync/>");
        // The error must be in place before updateDeviceList() sends its request.
        if (fails)
            service.service().inject(
                DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*")), DevFault::replyWith(500));
        Options options(&service.client(), nullptr, m_app.path(), &m_window);
        auto* line = options.findChild<QLabel*>("computernumberLabel");
        options.updateDeviceList();
        QCOMPARE(options.getDevicesFolderPath(), QStringLiteral("lib://Devices"));
        // The answer arrives later, through the event loop. The line starts out empty, so any text
        // means that the listing has ended; the wait stops then and lasts at most 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!line->text().isEmpty(), 20000);
        QTEST(line->text(), "shown");
        // Waits until no request is pending, so that none is cut off when the dialog and the
        // service are destroyed at the end of the test.
        QTRY_VERIFY(service.client().getRequests().isEmpty());
    }

    // A new language fills the weekday list again; the day chosen stays and nothing is reported.
    void weekdaySurvivesLanguageChange()
    {
        m_options->setScheduleTime(true, false, 9, 3);
        QCOMPARE(child<QComboBox>("weeklyDayCombo")->currentText(), QStringLiteral("Thursday"));
        Reports reports(m_options.get());
        GermanDays german;
        QCoreApplication::installTranslator(&german);
        // Qt posts the language change to the windows instead of delivering it at once, so the
        // list is renewed only when events run, which this waiting check lets happen.
        QTRY_COMPARE(child<QComboBox>("weeklyDayCombo")->itemText(0), QStringLiteral("Montag"));
        // The day is kept by index and not by text: 3 is "Thursday" before the change and
        // "Donnerstag" after it.
        QCOMPARE(m_options->getDayIndex(), 3);
        QCOMPARE(child<QComboBox>("weeklyDayCombo")->currentText(), QStringLiteral("Donnerstag"));
        QCOMPARE(m_options->getTimeIndex(), 9);
        QVERIFY(reports.names.isEmpty());
        QCOMPARE(child<QLabel>("lblAutomaticUpdates")->text(), QStringLiteral("Choose menu icon"));
        // Keeps the German names out of the tests that follow. If a check above fails, the
        // function returns before this line, and the translator's destructor removes it instead.
        QCoreApplication::removeTranslator(&german);
    }
};

// Creates the QApplication that the widgets need, then the test object. The include below brings
// in the meta-object code for the Q_OBJECT classes defined in this source file.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
