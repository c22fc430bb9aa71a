/*
 * Carries the names of annotations to delete outright, not only to detach from photos; the
 * destructor is defined in AnnotationRegionRequests.cpp.
 */
#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Deletes annotations altogether.
class RemoveAnnotationsRequest : public Request {
 public:
  ~RemoveAnnotationsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemoveAnnotationsRequest,
    (in, std::vector<std::string>, annotations))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
