/*
 * Lets the analyzer tests state their cases as text: lines become a remote listing, and the
 * resulting events become lines again. listing() builds a heap tree that the caller gives back
 * through dispose(), while takeEventLines() empties an event list and frees what it took. The rest
 * prepares process-wide state: startService() sets the environment, the service and the message
 * handler, resetUser() then gives a test its database and profile user, and stopService() clears
 * the handler, the service and the profile.
 */
#include "tests/common/analyzerfixture.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace analyzerfixture {

namespace {

    // Reads the words from index first on: "key=value" goes into the map, a word without "=" into
    // flags. The default 2 skips the kind and the name; an "L" line has no name, so it passes 1. A
    // repeated key keeps its last value.
    QMap<QString, QString> values(const QStringList& parts, QStringList* flags, int first = 2)
    {
        QMap<QString, QString> out;
        for (int i = first; i < parts.size(); ++i) {
            // Only the first "=" separates, so "cs=a=b" gives the key "cs" and the value "a=b".
            const int eq = parts.at(i).indexOf(QLatin1Char('='));
            if (eq < 0) {
                *flags << parts.at(i);
                continue;
            }
            const QByteArray raw = QByteArray::fromPercentEncoding(parts.at(i).mid(eq + 1).toUtf8());
            // The explicit size keeps an embedded NUL: "a%00b" becomes three characters instead of
            // ending after "a".
            out.insert(parts.at(i).left(eq), QString::fromUtf8(raw.constData(), raw.size()));
        }
        return out;
    }

    QString decoded(const QString& text)
    {
        const QByteArray raw = QByteArray::fromPercentEncoding(text.toUtf8());
        return QString::fromUtf8(raw.constData(), raw.size());
    }

    QDateTime timeOf(const QString& text)
    {
        const QDateTime day(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
        if (text.isEmpty())
            return day;
        // Only the time of day comes from the text; the date stays fixed, so "10:00:05" is five
        // seconds after the default.
        return QDateTime(day.date(), QTime::fromString(text, QStringLiteral("hh:mm:ss")), Qt::UTC);
    }

    // Indexed by the number of the event's action, so the order has to follow that enum.
    const char* const actionWords[] = { "add", "update", "rename", "remove" };

} // namespace

CloudFolder* listing(const QString& dirPath, const QStringList& lines)
{
    const QString prefix = dirPath.isEmpty() ? QString() : dirPath + QLatin1Char('/');
    QString listingId = QStringLiteral("id:") + dirPath;
    // A pass of its own, because the id is needed for the folder's constructor and as the default
    // folder id of files. The "L" line may therefore stand anywhere; with several, the last one
    // wins.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("L "))) {
            QStringList flags;
            listingId = values(line.split(QLatin1Char(' ')), &flags, 1).value(QStringLiteral("id"), listingId);
        }
    }
    auto* folder = new CloudFolder(QStringLiteral("quilm"), dirPath, listingId, false);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2 || parts.at(0) == QLatin1String("L"))
            continue;
        // A name of "-" stands for the empty name.
        const QString name = parts.at(1) == QLatin1String("-") ? QString() : decoded(parts.at(1));
        QStringList flags;
        const QMap<QString, QString> v = values(parts, &flags);
        if (parts.at(0) == QLatin1String("D")) {
            auto* child = new CloudFolder(QStringLiteral("quilm"), name,
                v.value(QStringLiteral("id"), QStringLiteral("id:") + prefix + name), false);
            child->setParent(folder);
            folder->appendChild(child);
            continue;
        }
        // Whatever is neither "L" nor "D" is read as a file.
        auto* file = new CloudFileInfo();
        file->setName(name);
        file->setId(v.value(QStringLiteral("did"), QStringLiteral("doc:") + prefix + name));
        file->setFolderId(v.value(QStringLiteral("fid"), listingId));
        const QString data = v.value(QStringLiteral("data"));
        // An explicit size wins over the length of the data: "data=abc" gives 3, "data=abc size=9"
        // gives 9.
        file->setSize(v.contains(QStringLiteral("size")) ? v.value(QStringLiteral("size")).toLongLong() : data.size());
        QString checksum = v.value(QStringLiteral("cs"));
        // "#" alone hashes the data, "#abc" hashes the text "abc", and other text is taken as it
        // stands. The exact test has to come first, since "#" also starts with "#".
        if (checksum == QLatin1String("#"))
            checksum = treefixture::md5(data.toUtf8());
        else if (checksum.startsWith(QLatin1Char('#')))
            checksum = treefixture::md5(checksum.mid(1).toUtf8());
        file->setRemoteChecksum(checksum);
        file->setUpdated(timeOf(v.value(QStringLiteral("t"))));
        file->setPublished(timeOf(QString()));
        file->setEncrypt(flags.contains(QStringLiteral("enc")));
        folder->addFile(file);
    }
    return folder;
}

void dispose(CloudFolder* listing)
{
    if (!listing)
        return;
    listing->clearAll();
    delete listing;
}

QString eventLine(const SyncEvent* event)
{
    const int action = int(event->getAction());
    // An action outside the table prints "?" instead of reading past its end.
    QString line = QString::fromLatin1(action >= 0 && action < 4 ? actionWords[action] : "?")
        + (event->isFile() ? QStringLiteral(" F ") : QStringLiteral(" D ")) + event->getPath();
    if (!event->getNewName().isEmpty())
        line += QStringLiteral(" -> ") + event->getNewName();
    line += QStringLiteral(" id=") + event->getId() + QStringLiteral(" pid=") + event->getParentId();
    return line;
}

QStringList takeEventLines(SyncEventDiff* events)
{
    QStringList out;
    // A null event ends the loop. Each event is deleted once its line is built, so pointers to
    // these events are dead afterwards.
    while (SyncEvent* event = events->takeFirstEvent()) {
        out << eventLine(event);
        delete event;
    }
    return out;
}

bool startService(const QTemporaryDir& home, std::unique_ptr<ServiceFixture>& service)
{
    if (!testsupport::isolateHome(home))
        return false;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    service = std::make_unique<ServiceFixture>();
    if (!service->start() || !service->logIn())
        return false;
    // Installed last, so messages from a failing start or login do not go to the quiet handler.
    qInstallMessageHandler(testsupport::quietMessages);
    return true;
}

void stopService(std::unique_ptr<ServiceFixture>& service)
{
    // A null handler brings back Qt's default one, which then also gets the messages of the
    // service's teardown.
    qInstallMessageHandler(nullptr);
    service.reset();
    CloudProfile::getInstance()->clear();
}

bool resetUser()
{
    if (!testsupport::resetDatabase({ 1 }))
        return false;
    // Has to match the user id the database was just reset with.
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    return true;
}

} // namespace analyzerfixture
