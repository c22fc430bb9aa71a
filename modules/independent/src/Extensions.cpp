/*
 * Sorts paths into media kinds by their lower-cased extension, and splits text and rewrites path
 * separators. Each fixed set of extensions is a constant built once; the getters hand out copies,
 * and the format checks all go through getExtension, so a path's case never matters. The sets are
 * kept with their dot and in lower case, since getExtension returns them in that form.
 */
#include <algorithm>

#include "qor/independent/Ascii.hpp"
#include "qor/independent/FileNames.hpp"

namespace qor::independent {

namespace {

using ExtensionSet = std::unordered_set<std::string>;

const ExtensionSet kRawExtensions = {".3fr", ".arw", ".cr2", ".cr3", ".crw", ".dcr", ".dng",
                                     ".erf", ".gpr", ".iiq", ".kdc", ".mef", ".mos", ".mrw",
                                     ".nef", ".nrw", ".orf", ".pef", ".ppm", ".raf", ".raw",
                                     ".rwl", ".rw2", ".sr2", ".srf", ".srw", ".x3f"};
const ExtensionSet kDngExtensions = {".dng"};
const ExtensionSet kTiffExtensions = {".tif", ".tiff"};
const ExtensionSet kHeicExtensions = {".heic", ".heif"};
const ExtensionSet kPsdExtensions = {".psd"};
const ExtensionSet kVideoExtensions = {".3g2", ".3gp",  ".avi", ".m2v", ".m4v",  ".mkv", ".mov",
                                       ".mp4", ".mpeg", ".mpg", ".ogv", ".webm", ".wmv"};

}  // namespace

// The extension is everything from the last dot of the whole path, including the dot, lower-cased:
// "IMG_1.CR2" gives ".cr2". A path with no dot gives an empty string, which no set holds.
std::string getExtension(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return {};
  return toLowerAscii(std::string_view(path).substr(dot));
}

bool hasExtension(const std::string& path, const std::unordered_set<std::string>& extensions) {
  return extensions.count(getExtension(path)) != 0;
}

// The extension itself is not lower-cased here, so only a lower-case extension with its dot, such
// as ".dng", can match.
bool hasExtension(const std::string& path, const std::string& extension) {
  return getExtension(path) == extension;
}

// Each getter returns the set by value, so a caller that changes its copy leaves the constant set
// untouched.
std::unordered_set<std::string> getRawExtensions() { return kRawExtensions; }
std::unordered_set<std::string> getDngExtensions() { return kDngExtensions; }
std::unordered_set<std::string> getTiffExtensions() { return kTiffExtensions; }
std::unordered_set<std::string> getHeicExtensions() { return kHeicExtensions; }
std::unordered_set<std::string> getPsdExtensions() { return kPsdExtensions; }
std::unordered_set<std::string> getVideoExtensions() { return kVideoExtensions; }

bool hasRawFormat(const std::string& path) { return hasExtension(path, kRawExtensions); }
bool hasDngFormat(const std::string& path) { return hasExtension(path, kDngExtensions); }
bool hasTiffFormat(const std::string& path) { return hasExtension(path, kTiffExtensions); }
bool hasHeicFormat(const std::string& path) { return hasExtension(path, kHeicExtensions); }
bool hasPsdFormat(const std::string& path) { return hasExtension(path, kPsdExtensions); }
bool hasVideoFormat(const std::string& path) { return hasExtension(path, kVideoExtensions); }

std::vector<std::string> split(const std::string& text, char delimiter) {
  // Same pieces as reading the text with std::getline up to each delimiter.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Leading and inner delimiters give empty pieces, but a trailing one does not: "a,,b," gives
  // "a", "", "b", and an empty text gives no pieces.
  while (start < text.size()) {
    const auto end = text.find(delimiter, start);
    if (end == std::string::npos) {
      pieces.emplace_back(text, start);
      break;
    }
    pieces.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return pieces;
}

std::string replacePathSeparators(const std::string& path) {
  std::string replaced(path);
  // Only backslashes change, to "/"; the path is not otherwise normalised.
  std::replace(replaced.begin(), replaced.end(), '\\', '/');
  return replaced;
}

}  // namespace qor::independent
