// A stand-in for the text encoder, answering to "PromptEncoder" (version
// 1.0): every prompt becomes the same descriptor, its parameter DESCRIPTOR
// (values separated by blanks; "1 0 0 0" without it), and the switches
// SKIP_WHILE, FAIL_WHILE, HOLD_WHILE and NETWORK (StandInSwitches) hold for
// it too.

#include <memory>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "StandInParameters.hpp"
#include "qor/algorithms/text_encoder/TextEncoder.hpp"

namespace {

namespace fe = qor::algorithms::fe;

class StandInPromptEncoder : public qor::algorithms::text_encoder::TextEncoder {
 public:
  StandInPromptEncoder() : TextEncoder("PromptEncoder", 1, 0) {}

  void setPluginParameters(qor::algorithms::PluginParameters const& parameters) override {
    switches_.read(parameters, getName());
    values_ = qor::testing::standInValues(
        qor::testing::standInParameter(parameters, getName(), "DESCRIPTOR"), "1 0 0 0");
  }

  fe::Descriptor<float> encode(std::string const& /*text*/) const override {
    switches_.apply();
    return fe::Descriptor<float>(values_);
  }

 private:
  std::vector<float> values_{1.0F, 0.0F, 0.0F, 0.0F};
  qor::testing::StandInSwitches switches_;
};

std::shared_ptr<qor::algorithms::text_encoder::TextEncoder> _create() {
  return std::make_shared<StandInPromptEncoder>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
