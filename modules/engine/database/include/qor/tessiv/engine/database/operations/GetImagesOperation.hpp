#pragma once

#include <deque>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Lists or counts the registered photos.
class GetImagesOperation : public DatabaseOperation {
 public:
  GetImagesOperation(bool getCountOnly, unsigned int quantity, bool withThumbnails,
                     std::deque<unsigned long long> const& restrictionCustomIds)
      : getCountOnly_(getCountOnly),
        quantity_(quantity),
        withThumbnails_(withThumbnails),
        restrictionCustomIds_(restrictionCustomIds) {}

  DEFINE_VISITABLE()

  bool getCountOnly() const { return getCountOnly_; }
  // Photos picked at random; 0 for all.
  unsigned int quantity() const { return quantity_; }
  bool withThumbnails() const { return withThumbnails_; }
  // Empty: no restriction.
  std::deque<unsigned long long> const& restrictionCustomIds() const {
    return restrictionCustomIds_;
  }

 private:
  bool getCountOnly_ = false;
  unsigned int quantity_ = 0;
  bool withThumbnails_ = false;
  std::deque<unsigned long long> restrictionCustomIds_;
};

}  // namespace qor::tessiv::engine::database::operations
