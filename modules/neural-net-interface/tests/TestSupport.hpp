#pragma once

#include "qor/testing/TempFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace qor::neural_net_interface::testing {

namespace fs = std::filesystem;

// A generated test model (see models/test-models.json).
inline std::string modelPath(const std::string& name) {
  return std::string(QOR_NNI_TEST_MODELS) + "/" + name + "_coreml.mlmodel";
}

using qor::testing::TempFolder;

// Points the system temporary directory (and so the compiled-model cache) at
// a folder of the test's own for the test's lifetime.
class CacheFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TMPDIR");
    hadTmpdir_ = previous != nullptr;
    previousTmpdir_ = hadTmpdir_ ? previous : "";
    ::setenv("TMPDIR", temp_.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmpdir_) {
      ::setenv("TMPDIR", previousTmpdir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  fs::path cacheFolder() const { return temp_.path() / "qor_neural_net_interface"; }

  // A copy of a generated model at `relative` inside the test's folder.
  fs::path copyModel(const std::string& model, const fs::path& relative) {
    const fs::path target = temp_.path() / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(modelPath(model), target, fs::copy_options::overwrite_existing);
    return target;
  }

  TempFolder temp_;

 private:
  bool hadTmpdir_ = false;
  std::string previousTmpdir_;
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
