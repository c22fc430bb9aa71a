// Plug-in bookkeeping: registering plug-in versions, the descriptor and code
// tables of feature extractors and hash mappers, single descriptor and code
// rows, the repair of a stored code, moving a tagger's rows to its current
// version and removing plug-in data. Every plug-in, feature and mapper name
// is checked before it is written into a statement.

#include <set>
#include <string>
#include <vector>

#include "ClauseBuilders.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddDescriptorTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddPluginOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemovePluginsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RepairBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateTaggerOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

SubQuery _plain(std::string sql) { return SubQuery(std::move(sql), {}); }

// Adds the plug-in version's row unless it is there.
std::string _insertPlugin(std::string const& name, int major, int minor) {
  std::string const quoted = "'" + checkedIdentifier(name) + "'";
  std::string const majorText = std::to_string(major);
  std::string const minorText = std::to_string(minor);
  return "INSERT INTO plugins (plugin_name, major_version, minor_version) SELECT " + quoted +
         " AS plugin_name, " + majorText + " AS major_version, " + minorText +
         " AS minor_version WHERE NOT EXISTS (SELECT 1 FROM plugins WHERE plugin_name = " + quoted +
         " AND major_version = " + majorText + " AND minor_version = " + minorText + ");";
}

std::string _pluginIdsNamed(std::string const& name) {
  return "(SELECT id FROM plugins WHERE plugin_name = '" + checkedIdentifier(name) + "')";
}

TransactionQueries _single(std::string sql) { return TransactionQueries{_plain(std::move(sql))}; }

// The temporary list of a tagger's known annotations, used when they are too
// many for the placeholders of one statement.
constexpr char const* kKnownAnnotationsTable = "temp_tagger_known_annotations";

// Appends the statements that drop the tagger's relations to annotations it
// no longer knows, the known texts bound in groups within the limit.
void _keepKnownAnnotations(TransactionQueries& queries, std::string const& tagger,
                           std::set<std::string> const& known) {
  std::string const head = "DELETE FROM annotations_plugins_relations WHERE plugin_id = " + tagger +
                           " AND annotation_id NOT IN ( SELECT id FROM annotations " +
                           "WHERE annotation IN (";
  std::vector<std::string> const texts(known.begin(), known.end());
  if (texts.size() <= kMaxListParameters) {
    QueryParameters parameters;
    int index = 0;
    std::string list;
    for (std::string const& text : texts) {
      if (!list.empty()) list += ", ";
      list += bindParameter(_createQueryParameter(text), parameters, index);
    }
    queries.queries.emplace_back(head + list + ") ); ", std::move(parameters));
    return;
  }
  queries.queries.push_back(
      _plain(std::string("DROP TABLE IF EXISTS temp.") + kKnownAnnotationsTable));
  queries.queries.push_back(
      _plain(std::string("CREATE TEMP TABLE ") + kKnownAnnotationsTable + " (annotation TEXT)"));
  for (auto const& subset : _createSubsets(texts, kMaxListParameters)) {
    QueryParameters parameters;
    int index = 0;
    std::string values;
    for (std::string const& text : subset) {
      if (!values.empty()) values += ", ";
      values += "(" + bindParameter(_createQueryParameter(text), parameters, index) + ")";
    }
    queries.queries.emplace_back(
        std::string("INSERT INTO ") + kKnownAnnotationsTable + " (annotation) VALUES " + values,
        std::move(parameters));
  }
  queries.queries.push_back(
      _plain(head + "SELECT annotation FROM " + kKnownAnnotationsTable + ") ); "));
}

// The code tables a mapper name of a removal stands for: a table stem as the
// engine composes it stands for itself, the plain name of a mapper plug-in
// for every configured table of that mapper; any other name is refused.
void _addCodeTablesOf(std::string const& mapper, std::set<std::string> const& configured,
                      std::set<std::string>& tables) {
  if (!isPlainIdentifier(mapper)) {
    tables.insert(checkedBitcodeTableName(mapper));
    return;
  }
  std::string const prefix = mapper + "_";
  for (std::string const& table : configured) {
    if (table.compare(0, prefix.size(), prefix) == 0) tables.insert(table);
  }
}

}  // namespace

