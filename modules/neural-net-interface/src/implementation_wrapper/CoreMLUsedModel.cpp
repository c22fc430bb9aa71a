#include "qor/neural_net_interface/implementation_wrapper/CoreMLUsedModel.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

CoreMLUsedModel::CoreMLUsedModel(const std::shared_ptr<CoreMLModelWrapper>& model,
                                 ModelQueue& queue)
    : model_(model), queue_(queue) {}

CoreMLUsedModel::~CoreMLUsedModel() { done(); }

void CoreMLUsedModel::done() {
  if (model_) {
    // The instance given back last is lent first: passes one at a time keep
    // to one instance, the one that keeps its weights when the network is
    // idle, while the others give theirs back.
    queue_.pushFront(model_);
    model_.reset();
  }
}

}  // namespace qor::neural_net_interface::implementation_wrapper
