#pragma once

#include <memory>
#include <utility>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/utility/SynchronizedQueue.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

class CoreMLModelWrapper;

using ModelQueue = qor::algorithms::utility::SynchronizedQueue<std::shared_ptr<CoreMLModelWrapper>>;

// Holds one model instance borrowed from a network's pool and gives it back
// exactly once: on done() or, at the latest, when the holder is destroyed, so
// also when an exception leaves the borrowing scope. Used by one thread.
class QOR_NEURAL_NET_INTERFACE_API CoreMLUsedModel {
 public:
  CoreMLUsedModel(const std::shared_ptr<CoreMLModelWrapper>& model, ModelQueue& queue);
  ~CoreMLUsedModel();

  CoreMLUsedModel(const CoreMLUsedModel&) = delete;
  CoreMLUsedModel& operator=(const CoreMLUsedModel&) = delete;

  // Pushes the instance back to the queue if it is still held; later calls
  // do nothing.
  void done();

  // The borrowed instance; empty after done().
  const std::shared_ptr<CoreMLModelWrapper>& model() const { return model_; }

  // Holds `model` in place of the borrowed instance, so that done() gives
  // the pool `model` instead.
  void replace(std::shared_ptr<CoreMLModelWrapper> model) { model_ = std::move(model); }

 private:
  std::shared_ptr<CoreMLModelWrapper> model_;
  ModelQueue& queue_;
};

}  // namespace qor::neural_net_interface::implementation_wrapper