// Adds the (name, major, minor) row once.
TransactionQueries QueryComposer::composeQuery(AddPluginOperation const& operation) const {
  return _single(_insertPlugin(operation.pluginName(), operation.pluginMajorVersion(),
                               operation.pluginMinorVersion()));
}

TransactionQueries QueryComposer::composeQuery(AddDescriptorTableOperation const& operation) const {
  return _single(utility::getQueryCreateDescriptorTable(descriptorTableOf(operation.featureName()),
                                                        /*schemaName=*/""));
}

TransactionQueries QueryComposer::composeQuery(AddBitcodeTableOperation const& operation) const {
  return _single(utility::getQueryCreateBitcodeTable(bitcodeTableOf(operation.bitcodeMapperType()),
                                                     /*schemaName=*/""));
}

TransactionQueries QueryComposer::composeQuery(AddDescriptorOperation const& operation) const {
  return TransactionQueries{_createQuery(
      "INSERT INTO " + descriptorTableOf(operation.featureName()) +
          " (image_id, region_id, feature_data) VALUES ('" + std::to_string(operation.imageId()) +
          "','" + std::to_string(operation.regionId()) + "',?1);",
      _createBlobParameter(operation.featureData()))};
}

TransactionQueries QueryComposer::composeQuery(AddBitcodeOperation const& operation) const {
  return TransactionQueries{_createQuery(
      "INSERT INTO " + bitcodeTableOf(operation.bitcodeMapperName()) +
          " (image_id, region_id, bitcode_data) VALUES ('" + std::to_string(operation.imageId()) +
          "','" + std::to_string(operation.regionId()) + "',?1);",
      _createBlobParameter(operation.bitcodeData()))};
}

// Replaces the stored code (when a mapper is named) and takes the (photo,
// feature extractor) pair off the repair list.
TransactionQueries QueryComposer::composeQuery(RepairBitcodeOperation const& operation) const {
  std::string const image = std::to_string(operation.imageId());
  TransactionQueries queries;
  std::string const mapper = operation.bitcodeMapperTableName();
  if (!mapper.empty()) {
    queries.queries.push_back(_createQuery(
        "UPDATE " + bitcodeTableOf(mapper) + " SET bitcode_data = ?1 WHERE image_id = " + image +
            " AND region_id = " + std::to_string(operation.regionId()),
        _createBlobParameter(operation.bitcodeData())));
  }
  queries.queries.push_back(
      _plain("DELETE FROM database_update_bitcodes WHERE image_id = " + image +
             " AND plugin_id = " + _pluginIdsNamed(operation.featureType())));
  return queries;
}

