#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"

namespace qor::tessiv::engine::messages {

// How far each registered photo has been analysed, with the custom ids.
class ImagesRegistrationStatusReply : public Reply {
 public:
  // file URI -> analysis status
  using AnalysisStatusByFileUri = std::map<std::string, utility::AnalysisStatus>;
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  ~ImagesRegistrationStatusReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImagesRegistrationStatusReply,
    (in, AnalysisStatusByFileUri, imagesAnalysisStatus)
    (in, CustomIds,               customIds))
  // clang-format on

  bool hasCustomIds() const noexcept { return !customIds_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
