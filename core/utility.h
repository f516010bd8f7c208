#ifndef VELLUMO_CORE_UTILITY_H
#define VELLUMO_CORE_UTILITY_H

#include <QDateTime>
#include <QDebug>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

class QCheckBox;
class QColor;
class QComboBox;
class QListView;
class QMessageBox;
class QPainter;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWidget;

// Each source file gets its own copy, so these are usable during any static initialisation.
static const QString folderIdFileSuffix = QStringLiteral(".vlfid");
static const QString webBaseUrl = QStringLiteral("https://www.vellumo.com/");
// Same address; the follow dialog builds its links from this name.
static const QString followWebBaseUrl = webBaseUrl;

class Utility {
public:
    Utility();

    enum FileCategory { Document = 0, Picture = 1, Music = 2, Video = 3, Other = 4, Uncategorized = 5 };

    enum GlobalStates { NotLoggedIn = 0, Syncing = 1, Paused = 2, ConnectionDown = 3, Idle = 4 };

    enum GlobalLaunchStates { LaunchSync = 0, LaunchHotsync = 1, LaunchPreparingHotsync = 2, LaunchNone = 3 };

    struct ZozEdeda {
        QString sharingUsername;
        QString sharingUserFirstName;
        QString sharingUserLastName;
        QString userId;
        QString sharingUserAvatar;
        QString name;
        QString id;
        QString description;
        QString password;
        QString url;
        QDateTime created;
        QString access;
        QString documentName;
        QString documentFolderId;
        QString documentId;
        QString folderName;
        QString folderId;
        bool parsed = false;
    };

    struct Favorite {
        QString name;
        QString id;
        QString password;
        QString folderId;
        QString access;
        ZozEdeda webShare;
        QDateTime created;
    };

    struct WebShareInvite {
        ZozEdeda webShare;
        QString message;
    };

    struct UserDBEntry {
        QString title;
        QString name;
        QString user;
        QString email;
        QString avatar;
    };

    // Checksums, file names, file times and folder-id marker files.
    static QString calculateNewChecksum(const QString& path, qint64 prefixBytes = -1, QString* fullChecksum = nullptr);
    static bool changeFileName(const QString& basePath, const QString& relativePath, const QString& newName);
    static int setFileLocalTime(const QString& path, const QDateTime& created, const QDateTime& modified);
    static QString folderIdFileName(const QString& syncFolderName);
    static bool createLocalFolderIdFile(
        const QString& folderPath, const QString& folderId, const QString& syncFolderName);
    static QString findLocalFolderWithId(QString parentPath, const QString& folderId, const QString& syncFolderName);
    static void removeLocalFolderIds(const QString& path, const QString& syncFolderName, bool recursive);
    static QString executeShellCommand(const QString& command);
    static int setFileLocalTimeWindows(const QString& path, const QDateTime& created, const QDateTime& modified);
    static void debugCurrentMemoryUsage(QString label);

    // The one gate for names that come from the service and become local paths. A name is one path element:
    // not empty, not "." or "..", without "/" and without NUL.
    static bool isSafeRemoteName(const QString& name);
    // The local path of `remoteRelativePath` ("/"-separated names, each passing isSafeRemoteName) below
    // `folderPath`, or "" when it must not become one.
    static QString safeLocalPath(const QString& folderPath, const QString& remoteRelativePath);
    static bool isSafeLocalPath(const QString& folderPath, const QString& remoteRelativePath);

    // Share, favourite and account data.
    static ZozEdeda parseWebShareElement(QDomElement element);
    static Favorite parseFollowWebshareResponse(QDomElement element);
    static WebShareInvite parseWebShareInviteElement(QDomElement element);
    static UserDBEntry parseUserDB(QDomElement entry);
    static Favorite parseFavoriteElement(QDomElement element);
    static QString shareAccessStringToName(const QString& access);
    static QString shareAccessIntToName(int access);
    static QString shareAccessStringToIcon(const QString& access);
    static QString createHA1(const QString& userName, const QString& password);
    static QString getDefaultRealm();
    static int randInt(int low, int high);
    static void printBytesDifferentials(
        QString label, unsigned long startTicks, unsigned long endTicks, qint64 inBytes, qint64 outBytes);

