#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"

namespace qor::tessiv::engine::database::operations {

// Sets the analysis status of one photo.
class SetAnalysisStatusOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, SetAnalysisStatusOperation,
    (in, ImageBase,               image)
    (in, utility::AnalysisStatus, analysisStatus))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
