#ifndef VELLUMO_CORE_CLOUDFILEINFO_H
#define VELLUMO_CORE_CLOUDFILEINFO_H

#include "core/cloudfileobject.h"

#include <QDateTime>
#include <QDomElement>
#include <QMetaType>
#include <QString>
#include <QStringView>

class QXmlStreamAttributes;

// The record of one remote document, read from service XML or filled by hand for a transfer.
// Whoever holds the pointer owns it; a CloudFolder owns the records in its file list.
class CloudFileInfo : public CloudFileObject {
public:
    CloudFileInfo();
    ~CloudFileInfo() override;

    void setPublished(const QDateTime& value);
    void setUpdated(const QDateTime& value);
    void setMime(const QString& value);
    void setHref(const QString& value);
    void setFolderId(const QString& value);
    // Remote: the listing's "dc:md5", of the whole document; in an upload's reply, of the bytes sent. Local: of
    // the whole local file. First stream: what the service keeps for the document's first stream, which names it
    // in an append; in an upload's reply, that stream's as the upload left it.
    void setRemoteChecksum(QString value);
    void setLocalChecksum(QString value);
    void setFirstStreamChecksum(QString value);
    void setClientId(const QString& value);
    void setStreamCount(int value);
    void setSize(long long value);
    void setAction(QString value);
    void setFavoriteId(const QString& value);
    void setIsFolder(bool value);
    void setIsFavorite(bool value);
    void setFromMetadata(bool value);
    void setIsReplacing(bool value);
    void setEncrypt(bool value);
    void setCompress(bool value);
    void setRemoveFirst(bool value);

    QDateTime getPublished() const;
    QDateTime getUpdated() const;
    const QString& getMime() const;
    const QString& getHref() const;
    const QString& getFolderId() const;
    const QString& getRemoteChecksum() const;
    const QString& getLocalChecksum() const;
    const QString& getFirstStreamChecksum() const;
    const QString& getClientId() const;
    const QString& getFavoriteId() const;
    const QString& getAction() const;
    qint64 getSize() const;
    qint64 getStreamCount() const;

    bool isFolder();
    bool isMoved();
    bool isFavorite();
    bool isFromMetadata();
    bool isReplacing();
    bool isEncrypt();
    bool isCompress();
    bool isRemoveFirst();

    // Readers never fail and never return null; the caller owns the result.
    static CloudFileInfo* fromXML(const QDomElement& entry);
    static CloudFileInfo* fromFavoriteXML(const QDomElement& entry);
    static CloudFileInfo* fromStreamXML(const QDomElement& entry);
    static CloudFileInfo* fromPortsXML(const QDomElement& change);
    static CloudFileInfo* fromFavoritePortsXML(const QDomElement& change);

    // One time of a listing record as a reader meets it: its text, or the clock digits of a text in the service
    // form when the reader read them itself.
    struct RecordTime {
        QString text;
        qint64 clock = 0;
        bool has = false;
        bool digits = false; // clock holds the digits; text is not kept
    };
    // The times of a listing record: of each kind the last one counts, converted once and only when asked for.
    struct RecordTimes {
        RecordTime published;
        RecordTime updated;
        RecordTime clientCreated;
        RecordTime clientModified;
        bool clientModifiedUtc = false; // its "timezone" is "Z"
    };
    // fromXML's rules for a streaming reader, which meets a record's direct children one by one in document order:
    // each child's tag with its text (all text below it, records nested in it aside) and whether its "timezone" is
    // "Z", the attributes of an "atom:link" as it starts; the times are noted in times and set by applyRecordTimes
    // once the record has ended.
    void applyRecordField(QStringView tag, const QString& text, bool utcZone, RecordTimes* times);
    void applyRecordLink(const QXmlStreamAttributes& attributes);
    // Returns whether a "dc:client_modified" was taken.
    bool applyRecordTimes(const RecordTimes& times);

private:
    struct EntryRules;
    // Returns whether a "dc:client_modified" was taken.
    bool applyEntryRules(const QDomElement& entry, const EntryRules& rules);
    void applyTitle(const QString& title);

    // A time of a reply is kept as its clock digits and becomes a QDateTime when asked for: a sync walk reads
    // every record and uses the times of few, and each conversion to local time costs a look-up of the zone.
    struct Time {
        enum Kind : quint8 { Value, LocalClock, UtcClock };
        QDateTime value;
        qint64 clock = 0;
        Kind kind = Value;

        QDateTime get() const;
        void set(const QDateTime& dateTime);
        // As the service form with its digits on the local clock, or as UTC.
        void setLocal(const RecordTime& time);
        void setUtc(const RecordTime& time);
    };

    bool m_folder = false;
    Time m_published;
    Time m_updated;
    QString m_mime;
    QString m_href;
    QString m_folderId;
    QString m_remoteChecksum;
    QString m_localChecksum;
    QString m_firstStreamChecksum;
    QString m_clientId;
    qint64 m_streamCount = 1;
    qint64 m_size = 0;
    QString m_action;
    bool m_moved = false;
    bool m_favorite = false;
    bool m_fromMetadata = false;
    bool m_replacing = false;
    bool m_encrypt = false;
    bool m_compress = false;
    bool m_removeFirst = false;
    QString m_favoriteId;
};

// Carried by transfer signals, also across threads.
Q_DECLARE_METATYPE(CloudFileInfo*)

#endif // VELLUMO_CORE_CLOUDFILEINFO_H
