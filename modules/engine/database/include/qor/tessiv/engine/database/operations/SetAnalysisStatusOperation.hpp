#pragma once

#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"

namespace qor::tessiv::engine::database::operations {

// Sets the analysis status of one photo.
class SetAnalysisStatusOperation : public DatabaseOperation {
 public:
  SetAnalysisStatusOperation(ImageBase const& image, utility::AnalysisStatus analysisStatus)
      : image_(image), analysisStatus_(analysisStatus) {}

  DEFINE_VISITABLE()

  ImageBase const& image() const { return image_; }
  utility::AnalysisStatus analysisStatus() const { return analysisStatus_; }

 private:
  ImageBase image_;
  utility::AnalysisStatus analysisStatus_{};
};

}  // namespace qor::tessiv::engine::database::operations
