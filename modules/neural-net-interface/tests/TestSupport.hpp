#pragma once

#include "BuildPaths.hpp"
#include "qor/testing/Environment.hpp"
#include "qor/testing/TempFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qor::neural_net_interface::testing {

namespace fs = std::filesystem;

// A generated test model (see models/test-models.json).
inline std::string modelPath(const std::string& name) {
  return std::string(QOR_NNI_TEST_MODELS) + "/" + name + "_coreml.mlmodel";
}

using qor::testing::TempFolder;

using qor::testing::ScopedEnvironment;

// Points the user's cache directory (and so the compiled-model cache) and the
// system temporary directory (where bundles are compiled) at folders of the
// test's own for the test's lifetime.
class CacheFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.set("XDG_CACHE_HOME", (temp_.path() / "cache").string());
    environment_.set("TMPDIR", temp_.path().string());
  }

  fs::path cacheFolder() const { return temp_.path() / "cache" / "qor_neural_net_interface"; }

  // Where the cache keeps the compiled copy of the model file at `model`:
  // under its name, "-" and the SHA-256 of its bytes as sha256sum gives it.
  fs::path entryFor(const fs::path& model) const {
    const std::string command = "sha256sum '" + model.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return {};
    }
    char digest[65] = {};
    const std::size_t got = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    EXPECT_EQ(got, 64u) << command;
    return cacheFolder() / (model.filename().string() + "-" + digest);
  }

  // A copy of a generated model at `relative` inside the test's folder.
  fs::path copyModel(const std::string& model, const fs::path& relative) {
    const fs::path target = temp_.path() / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(modelPath(model), target, fs::copy_options::overwrite_existing);
    return target;
  }

  TempFolder temp_;
  ScopedEnvironment environment_;
};

inline void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream stream(path, std::ios::binary);
  stream << content;
}

// Runs `call` and checks that it throws exactly `Exception` with `message`.
template <typename Exception>
void expectThrowWithMessage(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "expected an exception with \"" << message << "\"";
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), message);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception type with \"" << e.what() << "\"";
  }
}

}  // namespace qor::neural_net_interface::testing
