#pragma once

// Builders shared by the composers: bound parameters, photo and plug-in
// selections, id lists, subsets of long lists and the checks on names that
// are written into SQL. "parameters" is the parameter map of the statement
// being built and "index" the number of its last placeholder; every builder
// that adds a placeholder takes the next number.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite {

// The most placeholders one statement is given (SQLite's historic limit).
inline constexpr unsigned kMaxListParameters = 999;

// A text parameter holding the bytes of value.
QueryParameter _createQueryParameter(std::string const& value);

// A blob parameter holding the bytes of the given values as they lie in
// memory (float32 descriptors, codes, thumbnails).
template <class T>
QueryParameter _createBlobParameter(std::vector<T> const& values) {
  char const* begin = reinterpret_cast<char const*>(values.data());
  return QueryParameter(std::vector<char>(begin, begin + values.size() * sizeof(T)),
                        QueryParameterDataType::blob);
}

// A statement whose only parameter is ?1.
SubQuery _createQuery(std::string const& sql, QueryParameter const& parameter);

// Appends parameter under the next number and returns its placeholder "?N".
std::string bindParameter(QueryParameter parameter, QueryParameters& parameters, int& index);

// Whether name is a non-empty run of ASCII letters and digits, the only
// names that may be written into SQL as a table, function or plug-in name.
bool isPlainIdentifier(std::string_view name);
// Returns name when isPlainIdentifier; anything else throws TessivException
// 100 with refusalPrefix + name.
std::string const& checkedIdentifier(std::string const& name, std::string_view refusalPrefix);
// The same with the composer's general refusal text.
std::string const& checkedIdentifier(std::string const& name);
// Returns name when it is the stem of a code table as the engine composes it
// from a mapper and a feature type, each a run of ASCII letters and digits:
// "<mapper>_<feature>_C<C>Q<Q>" (C and Q decimal), matching exactly
// ^[A-Za-z0-9]+_[A-Za-z0-9]+_C[0-9]+Q[0-9]+$. Every statement that names a
// "<stem>_bitcodes" table checks its stem here; anything else throws
// TessivException 100 with the general refusal text + name.
std::string const& checkedBitcodeTableName(std::string const& name);
// The descriptor table of a feature extractor, its name checked by
// checkedIdentifier: "<feature>_descriptors".
std::string descriptorTableOf(std::string const& featureName);
// The code table of a stem checked by checkedBitcodeTableName:
// "<stem>_bitcodes".
std::string bitcodeTableOf(std::string const& stem);

// "SELECT id FROM plugins WHERE plugin_name = '<name>' AND major_version =
// <major> AND minor_version = <minor>" (name checked).
std::string _createSelectPluginIdQuery(operations::PluginVersion const& plugin);

// "SELECT id FROM images WHERE images.custom_id = <id>", or by
// "images.file_uri = ?N" when the photo has no custom id (the URI bound as
// text, empty when it has none, which matches no photo).
std::string _createSelectImageIdQuery(ImageBase const& image, QueryParameters& parameters,
                                      int& index);

// The same with unqualified columns; a photo with neither a custom id nor a
// file URI throws TessivException 100.
std::string createQuerySelectImageId(ImageBase const& image, QueryParameters& parameters,
                                     int& index);

// The ids in order as decimals joined by ", ".
std::string createImageIdsString(std::vector<unsigned long long> const& ids);

// The values as `format` writes them, joined by separator.
template <class Container, class Format>
std::string joinFormatted(Container const& values, std::string const& separator, Format format) {
  std::string out;
  for (auto const& value : values) {
    if (!out.empty()) out += separator;
    out += format(value);
  }
  return out;
}

// The values joined by separator.
template <class Container>
std::string joinDecimals(Container const& values, std::string const& separator) {
  return joinFormatted(values, separator, [](auto const& value) { return std::to_string(value); });
}

// A custom id as an SQL integer literal: the signed 64-bit number of the
// same bits ("-30" for 2^64 - 30). SQLite stores integers as signed 64-bit
// values and keeps a larger unsigned literal as REAL, which loses the id; the
// parser reads the signed text back into the same unsigned value.
inline std::string customIdText(unsigned long long customId) {
  return std::to_string(static_cast<long long>(customId));
}

// The custom ids as customIdText gives them, joined by separator.
template <class Container>
std::string joinCustomIds(Container const& customIds, std::string const& separator) {
  return joinFormatted(customIds, separator, customIdText);
}

// Appends the photo to the custom id list (its id, preferred when it has one)
// or to the file URI list (a bound placeholder); a photo with neither throws
// TessivException 100.
void addToRegisteredImageLists(RegisteredImage const& image, std::string& customIdList,
                               std::string& fileUriList, QueryParameters& parameters, int& index);

using RegisteredImageRefs = std::vector<std::reference_wrapper<RegisteredImage const>>;

// (custom id list, file URI placeholder list) of the photos in order.
std::pair<std::string, std::string> createRegisteredImageLists(
    std::vector<RegisteredImage> const& images, QueryParameters& parameters, int& index);
std::pair<std::string, std::string> createRegisteredImageLists(RegisteredImageRefs const& images,
                                                               QueryParameters& parameters,
                                                               int& index);

// "SELECT id from images WHERE custom_id IN (...) OR file_uri IN (...)", each
// part only when its list is not empty.
std::string createQuerySelectImageIds(std::vector<RegisteredImage> const& images,
                                      QueryParameters& parameters, int& index);
std::string createQuerySelectImageIds(RegisteredImageRefs const& images,
                                      QueryParameters& parameters, int& index);

// Consecutive chunks of at most size items, in order; none for no item.
template <class T>
std::vector<std::vector<std::reference_wrapper<T const>>> _createSubsets(
    std::vector<T> const& items, unsigned size) {
  std::vector<std::vector<std::reference_wrapper<T const>>> subsets;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i % size == 0) subsets.emplace_back();
    subsets.back().emplace_back(items[i]);
  }
  return subsets;
}

// A confidence as a bound REAL, rounded to six significant digits as
// confidences have always been stored (0.5, 0.123457, 1e-05), so values
// stored by every release compare alike. A value that is not a finite number
// (SQLite would store it as NULL) throws TessivException 100. Returns "?N".
std::string confidenceParameter(float confidence, QueryParameters& parameters, int& index);

// A distance limit as a bound parameter: the limit's text with six decimals
// (0.300000), bound as text and turned into a REAL by SQLite itself, so the
// statement compares with the same value a literal of that text gives,
// whatever the process locale. Returns "CAST(?N AS REAL)".
std::string distanceLimitParameter(float limit, QueryParameters& parameters, int& index);

// "(" + single-quoted checked names joined by ", " + ")" content, without the
// parentheses: 'A', 'B'.
std::string quotedIdentifierList(std::vector<std::string> const& names);

}  // namespace qor::tessiv::engine::database::sqlite
