/*
 * Constructs the network base, named or unnamed; the base getInputShapeOf returns nullptr for
 * every input name.
 */
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::neural_net_interface {

NeuralNet::NeuralNet() = default;

NeuralNet::NeuralNet(const std::string& name) : name_(name) {}

NeuralNet::~NeuralNet() = default;

std::shared_ptr<Shape> NeuralNet::getInputShapeOf(const std::string& /*inputName*/) const {
  return nullptr;
}

}  // namespace qor::neural_net_interface
