#include "app/logging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int keptLogFiles = 10;

// One lock for appending and trimming, so lines from several threads reach the
// file whole and a trim never removes a file while a line is being added to it.
QMutex logMutex;
std::atomic<QDateTime (*)()> logClock{nullptr};
// Set while this thread is inside the handler: a message raised there (by Qt or
// by us) must not take the lock again.
thread_local bool insideHandler = false;

struct HandlerGuard {
  HandlerGuard() { insideHandler = true; }
  ~HandlerGuard() { insideHandler = false; }
};

QDateTime nowUtc() {
  QDateTime (*clock)() = logClock.load();
  return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

// ISO 8859-1 bytes; a character outside it (a surrogate pair counting as one)
// becomes one question mark.
void appendLatin1(QByteArray &out, const QString &text) {
  const int size = text.size();
  for (int i = 0; i < size; ++i) {
    const QChar c = text.at(i);
    if (c.unicode() < 0x100) {
      out.append(char(c.unicode()));
      continue;
    }
    if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
      ++i;
    out.append('?');
  }
}

void writeRaw(FILE *stream, const QByteArray &bytes) {
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

// Keeps the newest day files; called with the lock held.
void trimLogFolder() {
  const QString folder = logFolderPath();
  QDir dir(folder);
  if (!dir.exists())
    QDir().mkpath(folder);
  QStringList files = dir.entryList({QStringLiteral("****-**-**.txt")},
                                    QDir::Files, QDir::Name);
  for (int i = 0; files.size() - i > keptLogFiles; ++i)
    QFile::remove(dir.filePath(files.at(i)));
}

// The setting as last read, with the state of the settings file it was read
// from.
struct DebugSetting {
  QMutex mutex;
  QString fileName;
  QDateTime modified;
  qint64 size = -1;
  bool read = false;
  bool value = false;
};

bool debugToFile() {
  // Taken afresh whenever the settings file changed, so turning the setting on
  // or off takes effect at the next message, without parsing the settings for
  // every line the engine logs.
  static DebugSetting setting;
  QMutexLocker lock(&setting.mutex);
  if (setting.fileName.isEmpty())
    setting.fileName = QSettings().fileName();
  const QFileInfo info(setting.fileName);
  const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
  const qint64 size = info.exists() ? info.size() : -1;
  if (!setting.read || modified != setting.modified || size != setting.size) {
    setting.value = QSettings().value(QStringLiteral("debug")).toString() ==
                    QLatin1String("true");
    setting.modified = modified;
    setting.size = size;
    setting.read = true;
  }
  return setting.value;
}

// "-debug" (the setting) or the variable: the port poll alone writes two debug
// lines every two seconds, too many for a terminal nobody asked to fill.
bool debugWanted() {
  return qEnvironmentVariableIntValue("VELLUMO_DEBUG") != 0 || debugToFile();
}

} // namespace

QString logFolderPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
         QStringLiteral("/logs/");
}

void setLogClock(QDateTime (*clock)()) { logClock.store(clock); }

void logHandler(QString message) {
  if (message.contains(
          QLatin1String("Cannot create accessible interface for object:")))
    return;
  // One instant for the stamp and the file, so a line written at midnight lands
  // in the file of its own date.
  const QDateTime now = nowUtc();
  QByteArray line =
      now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss: ")).toLatin1();
  line.reserve(line.size() + message.size() + 2);
  appendLatin1(line, message);
  line.append("\r\n");
  const QString fileName = logFolderPath() +
                           now.toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(".txt");

  QMutexLocker lock(&logMutex);
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    const QString error = file.errorString();
    lock.unlock();
    qDebug().noquote().nospace() << "Couldn't write user file: " << error;
    return;
  }
  file.write(line);
}

void myMessageOutput(QtMsgType type, const QMessageLogContext &,
                     const QString &message) {
  if (insideHandler) {
    writeRaw(stderr, message.toUtf8() + '\n');
    return;
  }
  HandlerGuard guard;
  switch (type) {
  case QtDebugMsg:
    if (!debugWanted())
      break;
    writeRaw(stdout, message.toUtf8() + " \n");
    logHandler(message);
    break;
  case QtWarningMsg: {
    {
      QMutexLocker lock(&logMutex);
      trimLogFolder();
    }
    logHandler(message);
    break;
  }
  case QtCriticalMsg:
  case QtFatalMsg:
    logHandler(message);
    break;
  case QtInfoMsg:
    break;
  }
}
