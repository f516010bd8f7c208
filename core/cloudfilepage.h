#ifndef VELLUMO_CORE_CLOUDFILEPAGE_H
#define VELLUMO_CORE_CLOUDFILEPAGE_H

#include <QByteArray>
#include <QString>
#include <QVector>

class CloudFileInfo;
class QDomDocument;

// One page of a folder's documents as a folder query answers it: every "atom:entry" below the document element
// in document order, each read as CloudFileInfo::fromXML reads it, and the paging values (the first element of
// each name anywhere in the reply).
//
// A sync run reads a page per listed folder, so the page is read in one streaming pass instead of through a DOM:
// first by CloudFilePageScanner straight from the bytes, which takes the plain replies the service sends; what it
// leaves goes through QXmlStreamReader. The reply is still judged as the DOM reader judges it: SafeXml's pre-scan
// refuses it first (a DOCTYPE, too deep) and the text kept is what the DOM would keep. Whatever the streaming pass
// cannot read as the DOM's parser does (an error, an undeclared entity, a name beyond plain letters and digits, a
// character reference beyond 16 bits, a link whose attributes hold raw line breaks or tabs) is read again through
// SafeXml's DOM, so a page is the same either way. A refused or malformed reply is an empty page with the default
// paging values, and says so: an empty page is only a folder's answer when the reply parsed and gave its paging.
class CloudFilePage {
public:
    CloudFilePage() = default;
    ~CloudFilePage();
    CloudFilePage(const CloudFilePage&) = delete;
    CloudFilePage& operator=(const CloudFilePage&) = delete;

    void read(const QByteArray& reply, const QString& origin);
    // The DOM reader alone, for comparison and for what the streaming pass leaves to it.
    void readDocument(const QByteArray& reply, const QString& origin);

    // The records stay the page's and go with it, except those taken or released to a new owner (a released one
    // reads as null from then on).
    const QVector<CloudFileInfo*>& records() const { return m_records; }
    QVector<CloudFileInfo*> takeRecords();
    CloudFileInfo* release(int index);

    int totalResults() const { return m_totalResults; }
    int itemsPerPage() const { return m_itemsPerPage; }
    int startIndex() const { return m_startIndex; }
    // Whether the reply was a document at all. One refused, cut short or malformed tells nothing about the folder.
    bool parsed() const { return m_parsed; }
    // Whether all three paging values were there as numbers: without them the last page cannot be told.
    bool pagingRead() const { return m_pagingRead == 3; }
    // Which reader read the last reply, for the tests.
    enum class Reader { None, Scanner, Stream, Document };
    Reader reader() const { return m_reader; }
    bool readByDocument() const { return m_reader == Reader::Document; }

private:
    void clear();
    bool readStream(const QString& text);
    void readDom(const QDomDocument& doc, bool parsed);

    QVector<CloudFileInfo*> m_records;
    // A missing value has these defaults; one that is no number is 0.
    int m_totalResults = 0;
    int m_itemsPerPage = 1000;
    int m_startIndex = 0;
    bool m_parsed = false;
    int m_pagingRead = 0;
    Reader m_reader = Reader::None;
};

#endif // VELLUMO_CORE_CLOUDFILEPAGE_H
