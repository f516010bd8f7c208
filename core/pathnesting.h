#ifndef VELLUMO_CORE_PATHNESTING_H
#define VELLUMO_CORE_PATHNESTING_H

#include <QString>

// Whether one local folder lies inside another, by whole path components: "/a/bc" is not inside "/a/b",
// "/a/b/c/d" is inside "/a/b" at any depth. Sync folders must not nest, and every place that checks it
// (adding, following, taking a folder up from another device) asks this one question so they agree.
//
// Paths are plain local paths; trailing slashes and "." / ".." segments are normalised first. Comparison is
// case-sensitive, as the file system here is. Empty paths are inside nothing and contain nothing.
namespace PathNesting {

// True when `inner` is `outer` followed by "/" and more (a folder is not inside itself).
bool isInside(const QString& inner, const QString& outer);

// True when either path is inside the other.
bool isNested(const QString& a, const QString& b);

// True when both name the same folder after normalisation.
bool isSame(const QString& a, const QString& b);

} // namespace PathNesting

#endif
