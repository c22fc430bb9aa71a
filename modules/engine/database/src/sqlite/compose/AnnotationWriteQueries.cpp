// Writes of annotations: defining one for a tagger, setting one on a photo
// region, renaming, replacing a photo's tagger annotations, removing an
// annotation and removing annotations from photos or regions. Annotation
// texts and file URIs are bound; plug-in names are written into the text and
// must be plain identifiers.

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClauseBuilders.hpp"
#include "ComposerStatements.hpp"
#include "ImageResultQueries.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/database/operations/AddAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddOrUpdateAnnotationRelationOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddOrUpdateImageAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveAnnotationRelationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RenameAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// The statement text always uses ?1 for the annotation, so every statement that embeds it must
// have the annotation text bound at number 1.
constexpr char kSelectAnnotationId[] = "SELECT id FROM annotations WHERE annotation = ?1";

// Gives a statement only the parameter numbered `number`, or none when that number is absent, so a
// statement is handed just the placeholders it contains.
QueryParameters _only(QueryParameters const& parameters, int number) {
  QueryParameters out;
  auto const found = parameters.find(number);
  if (found != parameters.end()) out.emplace(*found);
  return out;
}

std::string _selectTaggerIds(std::vector<std::string> const& taggers) {
  return "SELECT id FROM plugins WHERE plugin_name IN (" + quotedIdentifierList(taggers) + ")";
}

// One unit of a relation removal: its photos or regions and its annotations.
template <class Images, class Regions, class Annotations>
void _appendRemovalUnit(std::vector<SubQuery>& statements, Images const& images,
                        Regions const& regions, Annotations const& annotations,
                        std::vector<std::string> const& taggers,
                        ImageAnnotationSet const& detachments) {
  QueryParameters parameters;
  int index = 0;
  std::string annotationList;
  // Each annotation text becomes its own bound placeholder, numbered on from `index`, so the list
  // shares one numbering with the photo and region placeholders added below.
  for (std::string const& annotation : annotations) {
    if (!annotationList.empty()) annotationList += ", ";
    annotationList += bindParameter(_createQueryParameter(annotation), parameters, index);
  }
  std::string conditions;
  if (!images.empty()) {
    conditions +=
        " AND image_id IN ( " + createQuerySelectImageIds(images, parameters, index) + ")";
  }
  // Each region entry adds one condition, joined by OR: the photo (by custom id literal or bound
  // file URI) and the region id as a decimal literal.
  if (!regions.empty()) {
    std::string regionConditions;
    for (auto const& pair : regions) {
      // Binding the element to a pair reference lets the loop take both plain region lists and the
      // reference_wrapper chunks that _createSubsets makes.
      std::pair<RegisteredImage, unsigned long long> const& entry = pair;
      auto const& [image, regionId] = entry;
      if (!regionConditions.empty()) regionConditions += " OR ";
      regionConditions += "(image_id = (" + createQuerySelectImageId(image, parameters, index) +
                          ") AND region_id = " + std::to_string(regionId) + ")";
    }
    conditions += " AND (" + regionConditions + ")";
  }
  // An empty tagger list adds no condition, so relations of every tagger are removed.
  if (!taggers.empty()) conditions += " AND plugin_id IN ( " + _selectTaggerIds(taggers) + ")";

  // The detachments are read from the relations before they go.
  for (auto const& [image, annotation] : detachments) {
    // Every detachment is a statement of its own with its own numbering: ?1 the annotation text
    // and, for a photo without a custom id, ?2 its file URI.
    QueryParameters detachmentParameters{{1, _createQueryParameter(annotation)}};
    std::string imageCondition;
    // The custom id is preferred and written as a literal; only a photo without one is matched by
    // its bound file URI.
    if (image.hasCustomId()) {
      imageCondition = "custom_id = " + customIdText(image.customId());
    } else {
      imageCondition = "file_uri = ?2";
      detachmentParameters.emplace(2, _createQueryParameter(image.fileUri()));
    }
    statements.emplace_back(
        " INSERT OR REPLACE INTO images_annotations_detachments(image_id, annotation_id) SELECT "
        "DISTINCT image_id, annotation_id FROM annotation_relations WHERE annotation_id IN "
        "(SELECT id from annotations WHERE annotation = ?1) AND image_id IN (SELECT id FROM "
        "images WHERE " +
            imageCondition + ")",
        std::move(detachmentParameters));
  }
  // Both DELETE statements share this condition and so the same placeholder numbers, which is why
  // they take the same parameters.
  std::string const annotationCondition =
      " WHERE annotation_id IN ( SELECT id FROM annotations WHERE annotation IN (" +
      annotationList + ") )" + conditions;
  // The attachments are removed before the relations, with a copy of the parameters, because the
  // next statement then takes them by move.
  statements.emplace_back(" DELETE FROM images_annotations_attachments" + annotationCondition,
                          parameters);
  statements.emplace_back(" DELETE FROM annotation_relations" + annotationCondition,
                          std::move(parameters));
}

}  // namespace

