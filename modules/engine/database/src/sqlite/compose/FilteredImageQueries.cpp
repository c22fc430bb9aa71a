// Keyword search: the photos that satisfy a term, scored by the confidences
// of its (non-negated) annotations, or their count.

#include <string>

#include "AnnotationFilters.hpp"
#include "ClauseBuilders.hpp"
#include "qor/tessiv/engine/database/operations/GetFilteredImagesOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

// A conjunction scores a photo by the sum of its best confidence per searched
// annotation, a disjunction by the best single one; a term of negations only
// gives every match 1. A random pick is drawn first and then ordered.
TransactionQueries QueryComposer::composeQuery(GetFilteredImagesOperation const& operation) const {
  // One parameter list and counter serve the filter and the annotation list, so their placeholders
  // number on without gaps.
  QueryParameters parameters;
  int index = 0;
  std::string const thumbnailColumn = operation.withThumbnails() ? ", thumbnail_data" : "";
  std::string const featureTable = operation.withFeatureData().empty()
                                       ? std::string()
                                       : descriptorTableOf(operation.withFeatureData());
  std::string const featureColumn = featureTable.empty() ? "" : ", feature_data";
  // The filter is given the parameters before any annotation is bound, so its placeholders come
  // first.
  std::string const images =
      filterImages(operation.annotations(), operation.restrictionCustomIds(),
                   /*minRegionCount=*/0, /*segmenter=*/"", parameters, index);
  // One placeholder per non-negated annotation, numbered after the filter's: if the filter bound
  // ?1 and ?2, the annotations "cat" and "dog" become ?3 and ?4.
  std::string placeholders;
  for (std::string const& annotation :
       buildPlainAnnotationList(operation.annotations(), /*skipNegated=*/true)) {
    if (!placeholders.empty()) placeholders += ", ";
    placeholders += bindParameter(_createQueryParameter(annotation), parameters, index);
  }
  // A term of negations only leaves no placeholders, so no confidences are joined and every match
  // scores 1.
  bool const scored = !placeholders.empty();
  std::string const score = !scored                                           ? "1"
                            : operation.annotations()->hasOr(/*isRoot=*/true) ? "MAX(confidence)"
                                                                              : "SUM(confidence)";
  std::string ranked = " SELECT image_id, " + score + " as similarity";
  if (scored) {
    // The inner select keeps each photo's best confidence per annotation: regions tagged "cat" at
    // 0.4 and 0.7 count as 0.7. With "dog" at 0.5, a conjunction then scores 1.2 and a disjunction
    // 0.7.
    ranked +=
        " FROM ( SELECT filtered_images.image_id, annotation_id, MAX(confidence) as "
        "confidence ";
  }
  ranked += " FROM (" + images + ") as filtered_images";
  if (scored) {
    ranked +=
        " JOIN annotation_relations ON filtered_images.image_id = "
        "annotation_relations.image_id JOIN ( SELECT id FROM annotations WHERE annotation "
        "IN (" +
        placeholders +
        ")) AS filtered_annotations ON annotation_id=filtered_annotations.id GROUP BY "
        "filtered_images.image_id, annotation_id ) ";
  }
  // One row per photo, whether or not it was scored.
  ranked += " GROUP BY image_id ";

  std::string sql;
  if (operation.getCountOnly()) {
    // The count ignores quantity, order and the random pick.
    sql = " SELECT count(*) FROM (" + ranked + ");";
  } else {
    std::string const order = operation.invertSortOrder() ? "ASC" : "DESC";
    std::string const quantity = std::to_string(operation.quantity());
    // The limit is applied inside the subquery, so only the picked photos are joined to images,
    // thumbnails and descriptors.
    sql = " SELECT search_results.image_id, search_results.similarity, file_uri, custom_id" +
          thumbnailColumn + featureColumn + " FROM ( " + ranked +
          (operation.randomize() ? " ORDER BY RANDOM() LIMIT " + quantity
                                 : " ORDER BY similarity " + order + " LIMIT " + quantity) +
          " ) as search_results  JOIN images ON search_results.image_id = images.id";
    if (operation.withThumbnails()) {
      sql += " JOIN thumbnails ON thumbnails.image_id = search_results.image_id";
    }
    if (!featureTable.empty()) {
      // An outer join, so a photo without a descriptor in that table still appears, with a null
      // descriptor.
      sql += " LEFT OUTER JOIN " + featureTable + " ON " + featureTable +
             ".image_id = search_results.image_id";
    }
    // The joins do not keep the subquery's order, so the rows are sorted again, random picks
    // included.
    sql += " ORDER BY similarity " + order + ";";
  }
  return TransactionQueries{SubQuery(std::move(sql), std::move(parameters))};
}

}  // namespace qor::tessiv::engine::database::sqlite
