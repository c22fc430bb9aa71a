// A text encoder for the engine core's tests: version 1.0. A prompt of
// numbers separated by blanks encodes to those numbers; any other word
// encodes to nothing, except "small", which is refused with the plug-ins'
// code 100 as a photo too small would be.

#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/text_encoder/TextEncoder.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace {

class CoreTestTextEncoder : public qor::algorithms::text_encoder::TextEncoder {
 public:
  CoreTestTextEncoder() : TextEncoder("CoreTestTextEncoder", 1, 0) {}

  qor::algorithms::fe::Descriptor<float> encode(const std::string& text) const override {
    if (text == "small") {
      throw qor::error_handling::AlgorithmsException(
          qor::error_handling::IMAGE_TOO_SMALL_FOR_PLUGIN, "CoreTestTextEncoder: refused");
    }
    // Prompts are written with a decimal point whatever the process locale.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<float> values;
    for (float value = 0.0F; in >> value;) values.push_back(value);
    if (!in.eof()) values.clear();
    return qor::algorithms::fe::Descriptor<float>(std::move(values));
  }
};

std::shared_ptr<qor::algorithms::text_encoder::TextEncoder> _create() {
  return std::make_shared<CoreTestTextEncoder>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
