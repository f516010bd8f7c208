#ifndef VELLUMO_CORE_CLOUDFILEPAGESCANNER_H
#define VELLUMO_CORE_CLOUDFILEPAGESCANNER_H

#include <QByteArray>
#include <QVector>

class CloudFileInfo;

// The listing page reader for replies as the service writes them: UTF-8 bytes read in place, with no decoding of
// the whole reply and no text copied but a record's fields. It reads what CloudFilePage's other readers read, the
// same way, and takes only plain documents: anything it does not know to be read the same by them (another
// encoding, a byte order mark, a DOCTYPE, instructions, carriage returns or control characters, character
// references below U+0020 or beyond 16 bits, characters beyond 16 bits, undeclared entities, names beyond plain
// ASCII letters and digits, raw breaks or tabs in attribute values, a repeated attribute, anything not well formed,
// deep nesting) makes it give up, and the reply goes to those readers as before.
class CloudFilePageScanner {
public:
    struct Result {
        QVector<CloudFileInfo*> records; // the caller's
        int totalResults = 0;
        int itemsPerPage = 1000;
        int startIndex = 0;
        int pagingRead = 0; // how many of the three paging values were there as numbers
    };

    // False (and nothing in result) when the reply is not for this reader.
    static bool scan(const QByteArray& reply, Result* result);
};

#endif // VELLUMO_CORE_CLOUDFILEPAGESCANNER_H