    // Text, size and time formatting and name validation.
    static QString readableFileSize(double bytes);
    static qint64 readableFileSizeNoUnit(double bytes);
    static QString formatSeconds(long long seconds, bool roundToMinutes = false);
    static qint64 MillisecondsBetween(QDateTime a, QDateTime b);
    static QString getDisplayDate(const QDateTime& dateTime);
    static QString shortenText(const QString& text, int width, QPainter* painter);
    static QString entityify(const QString& text);
    static QString unEntityify(const QString& text);
    // For values inside double-quoted XML attributes: entityify plus the quotation mark.
    static QString entityifyAttribute(const QString& text);
    static bool validateEmail(const QString& email);
    static bool validateUsername(const QString& userName);
    static QString toValidVellumoName(const QString& name);
    static bool isValidVellumoName(const QString& name);
    static bool isValidOSCharacters(const QString& name);
    static QString getXClientId(const QString& userName);
    static QPixmap getPixmap(QString path);
    static QString generateAtomEntry(const QString& title, const QString& content, const QString& contentType);
    static ZozEdeda getWebshareInformationFromUrl(const QString& link);

    // File categories, countries and languages.
    static FileCategory getFileCategory(const QString& fileName);
    static void initializeCategories();
    static void initializeCountries();
    static QStringList getCountryList();
    static QString getCountryLocale(const QString& countryName);
    static QString getCountryValue(const QString& countryCode);
    static void initializeLanguages();
    static QString getLanguageName(QString code);
    static QString getLanguageCode(QString name);

    // The root folder's place in the desktop: first in the file manager's bookmarks, its icon, a link to it.
    static void createPlacesFolder(QString path, bool force);
    static void createWindowsFolder(QString path);
    static void createWindowsLink(QString path, bool);

    // The shared look of the windows and their modal questions. Defined with the views (GUI thread only), so
    // that the engine links no widgets.
    enum ButtonStyle {
        GreenButton = 0,
        RedButton = 1,
        YellowButton = 2,
        BlueButton = 3,
        YellowButtonAlt = 4,
        SmallYellowButton = 5,
        LinkButton = 6,
        LargeLinkButton = 7,
        WizardGreenButton = 8,
        WizardBlueButton = 9,
        SmallBlueButton = 10,
        LeftArrowButton = 11,
        RightArrowButton = 12,
        BoldLinkButton = 13,
        OrangeButton = 14,
        FlatBlueButton = 15
    };
    enum ToolButtonStyle { LinkToolButton = 0, ItalicLinkToolButton = 1 };
    static void styleButton(QPushButton* button, ButtonStyle style);
    static void styleToolButton(QToolButton* button, ToolButtonStyle style);
    static void styleWidget(QWidget* widget, QColor color);
    static void styleCheckbox(QCheckBox* checkBox);
    static void styleCombobox(QComboBox* comboBox);
    static void styleListView(QListView* view, QString sheet);
    static void styleScrollBar(QScrollBar* scrollBar);
    static void styleMessageBox(QMessageBox* box);
    static bool showMessageBox(QString title, QString text, QString informativeText, bool withCancel);
    static int showShareQuestion(const QString& folderName);
    static QString onBrowseLocal(const QString& startFolder);
    static QStringList browseLocalComputerDialog(const QString& startFolder);

    static QString appFolderPath;
    static QString xClientId;

    // Shared by threads: only ever matched through const members, which leave the pattern untouched.
    static const QRegularExpression invalidVellumoCharacters;
    static const QRegularExpression invalidMacOSCharacters;
    static const QRegularExpression invalidWindowsCharacters;

    // Built once under a once-only guard; read-only afterwards.
    static bool categoriesInitialized;
    static QSet<QString> pictureFileEndings;
    static QSet<QString> musicFileEndings;
    static QSet<QString> videoFileEndings;
    static QSet<QString> documentFileEndings;
    // Guarded by a mutex inside getFileCategory.
    static QMap<QString, FileCategory> categoryMap;

    // GUI thread only.
    static bool countriesInitialized;
    static QMap<QString, QString> countryMap;
    static QMap<QString, QString> languageMap;
    static QMap<QString, QString> languageCodeMap;
};

QDebug operator<<(QDebug debug, const QDomElement& element);

Q_DECLARE_METATYPE(Utility::Favorite)
Q_DECLARE_METATYPE(Utility::WebShareInvite)

#endif // VELLUMO_CORE_UTILITY_H
