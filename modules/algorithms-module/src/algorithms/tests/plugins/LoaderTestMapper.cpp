// A hash-mapper plug-in for the loading tests. compute() returns one byte:
// the number of objects this library had made when the object was built.

#include <memory>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"

namespace {

int _objectsMade = 0;

class LoaderTestMapper : public qor::algorithms::mapping::bitcodes::Mapper {
 public:
  LoaderTestMapper() : Mapper("LoaderTestMapper", 1, 0), serial_(++_objectsMade) {}

  void train(const std::vector<qor::algorithms::fe::Descriptor<float>>& /*descriptors*/) override {}
  std::vector<char> compute(const std::vector<float>& /*descriptorValues*/) const override {
    return {static_cast<char>(serial_)};
  }
  void load(const std::string& /*modelFile*/) override {}
  void write(const std::string& /*modelFile*/) const override {}
  void setParameters(unsigned /*numberOfBits*/, unsigned /*bitsPerDimension*/) override {}
  unsigned numberOfBits() const override { return 8; }
  unsigned bitsPerDimension() const override { return 1; }
  unsigned descriptorLength() const override { return 0; }

 private:
  int serial_;
};

std::shared_ptr<qor::algorithms::mapping::bitcodes::Mapper> _createMapper() {
  return std::make_shared<LoaderTestMapper>();
}

}  // namespace

BOOST_DLL_ALIAS(_createMapper, create_plugin_object)
