// A hash mapper for the engine core's tests: version 1.2. load() reads its
// model file, whose first line is a code prefix; compute() returns that prefix
// followed by one byte per descriptor value (the value cast to char), so a
// stored code shows which model file was read. When a later line of the
// model is "gate <path>", every computation after the first waits while a
// file exists at <path> (at most 30 seconds), so a test can hold a repair
// between two photos. The code length it reports is 32 bits (the length of
// the tests' code table), or n after a line "bits <n>"; its levels are 2 bits
// wide, or n after "levels <n>"; it takes descriptors of any length, or
// reports n after "length <n>".

#include <atomic>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "StandInParameters.hpp"
#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"

namespace {

class CoreTestMapper : public qor::algorithms::mapping::bitcodes::Mapper {
 public:
  CoreTestMapper() : Mapper("CoreTestMapper", 1, 2) {}

  void train(const std::vector<qor::algorithms::fe::Descriptor<float>>& /*descriptors*/) override {}

  std::vector<char> compute(const std::vector<float>& descriptorValues) const override {
    if (calls_++ > 0) qor::testing::standInHoldWhile(gate_);
    std::vector<char> code(prefix_.begin(), prefix_.end());
    for (float value : descriptorValues) code.push_back(static_cast<char>(value));
    return code;
  }

  void load(const std::string& modelFile) override {
    std::ifstream in(modelFile);
    if (!in) throw std::runtime_error("CoreTestMapper: no model at " + modelFile);
    std::getline(in, prefix_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("gate ", 0) == 0) gate_ = line.substr(5);
      if (line.rfind("bits ", 0) == 0) bits_ = static_cast<unsigned>(std::stoul(line.substr(5)));
      if (line.rfind("levels ", 0) == 0) {
        levelBits_ = static_cast<unsigned>(std::stoul(line.substr(7)));
      }
      if (line.rfind("length ", 0) == 0) {
        length_ = static_cast<unsigned>(std::stoul(line.substr(7)));
      }
    }
  }

  void write(const std::string& /*modelFile*/) const override {}
  void setParameters(unsigned /*numberOfBits*/, unsigned /*bitsPerDimension*/) override {}
  unsigned numberOfBits() const override { return bits_; }
  unsigned bitsPerDimension() const override { return levelBits_; }
  unsigned descriptorLength() const override { return length_; }

 private:
  std::string prefix_;
  std::string gate_;
  unsigned bits_ = 32;
  unsigned levelBits_ = 2;
  unsigned length_ = 0;
  mutable std::atomic<int> calls_{0};
};

std::shared_ptr<qor::algorithms::mapping::bitcodes::Mapper> _create() {
  return std::make_shared<CoreTestMapper>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
