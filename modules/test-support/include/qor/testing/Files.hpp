#pragma once

// Whole files read and written by tests, byte for byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qor::testing {

// The content of `path`. A file that cannot be opened reads as empty, so a
// test can poll for a log or status file that a program writes only once it
// runs.
inline std::string readFile(std::filesystem::path const& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The content of `path`, a file the test needs (a fixture, a file it has just
// written): one that cannot be opened throws, naming it.
inline std::string readExistingFile(std::filesystem::path const& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), {}};
}

// Makes `bytes` the whole content of `path`; throws when that fails.
inline void writeFile(std::filesystem::path const& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

inline void writeFile(std::filesystem::path const& path, std::vector<unsigned char> const& bytes) {
  writeFile(path, std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
}

}  // namespace qor::testing
