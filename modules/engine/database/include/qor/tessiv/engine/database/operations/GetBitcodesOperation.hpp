#pragma once

#include <deque>
#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The stored codes of every photo (searchImages empty) or of some image ids,
// optionally cut to their first numberOfBitsToUse bits (0: whole codes) and
// sorted by code.
class GetBitcodesOperation : public DatabaseOperation {
 public:
  GetBitcodesOperation(std::string const& bitcodeMapperName, bool const& sortBitcodes,
                       std::deque<unsigned long long> const& searchImages,
                       unsigned int const& numberOfBitsToUse)
      : bitcodeMapperName_(bitcodeMapperName),
        sortBitcodes_(sortBitcodes),
        searchImages_(searchImages),
        numberOfBitsToUse_(numberOfBitsToUse) {}

  DEFINE_VISITABLE()

  std::string const& bitcodeMapperName() const { return bitcodeMapperName_; }
  bool sortBitcodes() const { return sortBitcodes_; }
  std::deque<unsigned long long> const& searchImages() const { return searchImages_; }
  unsigned int numberOfBitsToUse() const { return numberOfBitsToUse_; }
  bool truncateBitcodes() const { return numberOfBitsToUse_ != 0; }

 private:
  std::string bitcodeMapperName_;
  bool sortBitcodes_ = false;
  std::deque<unsigned long long> searchImages_;
  unsigned int numberOfBitsToUse_ = 0;
};

}  // namespace qor::tessiv::engine::database::operations