// Returns the annotation's id as its only row.
TransactionQueries QueryComposer::composeQuery(AddAnnotationOperation const& operation) const {
  // All three statements bind the annotation text at ?1: the first inserts it only when no row has
  // that text, the second links it to the tagger version, ignoring a link the table refuses, and
  // the third reads back its id.
  QueryParameter const annotation = _createQueryParameter(operation.annotation());
  return TransactionQueries{
      _createQuery("INSERT INTO annotations (annotation) SELECT ?1 WHERE NOT EXISTS ( SELECT 1 "
                   "FROM annotations WHERE annotation = ?1 );",
                   annotation),
      _createQuery("INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, "
                   "plugin_id) VALUES ((SELECT id from annotations WHERE annotation = ?1), (" +
                       _createSelectPluginIdQuery(operation.tagger()) + "));",
                   annotation),
      _createQuery("SELECT id FROM annotations WHERE annotation = ?1;", annotation)};
}

// A user-made annotation (custom tagger) replaces the relation of every
// plug-in for that region and annotation.
TransactionQueries QueryComposer::composeQuery(
    AddOrUpdateAnnotationRelationOperation const& operation) const {
  // The annotation text is ?1 and `index` starts at 1, so a photo matched by file URI binds that
  // URI as ?2.
  QueryParameters parameters{{1, _createQueryParameter(operation.annotation())}};
  int index = 1;
  std::string const image = _createSelectImageIdQuery(operation.image(), parameters, index);
  // A relation is written for the named tagger version, or for the custom tagger when no tagger is
  // set.
  std::string const plugin = _createSelectPluginIdQuery(
      operation.hasTagger() ? operation.tagger() : operation.customTagger());
  std::string const regionId = std::to_string(operation.regionId());
  // The VALUES text is left open: the relation insert below closes it after the confidence, the
  // attachment insert closes it at once.
  std::string const values = " VALUES ( (" + image + "), " + regionId + ", (" +
                             kSelectAnnotationId + "), (" + plugin + ")";
  TransactionQueries queries;
  // Without a tagger, every relation of this photo, region and annotation is deleted first,
  // whatever its plug-in, so the custom tagger's relation replaces them.
  if (!operation.hasTagger()) {
    queries.queries.emplace_back(" DELETE FROM annotation_relations WHERE image_id = (" + image +
                                     ") AND region_id = " + regionId + " AND annotation_id = (" +
                                     kSelectAnnotationId + ");",
                                 parameters);
  }
  // This statement names only the photo, so it gets only ?2, the file URI; for a photo matched by
  // custom id it gets no parameter.
  queries.queries.emplace_back(
      " INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) VALUES ( (" + image +
          "), (" + plugin + ") );",
      _only(parameters, 2));
  // Only the annotation text ?1 is used here.
  queries.queries.emplace_back(
      " INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, plugin_id) VALUES ( "
      "(" +
          std::string(kSelectAnnotationId) + "), (" + plugin + ") );",
      _only(parameters, 1));
  // The confidence is bound on a copy so the attachment statement, which has no confidence, does
  // not receive its placeholder; for a photo matched by file URI the confidence becomes ?3,
  // otherwise ?2.
  QueryParameters withConfidence = parameters;
  int confidenceIndex = index;
  std::string const confidence =
      confidenceParameter(operation.confidence(), withConfidence, confidenceIndex);
  // INSERT OR REPLACE lets a repeated relation take the new confidence; a confidence that is not
  // finite throws while composing.
  queries.queries.emplace_back(
      " INSERT OR REPLACE INTO annotation_relations (image_id, region_id, annotation_id, "
      "plugin_id, confidence)" +
          values + ", " + confidence + ");",
      std::move(withConfidence));
  // The attachment row has the same photo, region, annotation and plug-in as the relation, so it
  // uses the parameters without the confidence.
  if (operation.addToAnnotationAttachments()) {
    queries.queries.emplace_back(
        " INSERT INTO images_annotations_attachments (image_id, region_id, annotation_id, "
        "plugin_id)" +
            values + " ); ",
        parameters);
  }
  return queries;
}

