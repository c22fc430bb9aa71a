#include "qor/neural_net_interface/implementation_wrapper/CoreMLUsedModel.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

CoreMLUsedModel::CoreMLUsedModel(const std::shared_ptr<CoreMLModelWrapper>& model,
                                 ModelQueue& queue)
    : model_(model), queue_(queue) {}

CoreMLUsedModel::~CoreMLUsedModel() { done(); }

void CoreMLUsedModel::done() {
  if (model_) {
    queue_.push(model_);
    model_.reset();
  }
}

}  // namespace qor::neural_net_interface::implementation_wrapper
