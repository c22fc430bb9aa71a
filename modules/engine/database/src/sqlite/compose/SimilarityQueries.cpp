// Similarity reads: photos ranked by the distance of their stored descriptor
// or code to an example, and face regions ranked by descriptor distance, each
// optionally restricted by keyword terms and custom ids. The distance is one
// of the SQL functions every connection registers (over every photo or face,
// the measure rankedDescriptors ranks with); its name, like the table names,
// is checked before it is written into the statement.

#include <string>

#include "AnnotationFilters.hpp"
#include "ClauseBuilders.hpp"
#include "qor/tessiv/engine/database/operations/BitcodeRetrievalOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetSimilarFacesOperation.hpp"
#include "qor/tessiv/engine/database/operations/RetrievalOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// The nearest `limit` of the ranked rows joined to their photos, with the
// thumbnail and the descriptors of featureDataName when asked for.
std::string _joinedToPhotos(std::string const& ranked, std::string const& limit,
                            std::string const& featureDataName, bool withThumbnails) {
  std::string const joined = "SELECT image_id, distance, file_uri, custom_id, region_id FROM (" +
                             ranked + " ORDER BY distance LIMIT " + limit +
                             ") AS sorted JOIN images ON images.id = sorted.image_id";
  std::string columns = "sub.image_id, sub.distance, sub.file_uri, sub.custom_id, sub.region_id";
  std::string joins;
  if (withThumbnails) {
    columns += ", thumbnail_data";
    joins += " JOIN thumbnails ON sub.image_id=thumbnails.image_id";
  }
  if (!featureDataName.empty()) {
    std::string const table = descriptorTableOf(featureDataName);
    columns += ", " + table + ".feature_data";
    joins += " JOIN " + table + " ON sub.image_id=" + table + ".image_id";
  }
  return "SELECT " + columns + " FROM (" + joined + ") AS sub" + joins + " ORDER BY sub.distance";
}

}  // namespace

// The ranking statement of similarity over `table` (a checked name), for
// codes and for narrowed descriptor searches: the rows of the region,
// restricted by the keyword term and custom ids when given, with distance
// within the limit when the limit is 0 or more; either
// their count, or the nearest `limit` joined to their photos, with the
// thumbnail and the descriptors of featureDataName when asked for.
std::string composeRetrievalQuery(bool const& countOnly, std::string const& table,
                                  std::string const& distanceExpression,
                                  std::string const& regionId, std::string const& limit,
                                  std::string const& featureDataName, bool const& withThumbnails,
                                  std::shared_ptr<AnnotationTerm> const& annotations,
                                  std::deque<unsigned long long> const& restrictionCustomIds,
                                  float const& distanceLimit, QueryParameters& parameters,
                                  int& index) {
  std::string ranked = "SELECT featureTable.image_id, featureTable.region_id, " +
                       distanceExpression + " AS distance FROM ( SELECT * FROM " + table +
                       " WHERE region_id = " + regionId;
  if (annotations || !restrictionCustomIds.empty()) {
    ranked += " AND image_id IN (" +
              filterImages(annotations, restrictionCustomIds, /*minRegionCount=*/0,
                           /*segmenter=*/"", parameters, index) +
              ")";
  }
  // LIMIT -1 keeps SQLite from flattening the measured rows into the outer
  // statement, which would compute the distance again for the filter and the
  // order: each row's distance is computed once.
  ranked = "SELECT image_id, region_id, distance FROM (" + ranked +
           ") AS featureTable LIMIT -1) AS measured";
  if (distanceLimit >= 0) {
    ranked += " WHERE distance <= " + distanceLimitParameter(distanceLimit, parameters, index);
  }
  if (countOnly) return "SELECT count(*) FROM (" + ranked + ") AS sub";
  return _joinedToPhotos(ranked, limit, featureDataName, withThumbnails);
}

