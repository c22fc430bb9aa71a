// A tagger plug-in for the loading tests. Each object reports, as its one
// annotation, how many objects this library had made when it was built:
// objects from one loaded library count on, objects from a second copy of
// the library would start at 1 again.

#include <memory>
#include <string>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/tagging/Tagger.hpp"

namespace {

int _objectsMade = 0;

class LoaderTestTagger : public qor::algorithms::tagging::Tagger {
 public:
  LoaderTestTagger() : Tagger("LoaderTestTagger", 2, 3), serial_(++_objectsMade) {}

  void setPluginParameters(const qor::algorithms::PluginParameters& /*parameters*/) override {}

  std::vector<qor::algorithms::tagging::LocalizedAnnotationResult> annotate(
      qor::algorithms::misc::ImageWrapper& /*imageWrapper*/) const override {
    return {};
  }

  std::set<std::string> getAnnotations() const override {
    return {"object-" + std::to_string(serial_)};
  }

 private:
  int serial_;
};

std::shared_ptr<qor::algorithms::tagging::Tagger> _createTagger() {
  return std::make_shared<LoaderTestTagger>();
}

}  // namespace

BOOST_DLL_ALIAS(_createTagger, create_plugin_object)
