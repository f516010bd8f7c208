#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

// Every picture the program names by its full resource path, in a style sheet or an image call, must be among the
// compiled-in resources and load as an image: Qt only warns about a missing one and draws nothing in its place.
class TestResourcePaths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void namedPicturesLoad_data();
    void namedPicturesLoad();

private:
    struct Use {
        QString where;
        QString path;
        bool operator==(const Use& other) const { return where == other.where && path == other.path; }
    };
    QList<Use> m_uses;
};

namespace {

// The literal's text after adjacent literals are joined ("a" "b" and literals continued on the next line), so a
// path split over two lines of a long style sheet is seen whole.
QString joinAdjacentLiterals(QString text)
{
    static const QRegularExpression gap(QStringLiteral("\"[ \\t]*\\n[ \\t]*\""));
    return text.replace(gap, QString());
}

}

void TestResourcePaths::initTestCase()
{
    // The pictures live in the GUI library; naming one of its resource files keeps the library linked in.
    Q_INIT_RESOURCE(window);

    // The data folder need not exist, so the way up is taken by name, not through the file system.
    const QDir source(QDir::cleanPath(QStringLiteral(VELLUMO_TEST_DATA "/../../..")));
    QVERIFY(source.exists(QStringLiteral("app/syncmanager.cpp")));
    static const QRegularExpression named(
        QStringLiteral(":/[^\"\\\\()\\n%]*\\.(?:png|PNG|jpg|jpeg|gif|svg|ico)(?![A-Za-z])"));
    const QStringList folders { QStringLiteral("app"), QStringLiteral("ui"), QStringLiteral("config"),
        QStringLiteral("core"), QStringLiteral("store"), QStringLiteral("service"), QStringLiteral("sync"),
        QStringLiteral("transfer"), QStringLiteral("analysis") };
    for (const QString& folder : folders) {
        QDirIterator it(source.filePath(folder), { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QString text = QString::fromUtf8(file.readAll());
            const QString where = source.relativeFilePath(file.fileName());
            auto match = named.globalMatch(joinAdjacentLiterals(text));
            while (match.hasNext()) {
                const Use use { where, match.next().captured() };
                if (!m_uses.contains(use))
                    m_uses.append(use);
            }
        }
    }
    // A scan that finds nothing would pass every row vacuously.
    QVERIFY2(m_uses.size() > 40, qPrintable(QString::number(m_uses.size())));
}

void TestResourcePaths::namedPicturesLoad_data()
{
    QTest::addColumn<QString>("path");
    for (const Use& use : qAsConst(m_uses))
        QTest::newRow(qPrintable(use.where + QLatin1Char(' ') + use.path)) << use.path;
}

void TestResourcePaths::namedPicturesLoad()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), "not among the resources");
    QVERIFY2(!QImage(path).isNull(), "does not load as an image");
}

QTEST_GUILESS_MAIN(TestResourcePaths)
#include "tst_resourcepaths.moc"
