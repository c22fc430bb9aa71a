#pragma once

// What the tests of deregistering photos share: a server database with one
// culling project whose photos are deregistered, and the photo ids left in
// its two photo tables.

#include <string>
#include <vector>

#include "ServerDatabaseSupport.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"

namespace qor::lrplugin::database::testing {

// Project "p" with photos 1, 2, 3 and -5 (the id of a custom id of 2^32 - 5
// or more); cluster "a" of people holds 1 (region 10) and 2, cluster "b" of
// content 3 and -5.
class CullingPhotosTest : public ServerDatabaseTest {
 protected:
  void SetUp() override {
    using model::CullingCluster;
    using Type = model::CullingSubcollectionType;
    OkayResult stored;
    database.executeOperation(
        AddCullingProjectOperation(1, "p", model::CullingConfiguration(), {1, 2, 3, -5},
                                   {CullingCluster("a", Type::PEOPLE, {1, 2}, {{1, 10}}, false),
                                    CullingCluster("b", Type::CONTENT, {3, -5}, {}, false)}),
        stored);
  }

  // The photo ids of the project table and of the cluster table, each in
  // row order and joined by ",".
  std::vector<std::string> photoIds() {
    std::vector<std::string> ids;
    for (char const* table :
         {"culling_collections_photos_relation", "culling_clusters_photos_relation"}) {
      ids.push_back(value(std::string("SELECT group_concat(photo_id) FROM (SELECT photo_id FROM ") +
                          table + " ORDER BY rowid)"));
    }
    return ids;
  }

  Database database{path, true};
};

}  // namespace qor::lrplugin::database::testing
