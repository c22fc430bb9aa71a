#pragma once

#include <deque>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Registered photos matching a text prompt, encoded by the text encoder of a
// feature extractor.
class GetImagesByTextDescriptionRequest : public Request {
 public:
  ~GetImagesByTextDescriptionRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetImagesByTextDescriptionRequest,
    (in_copy, std::string,                    text)
    (in_copy, std::string,                    featureType)
    (in_copy, unsigned int,                   limit)
    (in_copy, float,                          distanceLimit)
    (in,      bool,                           useBitcodes)
    (in,      bool,                           getCustomId)
    (term,                                    annotations,  setAnnotations, hasAnnotations)
    // Custom ids to search within.
    (owned,   std::deque<unsigned long long>, searchImages, setSearchImages, hasSearchImages))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
