/*
 * Builds the SQL fragments and bound parameters the composers share. Values come in as
 * placeholders numbered through one `index` counter per statement, which bindParameter advances
 * before each use. Names written into the text itself are first checked to be plain ASCII letters
 * and digits; anything else throws. A photo is selected by its custom id as a signed literal when
 * it has one, or by its file URI as a bound placeholder.
 */
#include "ClauseBuilders.hpp"

#include <algorithm>
#include <cmath>

#include "ComposerRefusals.hpp"
#include "operations/InvalidArgument.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/database/utility/PluginTables.hpp"

namespace qor::tessiv::engine::database::sqlite {

using operations::throwInvalidArgument;

QueryParameter _createQueryParameter(std::string const& value) {
  return QueryParameter(std::vector<char>(value.begin(), value.end()),
                        QueryParameterDataType::text);
}

SubQuery _createQuery(std::string const& sql, QueryParameter const& parameter) {
  return SubQuery(sql, QueryParameters{{1, parameter}});
}

// The counter is incremented first, so a fresh counter of 0 yields "?1" and afterwards holds the
// last number used.
std::string bindParameter(QueryParameter parameter, QueryParameters& parameters, int& index) {
  ++index;
  parameters.emplace(index, std::move(parameter));
  return "?" + std::to_string(index);
}

namespace {

// Only ASCII letters and digits pass; an underscore, a space or a quote makes the name unusable.
bool _isAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isPlainIdentifier(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), _isAlphanumeric);
}

// The result refers to the caller's string, not a copy, so it is valid only while that string
// lives.
std::string const& checkedIdentifier(std::string const& name, std::string_view refusalPrefix) {
  if (!isPlainIdentifier(name)) throwInvalidArgument(std::string(refusalPrefix) + name);
  return name;
}

std::string const& checkedIdentifier(std::string const& name) {
  return checkedIdentifier(name, texts::kIdentifierNotAllowed);
}

namespace {

bool _isDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes a non-empty run of characters that `accepts` at `at`.
template <class Accepts>
bool _run(std::string_view name, std::size_t& at, Accepts accepts) {
  // On failure `at` stays where it was; on success it points past the run.
  std::size_t const start = at;
  while (at < name.size() && accepts(name[at])) ++at;
  return at > start;
}

bool _literal(std::string_view name, std::size_t& at, std::string_view text) {
  if (name.substr(at, text.size()) != text) return false;
  at += text.size();
  return true;
}

}  // namespace

// The checks stop at the first that fails: "m1_f2_C16Q8" passes, "m1_f2_C16" fails for the missing
// "Q", and "m_f_CQ8" fails for the empty digit run after "C".
std::string const& checkedBitcodeTableName(std::string const& name) {
  std::size_t at = 0;
  bool const allowed = _run(name, at, _isAlphanumeric) && _literal(name, at, "_") &&
                       _run(name, at, _isAlphanumeric) && _literal(name, at, "_C") &&
                       _run(name, at, _isDigit) && _literal(name, at, "Q") &&
                       _run(name, at, _isDigit) && at == name.size();
  if (!allowed) throwInvalidArgument(std::string(texts::kIdentifierNotAllowed) + name);
  return name;
}

std::string descriptorTableOf(std::string const& featureName) {
  return utility::pluginTableName(checkedIdentifier(featureName),
                                  utility::PluginTableKind::descriptors);
}

std::string bitcodeTableOf(std::string const& stem) {
  return utility::pluginTableName(checkedBitcodeTableName(stem),
                                  utility::PluginTableKind::bitcodes);
}

// The name is checked; the two versions are written as decimals.
std::string _createSelectPluginIdQuery(operations::PluginVersion const& plugin) {
  return "SELECT id FROM plugins WHERE plugin_name = '" + checkedIdentifier(plugin.first) +
         "' AND major_version = " + std::to_string(plugin.second.first) +
         " AND minor_version = " + std::to_string(plugin.second.second);
}

// A photo without a custom id binds its file URI even when it has none, whereas
// createQuerySelectImageId throws in that case.
std::string _createSelectImageIdQuery(ImageBase const& image, QueryParameters& parameters,
                                      int& index) {
  if (image.hasCustomId()) {
    return "SELECT id FROM images WHERE images.custom_id = " + customIdText(image.customId());
  }
  return "SELECT id FROM images WHERE images.file_uri = " +
         bindParameter(_createQueryParameter(image.fileUri()), parameters, index);
}

