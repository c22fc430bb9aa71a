/*
 * Performs the copy step of the regions migration on a connection whose main schema is the old
 * database and whose "new" schema is the fresh file. copyToRegionsSchema first lists the old
 * tables and returns false when the old-schema table is missing. Otherwise it runs one statement
 * per call, with patterns from UpdaterTexts filled by fill() and quoted(). _wholeImageRegion
 * supplies the single region row, and _pluginTables maps the old plug-in tables to their new
 * names.
 */
#include "RegionsConversion.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "SimpleQueries.hpp"
#include "StatementPattern.hpp"
#include "UpdaterTexts.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/engine/database/utility/PluginTables.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::tools::detail {

using error_handling::StatusCodes;
using error_handling::TessivException;

namespace {

// Turns a fixed text into a std::string so that + can join it with other pieces.
std::string _str(std::string_view text) { return std::string(text); }

std::string _inQuotes(std::string const& text) { return "\"" + text + "\""; }

// Names the migration may splice into statements: letters, digits and the
// underscores the engine puts between the parts of its table names.
bool _isTableName(std::string const& name) {
  // Rejects the empty name and any character outside ASCII letters, digits and underscore, because
  // these names go unquoted into {T} and {T2}; a name with a space or a quote is logged and
  // skipped.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The name must be strictly longer, so a table named only by the suffix is not taken as a plug-in
// table.
bool _endsWithLonger(std::string const& name, std::string_view suffix) {
  return name.size() > suffix.size() && name.ends_with(suffix);
}

// A plug-in table of the old database, its name in the new one and the kind
// of its data.
struct PluginTable {
  std::string oldName;
  std::string newName;
  bool descriptors;
};

// Names without a descriptor or bitcode suffix are passed over silently. Only the two
// colour-histogram tables get a new name; all others keep theirs. Descriptor tables come first,
// then bitcode tables, each in input order.
std::vector<PluginTable> _pluginTables(std::vector<std::string> const& tables) {
  using utility::PluginTableKind;
  std::string const oldDescriptors =
      utility::pluginTableName(texts::kOldPluginName, PluginTableKind::descriptors);
  std::string const oldBitcodes =
      utility::pluginTableName(texts::kOldBitcodeMapper, PluginTableKind::bitcodes);
  std::vector<PluginTable> descriptors;
  std::vector<PluginTable> bitcodes;
  for (auto const& name : tables) {
    bool const isDescriptors =
        _endsWithLonger(name, utility::pluginTableSuffix(PluginTableKind::descriptors));
    if (!isDescriptors &&
        !_endsWithLonger(name, utility::pluginTableSuffix(PluginTableKind::bitcodes))) {
      continue;
    }
    if (!_isTableName(name)) {
      logError(_str(texts::kSkipTable) + _inQuotes(name));
      continue;
    }
    if (isDescriptors) {
      descriptors.push_back(
          {name,
           name == oldDescriptors
               ? utility::pluginTableName(texts::kNewPluginName, PluginTableKind::descriptors)
               : name,
           /*descriptors=*/true});
    } else {
      bitcodes.push_back({name,
                          name == oldBitcodes ? utility::pluginTableName(texts::kNewBitcodeMapper,
                                                                         PluginTableKind::bitcodes)
                                              : name,
                          /*descriptors=*/false});
    }
  }
  descriptors.insert(descriptors.end(), bitcodes.begin(), bitcodes.end());
  return descriptors;
}

// The stored text of the whole-image region and its type.
std::pair<std::string, std::string> _wholeImageRegion() {
  // Its serialized text fills {region} of kAddRegion, and its region type, as a decimal number,
  // fills {type}.
  auto const region = std::make_shared<algorithms::segmentation::RectangularImageRegion>(
      _str(texts::kWholeImageSegmenter), 0, 1, algorithms::segmentation::RegionPoint{0.0f, 0.0f},
      1.0f, 1.0f);
  return {algorithms::segmentation::serializeImageRegion(region),
          std::to_string(static_cast<int>(region->getRegionType()))};
}

}  // namespace

bool copyToRegionsSchema(std::unique_ptr<engine::database::sqlite::Sqlite3Database>& connection) {
  auto& database = *connection;
  auto const run = [&database](std::string const& statement) {
    return executeSimpleSqlQueries(database, {statement});
  };

  auto const tables = run(_str(texts::kSelectTables));
  // A file without any table answers no row and so no column either.
  if (tables.rowCount > 0 && tables.columnCount != 1) {
    throw TessivException(StatusCodes::DATABASE_OPERATION_FAILED,
                          texts::expectedSingleColumn(texts::kSelectTables));
  }
  auto const& names = tables.cells;
  // This check comes before any write, so an already migrated file leaves the new file untouched
  // and the frame removes it.
  if (std::find(names.begin(), names.end(), texts::kOldSchemaTable) == names.end()) {
    logError(_str(texts::kAlreadyUpdated));
    return false;
  }

  run(_str(texts::kCopyPlugins));
  run(fill(texts::kRenameColorHistogram,
           {{"new", texts::kNewPluginName}, {"old", texts::kOldPluginName}}));
  // The insert and last_insert_rowid() run together as one transaction, so the id that comes back
  // is that of the whole-image plug-in row.
  auto const added = executeSimpleSqlQueries(
      database, {_str(texts::kAddWholeImagePlugin), _str(texts::kLastInsertRowId)});
  if (added.rowCount != 1 || added.columnCount != 1) {
    throw TessivException(StatusCodes::DATABASE_OPERATION_FAILED,
                          texts::expectedSingleRow(_str(texts::kAddWholeImagePlugin) + " " +
                                                   _str(texts::kLastInsertRowId)));
  }
  // This id, as text, becomes {S} in the image and region relations below.
  std::string const& plugin = added.cells.front();
  std::string_view const region = texts::kRegionId;

  // The order follows the foreign keys: annotations before their relations, the region and the
  // images before region_relations, and the tag pairs before the tags.
  run(_str(texts::kCopyAnnotations));
  run(_str(texts::kCopyAnnotationPlugins));
  auto const [regionText, regionType] = _wholeImageRegion();
  // The serialized region sits between single quotes in the pattern, so any quote in it is
  // doubled.
  run(fill(texts::kAddRegion,
           {{"R", region}, {"region", quoted(regionText)}, {"type", regionType}}));
  run(fill(texts::kCopyImages, {{"status", texts::kAnalysisStatus}}));
  run(_str(texts::kCopyImagePlugins));
  run(fill(texts::kAddImagePlugin, {{"S", plugin}}));
  run(fill(texts::kAddRegionRelations, {{"R", region}, {"S", plugin}}));
  run(_str(texts::kAddTagPairs));
  run(fill(texts::kCopyTags, {{"R", region}}));
  run(_str(texts::kCopyThumbnails));

  // Take portrait_bearded to beard as an example. The loop adds beard, relates it to the scene
  // tagger and to every plug-in that tagged portrait_bearded, then gives each old tag row a twin
  // with beard and the same image, region, plug-in and confidence.
  for (auto const& [oldTag, newTag] : texts::kTagPairs) {
    run(fill(texts::kAddAnnotation, {{"N", newTag}}));
    run(fill(texts::kRelateAnnotation, {{"N", newTag}, {"tagger", texts::kSceneContentTagger}}));
    run(fill(texts::kRelateTaggers, {{"O", oldTag}, {"N", newTag}}));
    run(fill(texts::kCopyTag, {{"O", oldTag}, {"N", newTag}}));
  }

  std::string const schema(texts::kNewSchema);
  for (auto const& table : _pluginTables(names)) {
    if (table.descriptors) {
      logDebug(_str(texts::kAddFeatureTable) + _inQuotes(table.newName));
      run(utility::getQueryCreateDescriptorTable(table.newName, schema));
    } else {
      logDebug(_str(texts::kAddBitcodeTable) + _inQuotes(table.newName));
      run(utility::getQueryCreateBitcodeTable(table.newName, schema));
    }
    // Each old table is read from main into its new name, with every row placed on the whole-image
    // region.
    run(fill(table.descriptors ? texts::kCopyFeatures : texts::kCopyBitcodes,
             {{"T2", table.newName}, {"R", region}, {"T", table.oldName}}));
  }
  return true;
}

}  // namespace qor::tessiv::tools::detail
