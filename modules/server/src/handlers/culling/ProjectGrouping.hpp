#pragma once

// The groupings of a culling project, run the same way when a project is
// started and when it is adjusted: one kind of cluster at a time, appended to
// one list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"

namespace qor::lrplugin::request_handling::request_handler {

class ProjectGrouping {
 public:
  // The photos (custom ids and their file URIs, index-aligned), their
  // capture times (0: none; not yet checked against the ids), the grouping
  // settings, the languages of generated names and of content names, and
  // the project id that ends each generated name. Keeps references: the
  // arguments outlive the object.
  ProjectGrouping(std::vector<std::uint64_t> const& customIds,
                  std::vector<std::string> const& fileUris,
                  std::vector<std::uint32_t> const& timestamps,
                  model::CullingConfigurationGrouping const& grouping,
                  culling_helper::Language language, culling_helper::Language annotationLanguage,
                  std::uint32_t projectId);

  // Keeps the photos that have a capture time, once. Throws
  // std::runtime_error "Number of timestamps does not match number of
  // PhotoIDs (<timestamps> VS <ids>" when the counts differ.
  void checkTimestamps();

  // Appends the clusters of one kind (people, content, visual similarity,
  // capture date or sequences; nothing for another value); capture date and
  // sequences check the timestamps first. Throws what the culling helpers
  // throw.
  void group(model::CullingSubcollectionType type, std::vector<model::CullingCluster>& clusters);

 private:
  std::vector<std::uint64_t> const& customIds_;
  std::vector<std::string> const& fileUris_;
  std::vector<std::uint32_t> const& timestamps_;
  model::CullingConfigurationGrouping const& grouping_;
  culling_helper::Language language_;
  culling_helper::Language annotationLanguage_;
  std::uint32_t projectId_;
  bool dated_ = false;
  std::vector<std::uint64_t> datedIds_;
  std::vector<std::uint32_t> datedTimes_;
};

}  // namespace qor::lrplugin::request_handling::request_handler
