#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos whose stored codes lie closest to a query code; c and q are the
// code length and the level width in bits that "matchHashes" takes.
class BitcodeRetrievalOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, BitcodeRetrievalOperation,
    (in, std::vector<char>,               bitcodeData)
    (in, std::string,                     bitcodeName)
    (in, std::string,                     distanceMeasure)
    (in, unsigned long long,              regionId)
    (in, bool,                            getCountOnly)
    (in, unsigned int,                    limit)
    (in, float,                           distanceLimit)
    (in, bool,                            withThumbnails)
    (in, std::string,                     withFeatureDataOfName)
    (in, unsigned int,                    c)
    (in, unsigned int,                    q)
    (in, std::shared_ptr<AnnotationTerm>, annotations)
    (in, std::deque<unsigned long long>,  restrictionCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
