#pragma once

// What the tests of both settings transfers share: the outcome of a transfer
// as the engine API reports it, the refusal of every read after a failed one,
// and the Lightroom plug-in edition's record on a tree of empty files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/configuration/InitializeForQor.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::testing {

inline constexpr char kInitialising[] =
    "Invalid Configuration detected.\nConfiguration is in the process of initialization.";

// Code and text as the engine API reports them: an engine exception with its
// own, any other with code 1 and its what().
struct Outcome {
  unsigned code = 0;
  std::string text;
  bool operator==(Outcome const&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, Outcome const& o) {
  return out << o.code << " \"" << o.text << "\"";
}
template <class Transfer>
Outcome outcomeOf(Transfer transfer) {
  try {
    transfer();
    return {};
  } catch (error_handling::TessivException const& e) {
    return {e.statusCode(), e.description()};
  } catch (std::exception const& e) {
    return {1, e.what()};
  }
}

// Every read of the configuration fails with the in-initialisation error.
inline void expectRefusingReads() {
  utility::Configuration const& configuration = utility::Configuration::instance();
  for (auto const& read : std::vector<std::function<void()>>{
           [&] { configuration.databaseName(); }, [&] { configuration.customTagger(); },
           [&] { configuration.neuralNetParameter(); }, [&] { configuration.bitcodesEnabled(); },
           [&] { configuration.minimumImageDimension(); }}) {
    try {
      read();
      ADD_FAILURE() << "a read while initialising returned";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), kInitialising);
    }
  }
}

// Every file the Lightroom plug-in edition names for a plug-in path: the
// network files, the label file and the thresholds files.
inline std::set<std::string> namedFiles(api::ApiInitializer const& settings) {
  std::set<std::string> files;
  for (auto const& [network, parameters] : settings.neuralNetParameter()) {
    for (char const* key : {"MODEL_FILE", "LABEL_FILE"}) {
      if (auto const file = parameters.find(key); file != parameters.end()) {
        files.insert(file->second);
      }
    }
  }
  for (auto const& [feature, file] : settings.featureThresholdsFileAssignments()) {
    files.insert(file);
  }
  return files;
}

// The Lightroom plug-in edition's record for the plug-in folder `pluginPath`
// (data folder `pluginPath`/data/), each file it names made there empty.
inline api::ApiInitializer lightroomRecordOnEmptyFiles(std::string const& pluginPath,
                                                       std::string const& databaseName) {
  api::InitializationData data;
  data.pluginPath = pluginPath;
  data.databaseName = databaseName;
  api::ApiInitializer settings = api::initialization::_getApiInitializerForLightroomPlugin(data);
  for (std::string const& file : namedFiles(settings)) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream{file};
  }
  return settings;
}

}  // namespace qor::tessiv::testing