// A search over every photo of the region (and its count) ranks with
// rankedDescriptors, over the descriptors the connection holds in memory:
// the same rows, distances and order as a scan with the measure's SQL
// function, without copying each stored descriptor out of its page. A search
// narrowed by a keyword term or custom ids reads the descriptors of the
// photos that pass through the primary key, which for a few photos costs far
// less than ranking them all.
TransactionQueries QueryComposer::composeQuery(RetrievalOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  bindParameter(_createBlobParameter(operation.featureData()), parameters, index);
  std::string const table = descriptorTableOf(operation.featureName());
  std::string const measure = checkedIdentifier(operation.distanceMeasure());
  std::string const limit = std::to_string(operation.limit());
  if (operation.annotations() || !operation.restrictionCustomIds().empty()) {
    std::string sql = composeRetrievalQuery(
        operation.getCountOnly(), table, measure + "(?1, featureTable.feature_data)",
        std::to_string(operation.regionId()), limit, operation.withFeatureDataOfName(),
        operation.withThumbnails(), operation.annotations(), operation.restrictionCustomIds(),
        operation.distanceLimit(), parameters, index);
    return TransactionQueries{SubQuery(std::move(sql), std::move(parameters))};
  }
  std::string const distanceLimit =
      operation.distanceLimit() >= 0
          ? distanceLimitParameter(operation.distanceLimit(), parameters, index)
          : "-1";
  std::string const ranked = "SELECT image_id, region_id, distance FROM rankedDescriptors(?1, '" +
                             table + "', " + std::to_string(operation.regionId()) + ", '" +
                             measure + "', " + (operation.getCountOnly() ? "-1" : limit) + ", " +
                             distanceLimit + ")";
  std::string sql = operation.getCountOnly()
                        ? "SELECT count(*) FROM (" + ranked + ") AS sub"
                        : _joinedToPhotos(ranked, limit, operation.withFeatureDataOfName(),
                                          operation.withThumbnails());
  return TransactionQueries{SubQuery(std::move(sql), std::move(parameters))};
}

TransactionQueries QueryComposer::composeQuery(BitcodeRetrievalOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  bindParameter(_createBlobParameter(operation.bitcodeData()), parameters, index);
  std::string sql = composeRetrievalQuery(
      operation.getCountOnly(), bitcodeTableOf(operation.bitcodeName()),
      checkedIdentifier(operation.distanceMeasure()) + "(?1, featureTable.bitcode_data, " +
          std::to_string(operation.c()) + ", " + std::to_string(operation.q()) + ")",
      std::to_string(operation.regionId()), std::to_string(operation.limit()),
      operation.withFeatureDataOfName(), operation.withThumbnails(), operation.annotations(),
      operation.restrictionCustomIds(), operation.distanceLimit(), parameters, index);
  return TransactionQueries{SubQuery(std::move(sql), std::move(parameters))};
}

// Face regions of the segmenter ranked by the distance of their descriptor to
// the example; with oneResultPerImage each photo's nearest face only. A limit
// of 0 means no limit here.
TransactionQueries QueryComposer::composeQuery(GetSimilarFacesOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  std::string const regions =
      filterRegions(operation.segmenterName(), operation.regionAnnotations(),
                    operation.annotations(), operation.restrictionCustomIds(),
                    operation.minFaceRegionsCount(), operation.segmenterName(), parameters, index);
  std::string const table = descriptorTableOf(operation.featureName());
  std::string const measure = checkedIdentifier(operation.distanceMeasure());
  std::string const example =
      bindParameter(_createBlobParameter(operation.exampleRegionFeatureData()), parameters, index);
  bool const limited = operation.distanceLimit() >= 0;
  std::string const limit =
      limited ? distanceLimitParameter(operation.distanceLimit(), parameters, index) : "";
  // Over every face of the segmenter, the faces are ranked from the held
  // descriptors (region -1: every region), those of the segmenter's regions
  // kept; narrowed by tags, custom ids or a face count, the descriptors of
  // the regions that pass are read through the primary key.
  bool const narrowed = operation.regionAnnotations() || operation.annotations() ||
                        !operation.restrictionCustomIds().empty() ||
                        operation.minFaceRegionsCount() > 0;
  std::string const measured =
      narrowed ? "WITH featureTable as ( SELECT filtered.image_id AS image_id, "
                 "filtered.region_id, " +
                     table + ".feature_data FROM (" + regions + ") AS filtered JOIN " + table +
                     " ON " + table + ".image_id = filtered.image_id AND " + table +
                     ".region_id = filtered.region_id) SELECT image_id, region_id, " + measure +
                     "(" + example + ", featureTable.feature_data) AS distance FROM featureTable"
               : "SELECT image_id, region_id, distance FROM rankedDescriptors(" + example + ", '" +
                     table + "', -1, '" + measure + "', -1, -1) WHERE (image_id, region_id) IN (" +
                     regions + ")";
  std::string sql =
      "SELECT image_id, region_id, distance FROM (" + measured + " LIMIT -1) AS measured";
  if (operation.oneResultPerImage()) {
    sql += " GROUP BY image_id ";
    sql += limited ? "HAVING min(distance) BETWEEN 0 AND " + limit : "HAVING min(distance) >= 0";
  } else if (limited) {
    sql += " WHERE distance <= " + limit;
  }
  sql += " ORDER BY distance";
  if (operation.limit() != 0) sql += " LIMIT " + std::to_string(operation.limit());
  return TransactionQueries{SubQuery(std::move(sql), std::move(parameters))};
}

}  // namespace qor::tessiv::engine::database::sqlite
