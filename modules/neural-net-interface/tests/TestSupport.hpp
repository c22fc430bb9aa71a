#pragma once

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

// A fresh folder of its own under the test temporary directory, removed with
// everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("QOR_TEST_TMP");
    const fs::path root =
        base != nullptr && *base != '\0' ? fs::path(base) : fs::path(::testing::TempDir());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info != nullptr
                                 ? std::string(info->test_suite_name()) + "." + info->name()
                                 : std::string("nni");
    path_ =
        root / ("nni-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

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
