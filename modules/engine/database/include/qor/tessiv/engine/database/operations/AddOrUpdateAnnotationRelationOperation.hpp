#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Sets one annotation with a confidence on one region of one photo, for a
// tagger plug-in (hasTagger true) or for a custom tagger (hasTagger false). The
// tagger that is not given is empty: no name, versions 0 and 0.
class AddOrUpdateAnnotationRelationOperation : public DatabaseOperation {
 public:
  AddOrUpdateAnnotationRelationOperation(RegisteredImage const& image,
                                         std::string const& annotation, PluginVersion const& tagger,
                                         unsigned long long const& regionId, float confidence,
                                         bool addToAnnotationAttachments)
      : AddOrUpdateAnnotationRelationOperation(annotation, image, /*hasTagger=*/true, tagger,
                                               regionId, confidence, PluginVersion(),
                                               addToAnnotationAttachments) {}
  AddOrUpdateAnnotationRelationOperation(RegisteredImage const& image,
                                         std::string const& annotation,
                                         unsigned long long const& regionId, float confidence,
                                         PluginVersion const& customTagger,
                                         bool addToAnnotationAttachments)
      : AddOrUpdateAnnotationRelationOperation(annotation, image, /*hasTagger=*/false,
                                               PluginVersion(), regionId, confidence, customTagger,
                                               addToAnnotationAttachments) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, AddOrUpdateAnnotationRelationOperation,
    (in, std::string,        annotation)
    (in, RegisteredImage,    image)
    (in, bool,               hasTagger)
    (in, PluginVersion,      tagger)
    (in, unsigned long long, regionId)
    (in, float,              confidence)
    (in, PluginVersion,      customTagger)
    (in, bool,               addToAnnotationAttachments))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
