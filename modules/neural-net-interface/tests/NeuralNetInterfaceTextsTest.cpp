// The library's texts with values inside, each read whole with its values in
// place: callers and logs compare them.

#include "NeuralNetInterfaceTexts.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace qor::neural_net_interface {
namespace {

// Each pair holds a text built with its values and the whole sentence expected, so any change of
// wording, punctuation or where a value sits shows as a mismatch. The third case builds the cache
// text from the library's own folder-name and no-home constants, tying those two constants to
// their exact wording too. The first case shows that a negative element count is printed as given,
// sign and all.
TEST(NeuralNetInterfaceTextsTest, SentencesWithValuesAreWhole) {
  // clang-format off
  std::pair<std::string, std::string_view> const cases[] = {
      {texts::unableToInitializeTensor(-1),                     "Unable to initialize tensor with -1 elements!"},
      {texts::unableToCreateCacheFolder("/c/m", "not a folder"), "neural_net_interface: CoreML: unable to create directory for compiled models: /c/m: not a folder"},
      {texts::unableToCreateCacheFolder(texts::kCacheFolderName, texts::kNoHomeDirectory),
                                                                "neural_net_interface: CoreML: unable to create directory for compiled models: qor_neural_net_interface: no home directory for the cache"},
      {texts::modelPathNamesNoFile("/m/.."),                    "Unable to compile model on the device: the model path names no file: /m/.."},
      {texts::modelChangedWhileCompiled("/m/a.mlmodel"),        "Unable to compile model on the device: the model file changed while it was compiled: /m/a.mlmodel"},
      {texts::deviceNotSupported("COREML_ANE"),                 "neural_net_interface: CoreML: Given device (COREML_ANE) not supported!"},
      {texts::featureTypeNotSupported(7),                       "feature value type not supported: 7"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qor::neural_net_interface
