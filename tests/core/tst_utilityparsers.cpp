/*
 * Feeds short XML texts to the parsers of Utility and compares the fields of the structs they
 * return, then checks access names, the digest hash, random numbers, log output and meta types.
 * XML passes through parse(), which returns the root element and keeps its document in
 * m_documents. The other shared state, s_messages, is static because a Qt message handler is a
 * plain function without an object; the one test that reads it resets it first.
 */
#include "core/utility.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QtTest>

// Web shares, favourites, invitations and user-search entries read from the service's XML; access names; HA1.
class TestUtilityParsers : public QObject {
    Q_OBJECT

    QList<QDomDocument> m_documents;
    static int s_messages;

    // Text that is not well-formed gives a null element. The web share parser accepts that as an
    // empty share, so a typing error in a test's XML shows up as empty fields.
    QDomElement parse(const QString& xml)
    {
        QDomDocument doc;
        // Namespace processing is off, so tag names keep their prefix, as in atom:title.
        if (!doc.setContent(xml))
            return QDomElement();
        // Copies of a QDomDocument share one tree, so the list keeps the tree and its owner
        // document alive after the local variable is gone.
        m_documents.append(doc);
        return doc.documentElement();
    }
    // Counts the message and prints nothing. The signature is the one qInstallMessageHandler
    // expects.
    static void countMessage(QtMsgType, const QMessageLogContext&, const QString&) { ++s_messages; }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void webShare()
    {
        const Utility::ZozEdeda share = Utility::parseWebShareElement(parse(
            QStringLiteral("<webshare id=\"ws1\" userId=\"u9\" sharingUsername=\"owner1\" sharingUserFirstName=\"Anna\""
                           " sharingUserLastName=\"Berg\" sharingUserAvatar=\"v1/documents/4711/\" name=\"Holiday\""
                           " description=\"Summer &amp; more\" password=\"pw\" url=\"https://x/ws1\" access=\"create\""
                           " created=\"2015-03-01T12:00:05Z\"><folder name=\"Holiday\" id=\"f7\"/>"
                           "<document name=\"ignored.txt\" folder=\"f8\" id=\"d9\"/></webshare>")));
        QVERIFY(share.parsed);
        QCOMPARE(share.id, QStringLiteral("ws1"));
        QCOMPARE(share.userId, QStringLiteral("u9"));
        QCOMPARE(share.sharingUsername, QStringLiteral("owner1"));
        QCOMPARE(share.sharingUserFirstName, QStringLiteral("Anna"));
        QCOMPARE(share.sharingUserLastName, QStringLiteral("Berg"));
        // The attribute holds v1/documents/4711/, of which the bare id remains.
        QCOMPARE(share.sharingUserAvatar, QStringLiteral("4711"));
        QCOMPARE(share.name, QStringLiteral("Holiday"));
        QCOMPARE(share.description, QStringLiteral("Summer & more"));
        QCOMPARE(share.password, QStringLiteral("pw"));
        QCOMPARE(share.url, QStringLiteral("https://x/ws1"));
        QCOMPARE(share.access, QStringLiteral("create"));
        // The clock digits are expected as local time: 12:00:05 stays 12:00:05, with no shift for
        // the Z.
        QCOMPARE(share.created, QDateTime(QDate(2015, 3, 1), QTime(12, 0, 5), Qt::LocalTime));
        // Only the first child counts.
        QCOMPARE(share.folderName, QStringLiteral("Holiday"));
        QCOMPARE(share.folderId, QStringLiteral("f7"));
        QCOMPARE(share.documentId, QString());
        QCOMPARE(share.documentName, QString());
    }

