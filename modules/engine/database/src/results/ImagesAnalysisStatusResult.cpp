/*
 * Records an analysis status per file URI; a repeated URI overwrites the earlier status. A custom
 * id of zero counts as none and is not stored.
 */
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"

namespace qor::tessiv::engine::database::operations {

void ImagesAnalysisStatusResult::addImageAnalysisStatus(std::string const& fileUri,
                                                        unsigned long long const& customId,
                                                        utility::AnalysisStatus const& status) {
  imagesAnalysisStatus_[fileUri] = status;
  if (customId != 0) customIds_.emplace(fileUri, customId);
}

}  // namespace qor::tessiv::engine::database::operations
