#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "qor/neural_net_interface/Export.hpp"
#include "qor/neural_net_interface/platform/FeatureValue.hpp"
#include "qor/neural_net_interface/platform/PlatformError.hpp"

namespace qor::neural_net_interface::platform {

// A set of named feature values: what a prediction takes and gives back.
class QOR_NEURAL_NET_INTERFACE_API FeatureProvider {
 public:
  virtual ~FeatureProvider();

  virtual std::set<std::string> featureNames() const = 0;

  // The value of `name`, nullptr when the provider has none of that name.
  virtual std::shared_ptr<FeatureValue> featureValueForName(const std::string& name) const = 0;
};

// A provider over a map of values.
class QOR_NEURAL_NET_INTERFACE_API DictionaryFeatureProvider final : public FeatureProvider {
 public:
  // Returns nullptr and sets `error` when a name is empty or a value null.
  static std::shared_ptr<DictionaryFeatureProvider> initWithDictionary(
      std::map<std::string, std::shared_ptr<FeatureValue>> dictionary, std::optional<Error>& error);

  std::set<std::string> featureNames() const override;
  std::shared_ptr<FeatureValue> featureValueForName(const std::string& name) const override;

 private:
  explicit DictionaryFeatureProvider(std::map<std::string, std::shared_ptr<FeatureValue>> values);

  std::map<std::string, std::shared_ptr<FeatureValue>> values_;
};

}  // namespace qor::neural_net_interface::platform
