#pragma once

#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "qor/independent/Export.hpp"

// File-name helpers: extensions and extension sets, a sorted recursive file
// listing, splitting a text and normalising path separators. Paths and texts
// are byte strings; lower-casing touches only the letters A to Z. None of these
// functions keeps shared mutable state; all may be called from any thread.
namespace qor::independent {

// The text from the last "." of the path to its end, dot included, lower-cased;
// empty when the path holds no ".". The search does not stop at a folder
// separator ("/a.b/c" gives ".b/c"), and a path ending in "." gives ".".
QOR_INDEPENDENT_API std::string getExtension(const std::string& path);

// True when the set holds the path's extension. Members must be written in
// lower case with their dot.
QOR_INDEPENDENT_API bool hasExtension(const std::string& path,
                                      const std::unordered_set<std::string>& extensions);

// True when the path's extension equals the given text exactly; the text is
// not lower-cased, so write it in lower case with its dot (".cr2").
QOR_INDEPENDENT_API bool hasExtension(const std::string& path, const std::string& extension);

// Copies of the fixed extension sets, built once when the library is loaded.
// The RAW set holds ".dng" and ".ppm" as well.
QOR_INDEPENDENT_API std::unordered_set<std::string> getRawExtensions();
QOR_INDEPENDENT_API std::unordered_set<std::string> getDngExtensions();
QOR_INDEPENDENT_API std::unordered_set<std::string> getTiffExtensions();
QOR_INDEPENDENT_API std::unordered_set<std::string> getHeicExtensions();
QOR_INDEPENDENT_API std::unordered_set<std::string> getPsdExtensions();
QOR_INDEPENDENT_API std::unordered_set<std::string> getVideoExtensions();

// True when the path's extension is in the matching set above.
QOR_INDEPENDENT_API bool hasRawFormat(const std::string& path);
QOR_INDEPENDENT_API bool hasDngFormat(const std::string& path);
QOR_INDEPENDENT_API bool hasTiffFormat(const std::string& path);
QOR_INDEPENDENT_API bool hasHeicFormat(const std::string& path);
QOR_INDEPENDENT_API bool hasPsdFormat(const std::string& path);
QOR_INDEPENDENT_API bool hasVideoFormat(const std::string& path);

// The regular files below `folder`, recursively, sorted byte-wise ascending.
// Folders whose name begins with "." and symbolic links to folders are not
// descended into; symbolic links are judged by their target. A file is kept
// when its lower-cased extension (a name like ".jpg" counts as all extension)
// equals one of `extensions` exactly and its full path (`folder`, then the
// names below it joined by "/") contains none of `exclusions`; an empty
// extension list keeps nothing and an empty exclusion text drops everything.
// With `namesOnly` each entry is the bare file name (equal names from
// different folders stay separate entries), otherwise the full path.
// A missing folder gives an empty result. File-system errors while looking at
// or walking the folder (it names a file, it cannot be read) throw
// std::runtime_error "BoostFileSystemError: " + the error's own text.
QOR_INDEPENDENT_API std::deque<std::string> getSortedListOfFiles(
    const std::string& folder, const std::vector<std::string>& extensions,
    const std::vector<std::string>& exclusions, bool namesOnly);

// The pieces of `text` between delimiters. Empty pieces between delimiters or
// before a leading one are kept; a trailing delimiter adds no empty piece and
// an empty text gives no piece ("a,,b" -> a, "", b; "a,b," -> a, b).
QOR_INDEPENDENT_API std::vector<std::string> split(const std::string& text, char delimiter);

// A copy of the path with every backslash replaced by "/"; nothing else changes.
QOR_INDEPENDENT_API std::string replacePathSeparators(const std::string& path);

}  // namespace qor::independent
