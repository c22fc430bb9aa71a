#pragma once

#include <string>

#include "qor/independent/Export.hpp"

// Conversions between file paths and "file://" URIs, and URI checks. A URI is
// split at its first "://" into scheme and rest. All functions may be called
// from any thread.
namespace qor::independent {

// "file://" + the path, with every byte other than the letters, digits and
// "_-+./@:?&=#" written as "%" and two lower-case hexadecimal digits ("%"
// itself included). The path is not validated or normalised and no host is
// written: "/a b/é.jpg" gives "file:///a%20b/%c3%a9.jpg".
QOR_INDEPENDENT_API std::string pathToFileUri(const std::string& path);

// The decoded rest of a file URI; fileUriToPath(pathToFileUri(p)) == p for
// every byte string p without a NUL byte. "%" with fewer than two bytes after
// it is kept as it is, hexadecimal digits of either case are accepted, "+"
// stays "+", a host of "localhost" (in any case) is removed like the empty one
// and any other host part is kept. Throws std::invalid_argument:
//   "_trySplitUri: URI is invalid: " + uri            when it holds no "://",
//   "fileUriToPath: URI is not a file URI: " + uri     when the scheme, in any
//                                                       case, is not "file",
//   "_hexToByte: invalid encoding: " + the three bytes for a "%" followed by a
//                                                       non-hexadecimal digit,
//   "fileUriToPath: URI encodes a NUL byte: " + uri    for "%00".
QOR_INDEPENDENT_API std::string fileUriToPath(const std::string& uri);

// The one spelling under which a file URI is stored and compared: the scheme
// written "file" and a host of "localhost" (in any case) dropped, so that
// "FILE:///x" and "file://localhost/x" become "file:///x". Escapes are left
// as they are. Any other URI, and a text without "://", comes back
// unchanged. Never throws.
QOR_INDEPENDENT_API std::string canonicalFileUri(const std::string& uri);

// True when the URI holds "://", its scheme is an ASCII letter followed by
// letters, digits, "+", "." and "-", and, with `checkRest`, the rest is one or
// more of the letters, digits and "_/@:?&=#%-+.". Never throws.
QOR_INDEPENDENT_API bool isValidUri(const std::string& uri, bool checkRest);

// True when the URI's scheme, in any case, is "file". Throws
// std::invalid_argument "_trySplitUri: URI is invalid: " + uri when the URI
// holds no "://" ("file:/x" included).
QOR_INDEPENDENT_API bool isFileUri(const std::string& uri);

}  // namespace qor::independent