// Moves a tagger's relations from every row of its old name other than the
// current version's row onto that row, removes those old rows, and keeps the
// tagger's links only to the annotations it still knows. The current row is
// the one of the loaded name and version (added when missing); an empty old
// name stands for the tagger's own name, so a version change alone moves the
// relations of the earlier versions.
TransactionQueries QueryComposer::composeQuery(UpdateTaggerOperation const& operation) const {
  std::string const& type = checkedIdentifier(operation.taggerType());
  std::string const& oldName =
      operation.oldName().empty() ? type : checkedIdentifier(operation.oldName());
  std::string const major = std::to_string(operation.majorVersion());
  std::string const minor = std::to_string(operation.minorVersion());
  std::string const current = "(SELECT id FROM plugins WHERE plugin_name = '" + type +
                              "' AND major_version = " + major + " AND minor_version = " + minor +
                              ")";
  std::string const old = "(SELECT id FROM plugins WHERE plugin_name = '" + oldName +
                          "' AND id IS NOT " + current + ")";
  TransactionQueries queries;
  queries.queries.push_back(
      _plain(_insertPlugin(type, operation.majorVersion(), operation.minorVersion())));
  queries.queries.push_back(
      _plain("INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, plugin_id) "
             "SELECT annotation_id, " +
             current + " FROM annotations_plugins_relations WHERE plugin_id IN " + old + ";"));
  queries.queries.push_back(
      _plain("INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) SELECT "
             "image_id, " +
             current + " FROM images_plugins_relations WHERE plugin_id IN " + old + ";"));
  // A relation the current row holds already stays; the old duplicate goes
  // with the old row's links below.
  queries.queries.push_back(_plain("UPDATE OR IGNORE annotation_relations SET plugin_id = " +
                                   current + " WHERE plugin_id IN " + old + ";"));
  queries.queries.push_back(_plain("UPDATE images_annotations_attachments SET plugin_id = " +
                                   current + " WHERE plugin_id IN " + old + ";"));
  queries.queries.push_back(
      _plain("DELETE FROM annotations_plugins_relations WHERE plugin_id IN " + old + ";"));
  queries.queries.push_back(
      _plain("DELETE FROM images_plugins_relations WHERE plugin_id IN " + old + ";"));
  queries.queries.push_back(_plain("DELETE FROM plugins WHERE id IN " + old + ";"));
  _keepKnownAnnotations(queries, current, operation.taggerKnownAnnotations());
  return queries;
}

// Drops the data of plug-ins that are gone and empties that of configured
// ones, whose photos then count as analysed before the status existed. A
// mapper's plug-in name empties each of its configured code tables.
TransactionQueries QueryComposer::composeQuery(RemovePluginsOperation const& operation) const {
  std::string const status = std::to_string(2);
  TransactionQueries queries;
  for (std::string const& feature : operation.featureTypes()) {
    std::string const& name = checkedIdentifier(feature);
    if (operation.configuredFeatureTypes().count(feature) == 0) {
      queries.queries.push_back(_plain("DROP TABLE IF EXISTS " + descriptorTableOf(name) + ";"));
      queries.queries.push_back(_plain("DELETE FROM plugins WHERE plugin_name = '" + name + "';"));
    } else {
      queries.queries.push_back(_plain("DELETE FROM " + descriptorTableOf(name) + ";"));
      queries.queries.push_back(
          _plain("UPDATE images SET analysis_status = " + status +
                 " WHERE images.id IN ( SELECT image_id FROM images_plugins_relations WHERE "
                 "images_plugins_relations.plugin_id IN " +
                 _pluginIdsNamed(name) + " )"));
      queries.queries.push_back(_plain("DELETE FROM images_plugins_relations WHERE plugin_id IN " +
                                       _pluginIdsNamed(name) + ";"));
    }
  }
  std::set<std::string> tables;
  for (std::string const& mapper : operation.bitcodeMapperTypes()) {
    _addCodeTablesOf(mapper, operation.configuredBitcodeMapperTypes(), tables);
  }
  for (std::string const& table : tables) {
    std::string const& name = checkedBitcodeTableName(table);
    if (operation.configuredBitcodeMapperTypes().count(table) == 0) {
      queries.queries.push_back(_plain("DROP TABLE IF EXISTS " + bitcodeTableOf(name) + ";"));
    } else {
      queries.queries.push_back(_plain("UPDATE images SET analysis_status = " + status +
                                       " WHERE images.id IN ( SELECT image_id FROM " +
                                       bitcodeTableOf(name) + " );"));
      queries.queries.push_back(_plain("DELETE FROM " + bitcodeTableOf(name) + ";"));
    }
  }
  for (std::string const& tagger : operation.recommendationTaggerTypes()) {
    queries.queries.push_back(
        _plain("DELETE FROM plugins WHERE plugin_name = '" + checkedIdentifier(tagger) + "';"));
  }
  return queries;
}

}  // namespace qor::tessiv::engine::database::sqlite