    // The parser looks at the first child node alone and does not search for a later match. The
    // folderId column is empty in each row: a document's folder goes into documentFolderId.
    void webShareFirstChild_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<QString>("documentName");
        QTest::addColumn<QString>("documentFolderId");
        QTest::addColumn<QString>("documentId");
        QTest::newRow("document") << "<document name=\"a.txt\" folder=\"f1\" id=\"d1\"/>"
                                  << ""
                                  << "a.txt"
                                  << "f1"
                                  << "d1";
        // The folder is present but second, so it is not read.
        QTest::newRow("other element first") << "<note/><folder name=\"n\" id=\"f1\"/>"
                                             << ""
                                             << ""
                                             << ""
                                             << "";
        // Text is a child node as well, and here it takes the first place.
        QTest::newRow("text first") << "text<folder name=\"n\" id=\"f1\"/>"
                                    << ""
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << ""
                              << "";
    }
    void webShareFirstChild()
    {
        QFETCH(QString, children);
        QFETCH(QString, folderId);
        QFETCH(QString, documentName);
        QFETCH(QString, documentFolderId);
        QFETCH(QString, documentId);
        const Utility::ZozEdeda share
            = Utility::parseWebShareElement(parse(QStringLiteral("<webshare>%1</webshare>").arg(children)));
        QCOMPARE(share.folderId, folderId);
        QCOMPARE(share.documentName, documentName);
        QCOMPARE(share.documentFolderId, documentFolderId);
        QCOMPARE(share.documentId, documentId);
    }

    void webShareDefaults()
    {
        // An element without attributes and a null element give the same result. The parsed flag
        // is true for both: it tells that the parser ran, not that it found anything.
        for (const QDomElement& element : { parse(QStringLiteral("<webshare/>")), QDomElement() }) {
            const Utility::ZozEdeda share = Utility::parseWebShareElement(element);
            QVERIFY(share.parsed);
            QVERIFY(share.created.isNull());
            QVERIFY(share.id.isEmpty() && share.name.isEmpty() && share.sharingUserAvatar.isEmpty());
            QVERIFY(share.folderName.isEmpty() && share.documentName.isEmpty() && share.access.isEmpty());
        }
        // A struct that no parser has filled is recognised by this flag.
        QVERIFY(!Utility::ZozEdeda().parsed);
        // A date that cannot be read becomes a null date, and the rest of the share is still
        // returned.
        const Utility::ZozEdeda bad
            = Utility::parseWebShareElement(parse(QStringLiteral("<webshare created=\"yesterday\"/>")));
        QVERIFY(bad.created.isNull());
    }

    // The leading v1/documents/ is removed, and so are all remaining slashes: /a/b/ becomes ab.
    void avatar_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("id");
        QTest::newRow("prefix") << "v1/documents/4711/"
                                << "4711";
        QTest::newRow("no prefix") << "/a/b/"
                                   << "ab";
        QTest::newRow("empty") << ""
                               << "";
    }
    void avatar()
    {
        QFETCH(QString, value);
        QFETCH(QString, id);
        // Web shares and user entries must clean the avatar in the same way, so each row goes
        // through both parsers.
        QCOMPARE(Utility::parseWebShareElement(parse(QStringLiteral("<webshare sharingUserAvatar=\"%1\"/>").arg(value)))
                     .sharingUserAvatar,
            id);
        QCOMPARE(Utility::parseUserDB(parse(QStringLiteral("<atom:entry xmlns:atom=\"a\" xmlns:ni=\"n\">"
                                                           "<ni:avatar>%1</ni:avatar></atom:entry>")
                                                .arg(value)))
                     .avatar,
            id);
    }

    void favorite()
    {
        const Utility::Favorite favorite = Utility::parseFollowWebshareResponse(parse(QStringLiteral(
            "<favorite id=\"fav1\" name=\"Holiday\" password=\"pw\" folder_id=\"f7\" access=\"update\""
            " sharingUserName=\"owner1\" created=\"2016-05-04T03:02:01Z\">"
            "<webshare id=\"ws1\" sharingUsername=\"someone-else\" name=\"Holiday\"><folder name=\"H\" id=\"f7\"/>"
            "</webshare></favorite>")));
        QCOMPARE(favorite.id, QStringLiteral("fav1"));
        QCOMPARE(favorite.name, QStringLiteral("Holiday"));
        QCOMPARE(favorite.password, QStringLiteral("pw"));
        QCOMPARE(favorite.folderId, QStringLiteral("f7"));
        QCOMPARE(favorite.access, QStringLiteral("update"));
        QCOMPARE(favorite.created, QDateTime(QDate(2016, 5, 4), QTime(3, 2, 1)));
        QVERIFY(favorite.webShare.parsed);
        QCOMPARE(favorite.webShare.id, QStringLiteral("ws1"));
        QCOMPARE(favorite.webShare.folderId, QStringLiteral("f7"));
        // The favorite's attribute, spelled sharingUserName with a capital N, replaces the value
        // someone-else that the nested web share carries.
        QCOMPARE(favorite.webShare.sharingUsername, QStringLiteral("owner1"));
    }

    void favoriteSharingUserComesFromTheFavorite()
    {
        // This favorite has no sharingUserName, and even so its empty value replaces owner1 from
        // the nested share.
        const Utility::Favorite favorite = Utility::parseFollowWebshareResponse(
            parse(QStringLiteral("<favorite access=\"\"><webshare sharingUsername=\"owner1\"/></favorite>")));
        QCOMPARE(favorite.webShare.sharingUsername, QString());
        QCOMPARE(favorite.access, QString());
        // A first child that is no element gives an empty web share.
        const Utility::Favorite textFirst
            = Utility::parseFollowWebshareResponse(parse(QStringLiteral("<favorite>t<webshare id=\"x\"/></favorite>")));
        QCOMPARE(textFirst.webShare.id, QString());
        // The web share parser ran on a null element, so the flag is set although nothing was
        // read.
        QVERIFY(textFirst.webShare.parsed);
    }

    void invitation()
    {
        // When an element occurs twice the last one wins, here the share with id second. Unknown
        // elements between them are ignored.
        const Utility::WebShareInvite invite = Utility::parseWebShareInviteElement(
            parse(QStringLiteral("<data><webshare id=\"first\"/><message>Join &lt;us&gt;</message><other/>"
                                 "<webshare id=\"second\" access=\"read\"/></data>")));
        QCOMPARE(invite.webShare.id, QStringLiteral("second"));
        QCOMPARE(invite.webShare.access, QStringLiteral("read"));
        QCOMPARE(invite.message, QStringLiteral("Join <us>"));
        const Utility::WebShareInvite empty = Utility::parseWebShareInviteElement(parse(QStringLiteral("<data/>")));
        // Without a webshare child the nested parser is never called, so the flag stays false,
        // unlike in a favorite whose first child is text.
        QVERIFY(!empty.webShare.parsed);
        QVERIFY(empty.message.isEmpty());
    }

    void userSearchEntry()
    {
        // The second title replaces the first. Name and email are read inside atom:author, so the
        // atom:name that follows outside it must not replace Anna Berg.
        const Utility::UserDBEntry user = Utility::parseUserDB(parse(QStringLiteral(
            "<atom:entry xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:dc=\"d\" xmlns:ni=\"n\">"
            "<atom:title>old</atom:title><atom:title>anna</atom:title><dc:user>u42</dc:user>"
            "<atom:author><atom:name>Anna Berg</atom:name><atom:email>anna@example.com</atom:email></atom:author>"
            "<ni:avatar>v1/documents/99/</ni:avatar><atom:name>not the author</atom:name></atom:entry>")));
        QCOMPARE(user.title, QStringLiteral("anna"));
        QCOMPARE(user.user, QStringLiteral("u42"));
        QCOMPARE(user.name, QStringLiteral("Anna Berg"));
        QCOMPARE(user.email, QStringLiteral("anna@example.com"));
        QCOMPARE(user.avatar, QStringLiteral("99"));
    }

    void emptyFavoriteElement()
    {
        const Utility::Favorite favorite
            = Utility::parseFavoriteElement(parse(QStringLiteral("<favorite id=\"1\" name=\"n\"/>")));
        QVERIFY(favorite.id.isEmpty() && favorite.name.isEmpty() && !favorite.webShare.parsed);
    }

    // Text and number in a row stand for the same access level and must lead to the same name.
    // Values outside the known ones give an empty name and icon instead of a default.
    void access_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("read") << "read" << 0 << "Webshare"
                              << ":/vellumo/resources/Icons for Vellumo/folder_webshare_96.png";
        QTest::newRow("create") << "create" << 1 << "Zozededa+ (Upload activated)"
                                << ":/vellumo/resources/Icons for Vellumo/folder_webshareplus96.png";
        QTest::newRow("update") << "update" << 2 << "Collaborate"
                                << ":/vellumo/resources/Icons for Vellumo/folder_col96.png";
        // The text is compared with its letter case, so Read is unknown, just as 3 is the first
        // number past the known ones.
        QTest::newRow("letter case counts") << "Read" << 3 << ""
                                            << "";
        QTest::newRow("negative") << "" << -1 << ""
                                  << "";
    }
    void access()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(Utility::shareAccessStringToName(text), name);
        QCOMPARE(Utility::shareAccessIntToName(number), name);
        QCOMPARE(Utility::shareAccessStringToIcon(text), icon);
    }

    void ha1()
    {
        const QString realm = Utility::getDefaultRealm();
        // The realm carries its own colons: 14 letters plus one colon at either end make 16. User,
        // realm and password can therefore be joined without further separators, and with both
        // names empty the hash covers the realm alone.
        QCOMPARE(realm.size(), 16);
        QVERIFY(realm.startsWith(QLatin1Char(':')) && realm.endsWith(QLatin1Char(':')));
        QCOMPARE(Utility::createHA1(QString(), QString()),
            QString::fromLatin1(QCryptographicHash::hash(realm.toUtf8(), QCryptographicHash::Md5).toHex()));
        // Fixed vector: MD5 of "alice:VellumoService:Secret 1".
        QCOMPARE(Utility::createHA1(QStringLiteral("alice"), QStringLiteral("Secret 1")),
            QStringLiteral("1e465e4702ae4da72a2f61b355ed8fc5"));
        // The letters outside ASCII fix the encoding: å takes two bytes in UTF-8 but one in
        // Latin-1, so hashing another encoding gives a different digest.
        const QString utf8 = Utility::createHA1(QString::fromUtf8("åsa"), QString::fromUtf8("lösen"));
        QCOMPARE(utf8,
            QString::fromLatin1(QCryptographicHash::hash(
                QString::fromUtf8("åsa:VellumoService:lösen").toUtf8(), QCryptographicHash::Md5)
                                    .toHex()));
    }

    void randInt()
    {
        // Both bounds are part of the range. Repeated draws make a value outside it likely to
        // show, though they cannot prove that each value occurs.
        for (int i = 0; i < 200; ++i) {
            const int value = Utility::randInt(-3, 3);
            QVERIFY(value >= -3 && value <= 3);
        }
        QCOMPARE(Utility::randInt(5, 5), 5);
        // The full range holds 2^32 values, more than an int can count. Any result is valid, so
        // the point is that the call returns at all.
        const int wide = Utility::randInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        Q_UNUSED(wide)
    }

    void bytesDifferentials()
    {
        // 1040 bytes out of 1000 are 104.00%. The times 1000000 and 3000000 are microseconds,
        // which gives 2.00 s, and 1000 bytes in that time round to 0.00 MB/s. The line feed
        // belongs to the expected text.
        QTest::ignoreMessage(QtDebugMsg, "Encrypted 1000 bytes into 1040 bytes ==> 104.00%\n");
        QTest::ignoreMessage(QtDebugMsg, "Done in 2.00 s ==> 0.00 MB/s\n");
        Utility::printBytesDifferentials(QStringLiteral("Encrypted"), 1000000, 3000000, 1000, 1040);
        // Nothing is written for empty input or output.
        s_messages = 0;
        // ignoreMessage can demand a message but not its absence, so a counting handler is used
        // here. It replaces the one from Qt Test, which is kept for putting back.
        const QtMessageHandler previous = qInstallMessageHandler(countMessage);
        Utility::printBytesDifferentials(QStringLiteral("Encrypted"), 0, 1, 0, 10);
        Utility::printBytesDifferentials(QStringLiteral("Encrypted"), 0, 1, 10, 0);
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once
        // and would otherwise leave the counter installed.
        qInstallMessageHandler(previous);
        QCOMPARE(s_messages, 0);
    }

    void metaTypes()
    {
        // The lookup goes by text and gives UnknownType until that exact name is registered. An
        // alias such as WebShareInviteType therefore needs a registration of its own.
        QVERIFY(QMetaType::type("Utility::Favorite") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("Utility::WebShareInvite") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("WebShareInviteType") != QMetaType::UnknownType);
        Utility::Favorite favorite;
        favorite.name = QStringLiteral("n");
        // Going into a QVariant and back must keep the fields.
        QCOMPARE(QVariant::fromValue(favorite).value<Utility::Favorite>().name, QStringLiteral("n"));
    }
};

// A static data member declared in the class still needs this one definition to get its storage.
int TestUtilityParsers::s_messages = 0;

QTEST_GUILESS_MAIN(TestUtilityParsers)
#include "tst_utilityparsers.moc"
