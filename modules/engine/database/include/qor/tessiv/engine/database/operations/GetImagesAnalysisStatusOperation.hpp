#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The analysis status of every photo, or of one photo named by file URI or
// custom id.
class GetImagesAnalysisStatusOperation : public DatabaseOperation {
 public:
  GetImagesAnalysisStatusOperation() : GetImagesAnalysisStatusOperation(std::string(), 0, false) {}
  explicit GetImagesAnalysisStatusOperation(std::string const& fileUri)
      : GetImagesAnalysisStatusOperation(fileUri, 0, false) {}
  explicit GetImagesAnalysisStatusOperation(unsigned long long const& customId)
      : GetImagesAnalysisStatusOperation(std::string(), customId, true) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetImagesAnalysisStatusOperation,
    (in, std::string,        fileUri)
    (in, unsigned long long, customId)
    (in, bool,               hasCustomId))
  // clang-format on

  // True when a file URI was given (an empty one asks for every photo).
  bool hasFileUri() const { return !fileUri_.empty(); }
};

}  // namespace qor::tessiv::engine::database::operations