// A custom annotation's hierarchical children ("old|…") follow it; only the
// leading "old" of a child is replaced, never other occurrences inside it.
// The annotation renamed by the first statement is no child of itself, also
// when the new name lies below the old one ("a" to "a|b"); no other row can
// hold the new name, which is unique.
TransactionQueries QueryComposer::composeQuery(RenameAnnotationOperation const& operation) const {
  // ?1 is the new name and ?2 the old one in both statements.
  QueryParameters const parameters{{1, _createQueryParameter(operation.newName())},
                                   {2, _createQueryParameter(operation.annotation())}};
  TransactionQueries queries{
      SubQuery("UPDATE annotations SET annotation = ?1 WHERE annotation = ?2", parameters)};
  if (operation.isCustom()) {
    // Example: renaming "a" to "x" turns "a|b" into "x" followed by substr("a|b", 3), giving
    // "x|b"; "ab|c" is left alone because its first two characters are not "a|".
    queries.queries.emplace_back(
        "UPDATE annotations SET annotation = ?1 || substr(annotation, length(?2) + 1) WHERE "
        "substr(annotation, 1, length(?2) + 1) = ?2 || '|' AND annotation <> ?1;",
        parameters);
  }
  return queries;
}

// Replaces the tags of the taggers that ran again on one photo; relations the
// user attached stay. The photo is found by its file URI, or by its custom id
// when it has no file URI.
TransactionQueries QueryComposer::composeQuery(
    AddOrUpdateImageAnnotationsOperation const& operation) const {
  TransactionQueries queries;
  // The temporary variables are created first, because the next statement stores the photo id
  // there for every later statement of the transaction.
  queries.queries.emplace_back(std::string(texts::kCreateTempVariables), QueryParameters{});
  QueryParameters parameters;
  int index = 0;
  RegisteredImage const& image = operation.image();
  // Unlike the shared selection builders, the file URI is preferred here; the custom id is used
  // only when there is no file URI.
  std::string const imageSelect =
      image.hasFileUri() || !image.hasCustomId()
          ? "SELECT id FROM images WHERE file_uri = " +
                bindParameter(_createQueryParameter(image.fileUri()), parameters, index)
          : "SELECT id FROM images WHERE custom_id = " + customIdText(image.customId());
  // Later statements read the photo id back through texts::kSelectTempImageId instead of repeating
  // the lookup and its bound URI.
  queries.queries.emplace_back(
      "INSERT OR REPLACE INTO temp_variables (key, value) VALUES ('image_id', (" + imageSelect +
          "));",
      std::move(parameters));

  if (operation.removeExistingAnnotations()) {
    // Each tagger that has results is listed once, in the order first seen; the set only filters
    // duplicates.
    std::vector<std::string> taggers;
    std::set<std::string> seen;
    for (auto const& [key, results] : operation.taggingResultMap()) {
      for (TaggingResult const& result : results) {
        if (seen.insert(result.tagger).second) taggers.push_back(result.tagger);
      }
    }
    // A relation is kept when an attachment row matches it on photo, region, annotation and
    // plug-in, so user attachments survive the rerun.
    queries.queries.emplace_back(
        " DELETE FROM annotation_relations WHERE image_id = ( " +
            std::string(texts::kSelectTempImageId) +
            " ) AND plugin_id in ( SELECT id FROM plugins WHERE plugin_name IN ( " +
            quotedIdentifierList(taggers) +
            " ) ) AND NOT EXISTS ( SELECT 1 FROM images_annotations_attachments WHERE "
            "images_annotations_attachments.image_id = annotation_relations.image_id AND "
            "images_annotations_attachments.region_id = annotation_relations.region_id AND "
            "images_annotations_attachments.annotation_id = annotation_relations.annotation_id "
            "AND images_annotations_attachments.plugin_id = annotation_relations.plugin_id ) ",
        QueryParameters{});
  }

  // Only regions the operation already has a stored id for go into `existing`; the others are
  // looked up by key without one.
  RegionFeaturesMap regionFeatures;
  RegionIdMap existing;
  for (auto const& [key, region] : operation.regions()) {
    regionFeatures.emplace(key, RegionFeatures(region.segmenterType(), region.regionType(),
                                               region.localIndex(), region.regionData()));
    auto const stored = operation.existingRegions().find(key);
    if (stored != operation.existingRegions().end()) existing.emplace(key, stored->second);
  }
  _createAddUpdateOrCompleteImageQueries(queries, /*respectUserAnnotations=*/true,
                                         operation.plugins(), operation.taggingResultMap(),
                                         regionFeatures, {}, existing, {});
  return queries;
}

