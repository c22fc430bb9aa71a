#pragma once

#include <deque>
#include <set>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/TaggerUpdateAnnotationsMode.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/ImageAliasOptions.hpp"

namespace qor::tessiv::engine::messages {

// Runs analysis plug-ins on registered photos again. With no tagger types the
// update is a full one: every plug-in runs and the annotations mode has no
// place.
class UpdateImagesRequest : public Request, public detail::ImageAliasOptions {
 public:
  using PluginNames = std::set<std::string>;

  ~UpdateImagesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateImagesRequest,
    (in,       std::deque<RegisteredImage>, registeredImages)
    // The feature extractors to run again.
    (field,    PluginNames,                 featureTypes)
    // The taggers to run again; empty for a full update.
    (field,    PluginNames,                 taggerTypes)
    // The taggers whose annotations are removed.
    (set,      PluginNames,                 taggerTypesToRemove,         setTaggerTypesToRemove)
    (field,    TaggerUpdateAnnotationsMode, taggerUpdateAnnotationsMode,
                                            TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS)
    // The taggers the annotations mode does not apply to.
    (field,    PluginNames,                 taggerUpdateAnnotationsModeExcludedTaggerTypes)
    // Match the face regions found again to the stored ones.
    (set_copy, bool,                        matchFaceRegions,            setMatchFaceRegions, true))
  // clang-format on

  // Copies both sets.
  void setPlugins(PluginNames const& featureTypes, PluginNames const& taggerTypes);

  // Stores the mode and copies the excluded taggers. Throws TessivException
  // 100 while no tagger types are set (a full update), leaving mode and
  // excluded taggers as they were; so setPlugins comes first.
  void setTaggerUpdateAnnotationsMode(TaggerUpdateAnnotationsMode const& mode,
                                      PluginNames const& excludedTaggerTypes);
};

}  // namespace qor::tessiv::engine::messages
