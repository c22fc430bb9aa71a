#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace qor::testing {

// A fresh folder of its own, removed with everything in it when the object
// goes. It lies under $QOR_TEST_TMP (CTest sets it to a folder of the build)
// or else under GoogleTest's temporary folder; its name carries the given
// prefix, the running test's name, the process id and a counter, so tests
// running in parallel processes or threads never share one.
class TempFolder {
 public:
  explicit TempFolder(std::string const& prefix = "qor") {
    static std::atomic<unsigned> counter{0};
    char const* root = std::getenv("QOR_TEST_TMP");
    std::filesystem::path const base = root != nullptr && *root != '\0'
                                           ? std::filesystem::path(root)
                                           : std::filesystem::path(::testing::TempDir());
    std::string name = prefix;
    if (auto const* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
      name += std::string("-") + info->test_suite_name() + "-" + info->name();
    }
    name += "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    for (char& c : name) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.';
      if (!plain) c = '_';
    }
    path_ = base / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(TempFolder const&) = delete;
  TempFolder& operator=(TempFolder const&) = delete;

  std::filesystem::path const& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(std::string const& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace qor::testing