// Removes the annotation (and through the cascades its relations), for one
// tagger only when a tagger is named; with keepDetachments the annotations
// the user detached somewhere stay.
TransactionQueries QueryComposer::composeQuery(RemoveAnnotationOperation const& operation) const {
  // The attachments go first, then the annotation itself; both statements bind the annotation text
  // at ?1.
  std::string attachments =
      " DELETE FROM images_annotations_attachments WHERE annotation_id IN (SELECT id FROM "
      "annotations WHERE annotation=?1)";
  std::string annotations = "DELETE FROM annotations WHERE annotation=?1";
  // The tagger is checked before it is written into the text; attachments are restricted by their
  // own plug-in id, the annotation by its link to any version of that tagger.
  if (!operation.tagger().empty()) {
    std::string const tagger = checkedIdentifier(operation.tagger());
    attachments +=
        " AND plugin_id IN (SELECT id FROM plugins WHERE plugins.plugin_name = '" + tagger + "')";
    annotations +=
        " AND annotations.id IN ( SELECT annotations_plugins_relations.annotation_id FROM "
        "annotations_plugins_relations JOIN plugins ON annotations_plugins_relations.plugin_id = "
        "plugins.id WHERE plugins.plugin_name = '" +
        tagger + "')";
  }
  // An annotation found anywhere in the detachment table is kept, along with its attachments,
  // whatever photo it was detached from.
  if (operation.keepDetachments()) {
    attachments +=
        " AND annotation_id NOT IN ( SELECT images_annotations_detachments.annotation_id FROM "
        "images_annotations_detachments)";
    annotations +=
        " AND annotations.id NOT IN ( SELECT images_annotations_detachments.annotation_id FROM "
        "images_annotations_detachments)";
  }
  QueryParameter const annotation = _createQueryParameter(operation.annotation());
  return TransactionQueries{_createQuery(attachments, annotation),
                            _createQuery(annotations, annotation)};
}

// Works in units whose placeholders stay within 998 when the lists are long.
TransactionQueries QueryComposer::composeQuery(
    RemoveAnnotationRelationsOperation const& operation) const {
  auto const& images = operation.registeredImages();
  auto const& regions = operation.registeredImageRegions();
  auto const& annotations = operation.annotations();
  std::vector<SubQuery> statements;
  // Every photo, region and annotation adds at most one placeholder and tagger names add none, so
  // a total of at most 999 fits in one statement.
  std::size_t const total = images.size() + regions.size() + annotations.size();
  if (total <= kMaxListParameters) {
    _appendRemovalUnit(statements, images, regions, annotations, operation.taggers(),
                       operation.addToDetachmentTable());
    return TransactionQueries(std::move(statements));
  }
  // Pairing a chunk of at most 499 photos or regions with one of at most 499 annotations keeps
  // each statement at 998 placeholders or fewer; for example 1200 photos and 10 annotations make
  // units of 499, 499 and 202 photos, each with the 10 annotations.
  constexpr unsigned kUnit = 499;
  auto const annotationSubsets = _createSubsets(annotations, kUnit);
  std::vector<RegisteredImage> const noImages;
  ImageRegionList const noRegions;
  // When there are photos, their chunks are used and the regions are not; regions are chunked only
  // when there are no photos.
  if (!images.empty()) {
    for (auto const& imageSubset : _createSubsets(images, kUnit)) {
      for (auto const& annotationSubset : annotationSubsets) {
        _appendRemovalUnit(statements, imageSubset, noRegions, annotationSubset,
                           operation.taggers(), operation.addToDetachmentTable());
      }
    }
  } else if (!regions.empty()) {
    for (auto const& regionSubset : _createSubsets(regions, kUnit)) {
      for (auto const& annotationSubset : annotationSubsets) {
        _appendRemovalUnit(statements, noImages, regionSubset, annotationSubset,
                           operation.taggers(), operation.addToDetachmentTable());
      }
    }
  } else {
    for (auto const& annotationSubset : annotationSubsets) {
      _appendRemovalUnit(statements, noImages, noRegions, annotationSubset, operation.taggers(),
                         operation.addToDetachmentTable());
    }
  }
  return TransactionQueries(std::move(statements));
}

}  // namespace qor::tessiv::engine::database::sqlite
