/*
 * Checks the log from message to bytes: which messages are written, how they are encoded, which
 * day's file they go to and how many such files are kept. Tests either call logHandler() directly
 * or install myMessageOutput and log through Qt's own macros, then read the day file back whole. A
 * replaced clock supplies the time, so stamps and file names are known in advance. Home folder and
 * settings are moved into a temporary place before the log folder is first asked for.
 */
#include "app/logging.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Several threads log at once in concurrentLines() and each reading of the clock may change the
// list.
QMutex clockMutex;
QList<QDateTime> clockTimes;

// Hands out the queued times, then stays at the last.
QDateTime testClock() {
  QMutexLocker lock(&clockMutex);
  // The list must never be empty here, since first() needs an element. With two times queued, the
  // first call removes and returns the earlier one and every later call returns the other.
  return clockTimes.size() > 1 ? clockTimes.takeFirst() : clockTimes.first();
}

void setTimes(const QList<QDateTime> &times) {
  QMutexLocker lock(&clockMutex);
  clockTimes = times;
}

QDateTime utc(const char *text) {
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  // The marker keeps a file that doesn't exist apart from one that is empty.
  return file.open(QIODevice::ReadOnly) ? file.readAll()
                                        : QByteArray("<missing>");
}

// Sends what the process writes to one of its standard streams into a file
// while it lives.
class CapturedStream {
public:
  explicit CapturedStream(FILE *stream)
      : m_stream(stream), m_fd(fileno(stream)) {
    m_file.open();
    // Text still buffered belongs to the old target, so it is flushed before the descriptor is
    // switched.
    std::fflush(m_stream);
    m_saved = ::dup(m_fd);
    ::dup2(m_file.handle(), m_fd);
  }
  // Puts the stream back even if a failed check left the test before take() was called.
  ~CapturedStream() { restore(); }
  QByteArray take() {
    // Restoring first also flushes the last text into the file, so nothing written is missed.
    restore();
    // The duplicated descriptor shares its position with the file, which therefore stands at the
    // end of what was written.
    m_file.seek(0);
    return m_file.readAll();
  }

private:
  void restore() {
    // Once restored there is nothing to undo, so the destructor may follow take() without harm.
    if (m_saved < 0)
      return;
    std::fflush(m_stream);
    ::dup2(m_saved, m_fd);
    ::close(m_saved);
    m_saved = -1;
  }
  FILE *m_stream;
  int m_fd;
  int m_saved = -1;
  QTemporaryFile m_file;
};

class LineWriter : public QThread {
public:
  LineWriter(int id, int count) : m_id(id), m_count(count) {}
  void run() override {
    for (int i = 0; i < m_count; ++i)
      qCritical("T%d-%d-%s", m_id, i,
                QByteArray((i * 7 + m_id) % 300, 'x').constData());
  }

private:
  int m_id;
  int m_count;
};

} // namespace

class TestLogging : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void lineBytes_data();
  void lineBytes();
  void routing();
  void trimming_data();
  void trimming();
  void midnight();
  void concurrentLines();
  void unwritableFolder();

private:
  // The day is added straight to the folder path, which therefore has to end in a separator.
  QString dayFile(const char *day) const {
    return logFolderPath() + QLatin1String(day) + QStringLiteral(".txt");
  }
  QTemporaryDir m_home;
};

void TestLogging::initTestCase() {
  QVERIFY(testsupport::isolateHome(m_home));
  QCoreApplication::setOrganizationName(QStringLiteral("VellumoTest"));
  QCoreApplication::setApplicationName(QStringLiteral("Logging"));
  setLogClock(testClock);
}

void TestLogging::init() {
  QDir(logFolderPath()).removeRecursively();
  QVERIFY(QDir().mkpath(logFolderPath()));
  // A single time never runs out, so all lines of a test carry the same stamp unless it queues
  // others.
  setTimes({utc("2026-03-04T05:06:07Z")});
  QSettings().setValue(QStringLiteral("debug"), QStringLiteral("false"));
}

// Also runs after a failed check, so the test framework's later messages don't end up in the log.
void TestLogging::cleanup() { qInstallMessageHandler(nullptr); }

void TestLogging::lineBytes_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QByteArray>("line"); // empty: nothing written

  QTest::newRow("plain") << QStringLiteral("SyncFolder::start a/b")
                         << QByteArray("SyncFolder::start a/b");
  QTest::newRow("latin-1 letter")
      << QStringLiteral("caf\u00e9") << QByteArray("caf\xe9");
  // Each character without a Latin-1 code becomes one question mark, even the second one here,
  // which takes two UTF-16 units.
  QTest::newRow("outside latin-1")
      << QStringLiteral("5 \u20ac, \U0001F600!") << QByteArray("5 ?, ?!");
  // The "x" in front shows that the filter finds its text anywhere in the message, not just at the
  // start.
  QTest::newRow("filtered")
      << QStringLiteral(
             "x Cannot create accessible interface for object: QLabel")
      << QByteArray();
  QTest::newRow("filter is case-sensitive")
      << QStringLiteral("cannot create accessible interface for object:")
      << QByteArray("cannot create accessible interface for object:");
}

void TestLogging::lineBytes() {
  QFETCH(QString, message);
  QFETCH(QByteArray, line);
  logHandler(message);
  QCOMPARE(readAll(dayFile("2026-03-04")),
           line.isEmpty() ? QByteArray("<missing>")
                          : "2026-03-04 05:06:07: " + line + "\r\n");
}

