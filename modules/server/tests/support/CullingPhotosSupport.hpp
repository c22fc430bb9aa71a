#pragma once

// What the tests of deregistering photos share: a server database with one
// culling project whose photos are deregistered, and the photo ids left in
// its two photo tables.

#include <string>
#include <vector>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::lrplugin::database::testing {

// A new server database in a folder of its own with project "p" of photos 1,
// 2, 3 and -5 (the id of the custom id 2^64 - 5); cluster "a" of people holds
// 1 (region 10) and 2, cluster "b" of content 3 and -5.
class CullingPhotos {
 public:
  CullingPhotos() {
    using model::CullingCluster;
    using Type = model::CullingSubcollectionType;
    OkayResult stored;
    database_.executeOperation(
        AddCullingProjectOperation(1, "p", model::CullingConfiguration(), {1, 2, 3, -5},
                                   {CullingCluster("a", Type::PEOPLE, {1, 2}, {{1, 10}}, false),
                                    CullingCluster("b", Type::CONTENT, {3, -5}, {}, false)}),
        stored);
  }

  Database& database() { return database_; }
  std::string const& path() const { return path_; }

  // The photo ids of the project table and of the cluster table, each in
  // row order and joined by ",".
  std::vector<std::string> photoIds() const {
    qor::testing::RawDb raw(path_);
    std::vector<std::string> ids;
    for (char const* table :
         {"culling_collections_photos_relation", "culling_clusters_photos_relation"}) {
      ids.push_back(raw.value(std::string("SELECT group_concat(photo_id) FROM (SELECT photo_id "
                                          "FROM ") +
                              table + " ORDER BY rowid)"));
    }
    return ids;
  }

 private:
  qor::testing::TempFolder folder_;
  std::string const path_ = folder_.file("tessiv_search.db");
  Database database_{path_, true};
};

}  // namespace qor::lrplugin::database::testing
