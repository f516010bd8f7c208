/*
 * Parses an XML version document and reports whether its last revision is newer than the running
 * version. Malformed XML, no revision or a version without exactly three parts all count as no
 * offer.
 */
#include "app/versiondocument.h"

#include <QDomDocument>
#include <QStringList>

namespace {

// Leaves parts untouched on failure. "1.2" fails, while "1..3" passes as 1, 0, 3 because empty
// parts are kept.
bool threeParts(const QString& version, int parts[3])
{
    const QStringList split = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (split.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        parts[i] = split.at(i).toInt(); // not a number: 0
    return true;
}

} // namespace

// Compares numbers, not text, so 1.10.0 beats 1.9.5: the first parts tie, then 10 > 9. Equal
// versions are not newer.
bool VersionDocument::isNewer(const QString& offered, const QString& running)
{
    int o[3];
    int r[3];
    if (!threeParts(offered, o) || !threeParts(running, r))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (o[i] != r[i])
            return o[i] > r[i];
    }
    return false;
}

bool VersionDocument::newerOffer(const QByteArray& document, const QString& runningVersion, VersionOffer* offer)
{
    QDomDocument dom;
    if (!dom.setContent(document))
        return false;
    const QDomElement root = dom.documentElement();
    const QDomNodeList revisions = root.elementsByTagName(QStringLiteral("revision"));
    if (revisions.isEmpty())
        return false;
    const int last = revisions.size() - 1;
    const QDomElement revision = revisions.at(last).toElement();
    const QString version = revision.attribute(QStringLiteral("version"));
    if (!isNewer(version, runningVersion))
        return false;
    // A null offer asks only for the yes or no.
    if (offer) {
        const QDomNodeList descriptions = root.elementsByTagName(QStringLiteral("description"));
        offer->version = version;
        offer->installerAddress = revision.text().trimmed();
        // Descriptions pair with revisions by position: with three revisions and two descriptions,
        // last is 2 and the text stays empty.
        offer->description = last < descriptions.size() ? descriptions.at(last).toElement().text() : QString();
        offer->sha256 = revision.attribute(QStringLiteral("sha256")).trimmed();
    }
    return true;
}