// Debug lines reach the terminal and the file only when asked for, by the
// setting "-debug" writes or by VELLUMO_DEBUG; warnings and worse always reach
// the file.
void TestLogging::routing() {
  // The switches are changed between messages with the handler installed, so each message has to
  // be judged by the values of that moment.
  qInstallMessageHandler(myMessageOutput);
  CapturedStream out(stdout);
  qDebug("debug off");
  qInfo("info");
  qWarning("a warning");
  // The variable must be more than present: "0" leaves debug lines off.
  qputenv("VELLUMO_DEBUG", "0");
  qDebug("variable zero");
  qputenv("VELLUMO_DEBUG", "1");
  qDebug("variable on");
  qunsetenv("VELLUMO_DEBUG");
  QSettings().setValue(QStringLiteral("debug"), QStringLiteral("true"));
  qDebug("debug on");
  qCritical("critical");
  qInstallMessageHandler(nullptr);

  // The terminal gets only debug lines, with a blank before the line end that the file doesn't
  // have. The info line appears in neither.
  QCOMPARE(out.take(), QByteArray("variable on \ndebug on \n"));
  QCOMPARE(readAll(dayFile("2026-03-04")),
           QByteArray("2026-03-04 05:06:07: a warning\r\n"
                      "2026-03-04 05:06:07: variable on\r\n"
                      "2026-03-04 05:06:07: debug on\r\n"
                      "2026-03-04 05:06:07: critical\r\n"));
}

void TestLogging::trimming_data() {
  QTest::addColumn<int>("present");
  // Ten day files are kept, so 11 lose the oldest one and 14 lose the oldest four.
  QTest::newRow("11") << 11;
  QTest::newRow("14") << 14;
}

void TestLogging::trimming() {
  QFETCH(int, present);
  QDir dir(logFolderPath());
  QStringList names;
  for (int day = 1; day <= present; ++day)
    names << QStringLiteral("2026-01-%1.txt").arg(day, 2, 10, QLatin1Char('0'));
  // The last two names don't have the form of a full day: they must survive and not count towards
  // the ten.
  for (const QString &name :
       names + QStringList{QStringLiteral("keep.txt"),
                           QStringLiteral("2026-01.txt")}) {
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  // The warning goes into the newest file, so only the trimming changes the
  // count.
  setTimes({utc(qPrintable(QStringLiteral("2026-01-%1T10:00:00Z")
                               .arg(present, 2, 10, QLatin1Char('0'))))});
  qInstallMessageHandler(myMessageOutput);
  qWarning("trim");
  qInstallMessageHandler(nullptr);

  // With 14 files, mid(4) leaves 2026-01-05 to 2026-01-14.
  QStringList kept =
      names.mid(present - 10) +
      QStringList{QStringLiteral("keep.txt"), QStringLiteral("2026-01.txt")};
  kept.sort();
  QCOMPARE(dir.entryList(QDir::Files, QDir::Name), kept);
}

void TestLogging::midnight() {
  // The times lie one millisecond apart on either side of midnight. The first line may read the
  // clock only once: a second reading would already belong to 5 March, leaving its stamp and its
  // file at odds.
  setTimes({utc("2026-03-04T23:59:59.999Z"), utc("2026-03-05T00:00:00Z")});
  logHandler(QStringLiteral("before"));
  logHandler(QStringLiteral("after"));
  QCOMPARE(readAll(dayFile("2026-03-04")),
           QByteArray("2026-03-04 23:59:59: before\r\n"));
  QCOMPARE(readAll(dayFile("2026-03-05")),
           QByteArray("2026-03-05 00:00:00: after\r\n"));
}

void TestLogging::concurrentLines() {
  const int threads = 8;
  const int lines = 400;
  qInstallMessageHandler(myMessageOutput);
  QList<LineWriter *> writers;
  for (int t = 0; t < threads; ++t)
    writers << new LineWriter(t, lines);
  for (LineWriter *writer : writers)
    writer->start();
  for (LineWriter *writer : writers) {
    QVERIFY(writer->wait(60000));
    delete writer;
  }
  qInstallMessageHandler(nullptr);

  const QList<QByteArray> written = readAll(dayFile("2026-03-04")).split('\n');
  // The text ends in a newline, so splitting yields one empty piece more: 8 * 400 + 1 = 3201.
  QCOMPARE(written.size(), threads * lines + 1);
  QVERIFY(written.last().isEmpty());
  const QRegularExpression shape(
      QStringLiteral("^2026-03-04 05:06:07: T(\\d)-(\\d+)-(x*)\r$"));
  QSet<QString> seen;
  for (int i = 0; i < written.size() - 1; ++i) {
    const QRegularExpressionMatch match =
        shape.match(QString::fromLatin1(written.at(i)));
    QVERIFY2(match.hasMatch(), written.at(i).left(80).constData());
    const int id = match.captured(1).toInt();
    const int n = match.captured(2).toInt();
    // A line that was cut or mixed with another would have the wrong number of letters.
    QCOMPARE(match.capturedLength(3), (n * 7 + id) % 300);
    seen.insert(match.captured(1) + QLatin1Char('-') + match.captured(2));
  }
  // With the number of lines already checked, as many different thread and line pairs mean none
  // was lost or written twice.
  QCOMPARE(seen.size(), threads * lines);
}

void TestLogging::unwritableFolder() {
  // The error raised inside the handler goes to standard error instead of
  // re-entering it.
  QDir(logFolderPath()).removeRecursively();
  qInstallMessageHandler(myMessageOutput);
  // The capture starts after the folder is gone, so it holds what the failed write reports.
  CapturedStream err(stderr);
  qCritical("lost");
  qInstallMessageHandler(nullptr);
  QVERIFY(err.take().startsWith("Couldn't write user file: "));
  // The handler must not create the folder again on its own.
  QVERIFY(!QFile::exists(logFolderPath()));
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