std::string createQuerySelectImageId(ImageBase const& image, QueryParameters& parameters,
                                     int& index) {
  if (image.hasCustomId()) {
    return "SELECT id FROM images WHERE custom_id = " + customIdText(image.customId());
  }
  if (!image.hasFileUri()) throwInvalidArgument(texts::kImageWithoutName);
  return "SELECT id FROM images WHERE file_uri = " +
         bindParameter(_createQueryParameter(image.fileUri()), parameters, index);
}

std::string createImageIdsString(std::vector<unsigned long long> const& ids) {
  return joinDecimals(ids, ", ");
}

void addToRegisteredImageLists(RegisteredImage const& image, std::string& customIdList,
                               std::string& fileUriList, QueryParameters& parameters, int& index) {
  if (image.hasCustomId()) {
    if (!customIdList.empty()) customIdList += ", ";
    customIdList += customIdText(image.customId());
  } else if (image.hasFileUri()) {
    if (!fileUriList.empty()) fileUriList += ", ";
    fileUriList += bindParameter(_createQueryParameter(image.fileUri()), parameters, index);
  } else {
    throwInvalidArgument(texts::kListImageWithoutName);
  }
}

namespace {

// The loop binds each element as a RegisteredImage reference, so both plain vectors and
// reference_wrapper vectors work.
template <class Images>
std::pair<std::string, std::string> _imageLists(Images const& images, QueryParameters& parameters,
                                                int& index) {
  std::pair<std::string, std::string> lists;
  for (RegisteredImage const& image : images) {
    addToRegisteredImageLists(image, lists.first, lists.second, parameters, index);
  }
  return lists;
}

template <class Images>
std::string _selectImageIds(Images const& images, QueryParameters& parameters, int& index) {
  auto const [customIds, fileUris] = _imageLists(images, parameters, index);
  // With no photo at all neither list is filled and the statement keeps no WHERE, selecting every
  // photo id.
  std::string sql = "SELECT id from images";
  if (!customIds.empty()) sql += " WHERE custom_id IN (" + customIds + ")";
  if (!fileUris.empty()) {
    sql += customIds.empty() ? " WHERE " : " OR ";
    sql += "file_uri IN (" + fileUris + ")";
  }
  return sql;
}

}  // namespace

std::pair<std::string, std::string> createRegisteredImageLists(
    std::vector<RegisteredImage> const& images, QueryParameters& parameters, int& index) {
  return _imageLists(images, parameters, index);
}

std::pair<std::string, std::string> createRegisteredImageLists(RegisteredImageRefs const& images,
                                                               QueryParameters& parameters,
                                                               int& index) {
  return _imageLists(images, parameters, index);
}

std::string createQuerySelectImageIds(std::vector<RegisteredImage> const& images,
                                      QueryParameters& parameters, int& index) {
  return _selectImageIds(images, parameters, index);
}

std::string createQuerySelectImageIds(RegisteredImageRefs const& images,
                                      QueryParameters& parameters, int& index) {
  return _selectImageIds(images, parameters, index);
}

std::string confidenceParameter(float confidence, QueryParameters& parameters, int& index) {
  if (!std::isfinite(confidence)) {
    throwInvalidArgument(std::string(texts::kConfidenceNotFinite) +
                         independent::generalText(confidence));
  }
  // The float is rounded through its six-digit text before being bound; for example 0.1f is stored
  // as the double 0.1 rather than 0.10000000149.
  double const stored = independent::readDouble(independent::generalText(confidence));
  char const* begin = reinterpret_cast<char const*>(&stored);
  // The double's bytes are bound as they lie in memory, tagged as REAL.
  return bindParameter(
      QueryParameter(std::vector<char>(begin, begin + sizeof stored), QueryParameterDataType::real),
      parameters, index);
}

std::string distanceLimitParameter(float limit, QueryParameters& parameters, int& index) {
  return "CAST(" +
         bindParameter(_createQueryParameter(independent::fixedText(limit)), parameters, index) +
         " AS REAL)";
}

// An empty name list yields an empty string; each name is checked and may throw.
std::string quotedIdentifierList(std::vector<std::string> const& names) {
  std::string out;
  for (std::string const& name : names) {
    if (!out.empty()) out += ", ";
    out += "'" + checkedIdentifier(name) + "'";
  }
  return out;
}

}  // namespace qor::tessiv::engine::database::sqlite
