#pragma once

#include <deque>
#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Registered photos matching a text prompt, encoded by the text encoder of a
// feature extractor.
class GetImagesByTextDescriptionRequest : public Request {
 public:
  GetImagesByTextDescriptionRequest(std::string const& text, std::string const& featureType,
                                    unsigned int const& limit, float const& distanceLimit,
                                    bool const& useBitcodes, bool const& getCustomId);
  ~GetImagesByTextDescriptionRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_VALUE(std::string, text)
  QOR_MESSAGE_VALUE(std::string, featureType)
  QOR_MESSAGE_VALUE(unsigned int, limit)
  QOR_MESSAGE_VALUE(float, distanceLimit)
  QOR_MESSAGE_FIELD(bool, useBitcodes)
  QOR_MESSAGE_FIELD(bool, getCustomId)
  QOR_MESSAGE_TERM(annotations, setAnnotations, hasAnnotations)
  // Custom ids to search within.
  QOR_MESSAGE_OWNED(std::deque<unsigned long long>, searchImages, setSearchImages, hasSearchImages)
};

}  // namespace qor::tessiv::engine::messages
