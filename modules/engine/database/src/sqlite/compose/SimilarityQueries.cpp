// Similarity reads: photos ranked by the distance of their stored descriptor
// or code to an example, and face regions ranked by descriptor distance, each
// optionally restricted by keyword terms and custom ids. The distance is one
// of the SQL functions every connection registers (for photo descriptors,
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

// The ranking statement of code similarity over `table` (a checked name):
// the rows of the region, restricted by the keyword term and custom ids when
// given, with distance within the limit when the limit is 0 or more; either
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

// Descriptors are ranked by rankedDescriptors, over the descriptors the
// connection holds in memory: the same rows, distances and order as a scan
// with the measure's SQL function, without copying each stored descriptor
// out of its page. A keyword term or custom ids filter the ranked rows, and
// the function, asked for all of them then, puts in order only as many as
// the LIMIT reads.
TransactionQueries QueryComposer::composeQuery(RetrievalOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  bindParameter(_createBlobParameter(operation.featureData()), parameters, index);
  bool const filtered = operation.annotations() || !operation.restrictionCustomIds().empty();
  std::string const limit = std::to_string(operation.limit());
  std::string const distanceLimit =
      operation.distanceLimit() >= 0
          ? distanceLimitParameter(operation.distanceLimit(), parameters, index)
          : "-1";
  std::string ranked =
      "SELECT image_id, region_id, distance FROM rankedDescriptors(?1, '" +
      descriptorTableOf(operation.featureName()) + "', " + std::to_string(operation.regionId()) +
      ", '" + checkedIdentifier(operation.distanceMeasure()) + "', " +
      (filtered || operation.getCountOnly() ? "-1" : limit) + ", " + distanceLimit + ")";
  if (filtered) {
    ranked += " WHERE image_id IN (" +
              filterImages(operation.annotations(), operation.restrictionCustomIds(),
                           /*minRegionCount=*/0, /*segmenter=*/"", parameters, index) +
              ")";
  }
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
  // Every face of the table ranked from the held descriptors (region -1:
  // every region), those of the filtered regions kept.
  std::string sql =
      "SELECT image_id, region_id, distance FROM (SELECT image_id, region_id, distance FROM "
      "rankedDescriptors(" +
      example + ", '" + table + "', -1, '" + measure +
      "', -1, -1) WHERE (image_id, region_id) IN (" + regions + ") LIMIT -1) AS measured";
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
