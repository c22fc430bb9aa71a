#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"

namespace qor::tessiv::engine::database::operations {

// The analysis status of photos, keyed by file URI, with their custom ids.
class ImagesAnalysisStatusResult : public DatabaseOperationResult {
 public:
  // file URI -> analysis status
  using AnalysisStatusByFileUri = std::map<std::string, utility::AnalysisStatus>;
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImagesAnalysisStatusResult,
    (field, AnalysisStatusByFileUri, imagesAnalysisStatus)
    (field, CustomIds,               customIds))
  // clang-format on

  // Records the status of a photo; the last status given for a file URI wins.
  // A custom id other than 0 is recorded unless the file URI has one already:
  // the first non-zero custom id wins, and 0 is never recorded.
  void addImageAnalysisStatus(std::string const& fileUri, unsigned long long const& customId,
                              utility::AnalysisStatus const& status);
};

}  // namespace qor::tessiv::engine::database::operations
