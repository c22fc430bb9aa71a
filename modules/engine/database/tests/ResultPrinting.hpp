/*
 * Each print overload writes one value to a stream, and the container overloads call print again
 * for every element, so a nested result such as a map of lists of pairs prints in one call.
 * printed is the entry point: it makes a fresh string stream, fixes its locale and returns the
 * text. The container overloads are declared before printList and defined after it. Inside a
 * template, an unqualified call to print finds this namespace only through the declarations
 * visible where the template is defined, because argument-dependent lookup for standard containers
 * searches std alone.
 */
#pragma once

// Turns database results into short texts, so that tests can state what a
// result holds as one expected string: tuples print as (a, b), lists as
// [a, b], maps as {key: value}, photos as uri#customId, thumbnails as
// thumb(uri, bytes) and tags as annotation@confidence/tagger.

#include <deque>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/Thumbnail.hpp"

namespace qor::tessiv::testing {

inline void print(std::ostream& out, std::string const& text) { out << text; }
inline void print(std::ostream& out, bool value) { out << (value ? "true" : "false"); }
// Characters print as numbers, so char 7 gives "7" and not a control character.
inline void print(std::ostream& out, char value) { out << static_cast<int>(value); }
inline void print(std::ostream& out, unsigned char value) { out << static_cast<int>(value); }
// The exact non-template overloads above win over this template for strings, bool and chars. Enums
// print as a number, so AnalysisStatus values show as integers.
template <class Number,
          class = std::enable_if_t<std::is_arithmetic_v<Number> || std::is_enum_v<Number>>>
void print(std::ostream& out, Number value) {
  if constexpr (std::is_enum_v<Number>) {
    out << static_cast<long long>(value);
  } else {
    // Floating values use the stream's default precision of six significant digits, so 0.9 prints
    // as 0.9.
    out << value;
  }
}
inline void print(std::ostream& out, engine::RegisteredImage const& image) {
  out << image.fileUri();
  // A photo without a custom id prints its URI alone.
  if (image.hasCustomId()) out << "#" << image.customId();
}
inline void print(std::ostream& out, engine::TaggingResult const& tag) {
  out << tag.annotation << "@" << tag.confidence << "/" << tag.tagger;
}
inline void print(std::ostream& out, engine::Thumbnail const& thumbnail) {
  // Only the byte count is printed, which keeps image data out of the expected strings.
  out << "thumb(" << thumbnail.fileUri() << ", " << thumbnail.thumbnailData().size() << ")";
}

template <class A, class B>
void print(std::ostream& out, std::pair<A, B> const& pair);
template <class... T>
void print(std::ostream& out, std::tuple<T...> const& tuple);
template <class T>
void print(std::ostream& out, std::vector<T> const& list);
template <class T>
void print(std::ostream& out, std::deque<T> const& list);
template <class K, class V>
void print(std::ostream& out, std::map<K, V> const& map);

template <class List>
void printList(std::ostream& out, List const& list) {
  out << "[";
  // Only elements after the first get a leading separator.
  bool first = true;
  for (auto const& element : list) {
    if (!first) out << ", ";
    first = false;
    print(out, element);
  }
  out << "]";
}

template <class A, class B>
void print(std::ostream& out, std::pair<A, B> const& pair) {
  out << "(";
  print(out, pair.first);
  out << ", ";
  print(out, pair.second);
  out << ")";
}
template <class... T>
void print(std::ostream& out, std::tuple<T...> const& tuple) {
  out << "(";
  std::apply(
      [&out](auto const&... element) {
        bool first = true;
        ((out << (first ? "" : ", "), print(out, element), first = false), ...);
      },
      tuple);
  out << ")";
}
template <class T>
void print(std::ostream& out, std::vector<T> const& list) {
  printList(out, list);
}
template <class T>
void print(std::ostream& out, std::deque<T> const& list) {
  printList(out, list);
}
template <class K, class V>
void print(std::ostream& out, std::map<K, V> const& map) {
  out << "{";
  bool first = true;
  for (auto const& [key, value] : map) {
    if (!first) out << ", ";
    first = false;
    print(out, key);
    out << ": ";
    print(out, value);
  }
  out << "}";
}

// Numbers in the classic locale, whatever the process locale, so that the
// expected strings hold for every run.
template <class T>
std::string printed(T const& value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  print(out, value);
  return out.str();
}

}  // namespace qor::tessiv::testing
