#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine {

// A registered photo named by file URI alone (custom id 0, none given), with
// values found per region: a map from the region's database id to the values
// in the order added. The common shape of the annotated image records.
template <class Value>
class LocalizedRegisteredImage : public RegisteredImage {
 public:
  using LocalizedValues = std::unordered_map<unsigned long long, std::vector<Value>>;

 protected:
  LocalizedRegisteredImage(std::string const& fileUri, LocalizedValues const& values)
      : RegisteredImage(fileUri), values_(values) {}
  LocalizedRegisteredImage(std::string const& fileUri, unsigned long long regionId, Value value)
      : RegisteredImage(fileUri) {
    values_[regionId].push_back(std::move(value));
  }

  LocalizedValues const& values() const { return values_; }

  // Appends to the region's values, creating its entry when absent; a value
  // added twice is stored twice.
  void append(unsigned long long regionId, Value const& value) {
    values_[regionId].push_back(value);
  }

 private:
  LocalizedValues values_;
};

}  // namespace qor::tessiv::engine
