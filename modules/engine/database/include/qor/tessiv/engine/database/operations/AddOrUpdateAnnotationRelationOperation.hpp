#pragma once

#include <string>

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
      : annotation_(annotation),
        image_(image),
        hasTagger_(true),
        tagger_(tagger),
        regionId_(regionId),
        confidence_(confidence),
        addToAnnotationAttachments_(addToAnnotationAttachments) {}
  AddOrUpdateAnnotationRelationOperation(RegisteredImage const& image,
                                         std::string const& annotation,
                                         unsigned long long const& regionId, float confidence,
                                         PluginVersion const& customTagger,
                                         bool addToAnnotationAttachments)
      : annotation_(annotation),
        image_(image),
        hasTagger_(false),
        regionId_(regionId),
        confidence_(confidence),
        customTagger_(customTagger),
        addToAnnotationAttachments_(addToAnnotationAttachments) {}

  DEFINE_VISITABLE()

  std::string const& annotation() const { return annotation_; }
  RegisteredImage const& image() const { return image_; }
  bool hasTagger() const { return hasTagger_; }
  PluginVersion const& tagger() const { return tagger_; }
  unsigned long long regionId() const { return regionId_; }
  float confidence() const { return confidence_; }
  PluginVersion const& customTagger() const { return customTagger_; }
  bool addToAnnotationAttachments() const { return addToAnnotationAttachments_; }

 private:
  std::string annotation_;
  RegisteredImage image_;
  bool hasTagger_ = false;
  PluginVersion tagger_;
  unsigned long long regionId_ = 0;
  float confidence_ = 0;
  PluginVersion customTagger_;
  bool addToAnnotationAttachments_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
