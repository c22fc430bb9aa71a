#pragma once

#include <deque>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The stored codes of every photo (searchImages empty) or of some image ids,
// optionally cut to their first numberOfBitsToUse bits (0: whole codes) and
// sorted by code.
class GetBitcodesOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetBitcodesOperation,
    (in, std::string,                    bitcodeMapperName)
    (in, bool,                           sortBitcodes)
    (in, std::deque<unsigned long long>, searchImages)
    (in, unsigned int,                   numberOfBitsToUse))
  // clang-format on

  bool truncateBitcodes() const { return numberOfBitsToUse_ != 0; }
};

}  // namespace qor::tessiv::engine::database::operations
