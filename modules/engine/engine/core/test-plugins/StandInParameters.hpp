#pragma once

// Reading the parameters of the stand-in plug-ins: lists separated by a
// character, numbers in the classic locale, and the switches by which a test
// makes a stand-in refuse, fail, wait or run a network.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qor/algorithms/PluginParameters.hpp"
#include "qor/algorithms/tagging/TaggingResults.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"
#include "qor/neural_net_interface/NeuralNetFactory.hpp"

namespace qor::testing {

// The value of `key` in the plug-in's own entry, empty when either is absent.
inline std::string standInParameter(qor::algorithms::PluginParameters const& parameters,
                                    std::string const& plugin, std::string const& key) {
  auto const own = parameters.find(plugin);
  if (own == parameters.end()) return {};
  auto const value = own->second.find(key);
  return value == own->second.end() ? std::string() : value->second;
}

// Holds the calling thread while the file `path` exists, at most 30 s; an
// empty path holds nothing. A call that is held first adds a line to the file
// `path` + ".held", so that a test can wait until its calls are held.
inline void standInHoldWhile(std::string const& path) {
  if (path.empty()) return;
  if (std::filesystem::exists(path)) std::ofstream(path + ".held", std::ios::app) << "held\n";
  auto const giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::filesystem::exists(path) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The non-empty pieces of `text` between `separator`s.
inline std::vector<std::string> standInSplit(std::string const& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream in(text);
  for (std::string piece; std::getline(in, piece, separator);) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

// A stream that reads numbers with "." as the decimal point whatever the
// process locale is.
inline std::istringstream standInNumbers(std::string const& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  return in;
}

// A number, or "nan", "inf" and "-inf" for the values a network gives when
// it breaks down; 0 for anything else.
inline float standInNumber(std::string const& text) {
  if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
  if (text == "inf") return std::numeric_limits<float>::infinity();
  if (text == "-inf") return -std::numeric_limits<float>::infinity();
  float value = 0.0F;
  standInNumbers(text) >> value;
  return value;
}

// The numbers of `text` separated by blanks, those of `fallback` when `text`
// is empty.
inline std::vector<float> standInValues(std::string const& text, char const* fallback) {
  std::vector<float> values;
  for (std::string const& number : standInSplit(text.empty() ? fallback : text, ' ')) {
    values.push_back(standInNumber(number));
  }
  return values;
}

// The tags of "<name>:<confidence>" pairs separated by ",".
inline std::vector<qor::algorithms::tagging::AnnotationResult> standInTags(
    std::string const& text) {
  std::vector<qor::algorithms::tagging::AnnotationResult> tags;
  for (std::string const& pair : standInSplit(text, ',')) {
    std::size_t const colon = pair.find(':');
    tags.emplace_back(pair.substr(0, colon), standInNumber(pair.substr(colon + 1)));
  }
  return tags;
}

// The names of the tags.
inline std::set<std::string> standInTagNames(
    std::vector<qor::algorithms::tagging::AnnotationResult> const& tags) {
  std::set<std::string> names;
  for (auto const& tag : tags) names.insert(tag.name);
  return names;
}

// What a test asks of a stand-in's calls through its parameters, each a path
// that the test creates and removes while the engine runs:
//   SKIP_WHILE  while a file exists there, every call refuses the photo as
//               too small (AlgorithmsException 100: the engine skips the
//               plug-in for it and registers the photo partially);
//   FAIL_WHILE  while a file exists there, every call throws
//               std::runtime_error "<name>: asked to fail";
//   HOLD_WHILE  while a file exists there, every call waits (at most 30 s)
//               before it works, so a test can hold a batch in analysis;
// and NETWORK, the path of a model file that every call runs once on zeros
// and whose values it leaves unused, as a network plug-in leaves out the
// scores that are not numbers.
class StandInSwitches {
 public:
  void read(qor::algorithms::PluginParameters const& parameters, std::string const& plugin) {
    name_ = plugin;
    skipWhile_ = standInParameter(parameters, plugin, "SKIP_WHILE");
    failWhile_ = standInParameter(parameters, plugin, "FAIL_WHILE");
    holdWhile_ = standInParameter(parameters, plugin, "HOLD_WHILE");
    std::string const network = standInParameter(parameters, plugin, "NETWORK");
    namespace nni = qor::neural_net_interface;
    network_ = network.empty()
                   ? nullptr
                   : nni::createNeuralNet(nni::InferenceEngine::CORE_ML, "", network,
                                          nni::Device::DEFAULT, nni::ThreadConfiguration(1, 1),
                                          plugin, nni::TensorLayout::NHWC, "");
  }

  // Called first by every working call.
  void apply() const {
    standInHoldWhile(holdWhile_);
    if (_exists(skipWhile_)) {
      throw qor::error_handling::AlgorithmsException(
          qor::error_handling::IMAGE_TOO_SMALL_FOR_PLUGIN, name_ + ": asked to skip");
    }
    if (_exists(failWhile_)) throw std::runtime_error(name_ + ": asked to fail");
    if (network_ != nullptr) {
      namespace nni = qor::neural_net_interface;
      network_->forward(std::make_shared<nni::Tensor>(*network_->getInputShape(),
                                                      nni::UnderlyingDataType::FLOAT32),
                        {});
    }
  }

 private:
  static bool _exists(std::string const& path) {
    return !path.empty() && std::filesystem::exists(path);
  }

  std::string name_;
  std::string skipWhile_;
  std::string failWhile_;
  std::string holdWhile_;
  std::shared_ptr<qor::neural_net_interface::NeuralNet> network_;
};

}  // namespace qor::testing
