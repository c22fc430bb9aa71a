#pragma once

#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

// Helpers shared by the database tests: a fresh folder per test, a plain
// SQLite handle for setting up and inspecting files behind the engine's back,
// and the catching of the engine's exceptions.

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::testing {

using qor::testing::RawDb;
using qor::testing::TempFolder;

// A test's own folder with the database file "engine.db" in it, holding what
// the script given by the derived fixture makes before each test.
class ScriptedFileTest : public ::testing::Test {
 protected:
  explicit ScriptedFileTest(std::string script) : script_(std::move(script)) {}
  void SetUp() override { RawDb(path).exec(script_); }

  TempFolder folder;
  std::string const path = folder.file("engine.db");

 private:
  std::string script_;
};

// Runs `action` and returns the TessivException it throws; a test failure
// (and an exception with status SUCCESS) when it throws none.
template <typename Action>
error_handling::TessivException thrown(Action&& action) {
  try {
    action();
  } catch (error_handling::TessivException const& e) {
    return e;
  }
  ADD_FAILURE() << "no TessivException";
  return error_handling::TessivException(error_handling::StatusCodes::SUCCESS, "");
}

// The `size` bytes at `data` as upper-case hex digits, as SQLite's hex()
// writes a blob and an x'...' literal takes one.
inline std::string hexOf(void const* data, std::size_t size) {
  static char const digits[] = "0123456789ABCDEF";
  std::string out;
  auto const* bytes = static_cast<unsigned char const*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The same for the bytes of `values` in memory order, as a descriptor is
// stored.
inline std::string hexOf(std::vector<float> const& values) {
  return hexOf(values.data(), values.size() * sizeof(float));
}

}  // namespace qor::tessiv::testing
