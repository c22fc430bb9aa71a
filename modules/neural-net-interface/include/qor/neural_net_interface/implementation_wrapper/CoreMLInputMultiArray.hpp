#pragma once

#include <memory>
#include <set>
#include <string>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/platform/FeatureProvider.hpp"
#include "qor/neural_net_interface/platform/MultiArray.hpp"

namespace qor::neural_net_interface::implementation_wrapper {

// A feature provider of one multi-array under one name. Immutable; safe to
// read from several threads.
class QOR_NEURAL_NET_INTERFACE_API CoreMLInputMultiArray : public platform::FeatureProvider {
 public:
  CoreMLInputMultiArray(std::shared_ptr<platform::MultiArray> inputData, std::string inputName);

  const std::shared_ptr<platform::MultiArray>& inputData() const { return inputData_; }
  const std::string& inputName() const { return inputName_; }

  // {inputName}.
  std::set<std::string> featureNames() const override;
  // The multi-array for inputName, nullptr for any other name.
  std::shared_ptr<platform::FeatureValue> featureValueForName(
      const std::string& name) const override;

 private:
  std::shared_ptr<platform::MultiArray> inputData_;
  std::string inputName_;
};

}  // namespace qor::neural_net_interface::implementation_wrapper
