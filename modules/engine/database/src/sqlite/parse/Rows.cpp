/*
 * Converts the text cells of one raw query result row into typed values, and holds the status
 * steps every parse rule shares. A Row reads cells by position, counted from its first cell in the
 * flat cell list of the raw result. When blobs are held apart, the absolute cell index (first_ +
 * p) selects the blob's span in blobBytes through the cumulative offsets in blobEnds, so bytes,
 * unsignedBytes, floats and nonEmpty all go through cellBytes.
 */
#include "Rows.hpp"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "qor/independent/ClassicNumbers.hpp"

namespace qor::tessiv::engine::database::sqlite::parse {

namespace {
constexpr unsigned long long kLargest32BitValue = 4294967295ULL;
}  // namespace

unsigned long long Row::integer(std::size_t p) const {
  return std::strtoull(cells_[p].c_str(), nullptr, 10);
}

// For example, "4294967296" or "-1" (read as 2^64 - 1) throws, while "4294967295" passes
// unchanged.
unsigned long long Row::bounded(std::size_t p) const {
  unsigned long long const value = integer(p);
  if (value > kLargest32BitValue) throw std::out_of_range(std::string(texts::kStrtou));
  return value;
}

int Row::small(std::size_t p) const { return std::stoi(cells_[p], nullptr, 10); }

float Row::real(std::size_t p) const { return independent::readFloat(cells_[p]); }

std::string_view Row::cellBytes(std::size_t p) const {
  // A blob held apart leaves its cell empty; a cell of any other kind spans
  // no blob bytes.
  if (raw_->blobsApart && cells_[p].empty()) {
    std::size_t const cell = first_ + p;
    if (cell < raw_->blobEnds.size()) {
      // blobEnds holds cumulative end offsets: with ends {4, 4, 12}, cell 0 spans bytes 0 to 4,
      // cell 1 is empty, and cell 2 spans bytes 4 to 12.
      std::size_t const begin = cell == 0 ? 0 : raw_->blobEnds[cell - 1];
      return std::string_view(raw_->blobBytes.data() + begin, raw_->blobEnds[cell] - begin);
    }
  }
  return cells_[p];
}

std::vector<char> Row::bytes(std::size_t p) const {
  std::string_view const cell = cellBytes(p);
  return std::vector<char>(cell.begin(), cell.end());
}

std::vector<unsigned char> Row::unsignedBytes(std::size_t p) const {
  std::string_view const cell = cellBytes(p);
  return std::vector<unsigned char>(cell.begin(), cell.end());
}

std::vector<float> Row::floats(std::size_t p) const {
  std::string_view const cell = cellBytes(p);
  // Only whole floats are kept: a 10-byte cell gives 2 floats and its last 2 bytes are dropped.
  // memcpy copies them out whatever the alignment of the char buffer.
  std::vector<float> values(cell.size() / sizeof(float));
  if (!values.empty()) std::memcpy(values.data(), cell.data(), values.size() * sizeof(float));
  return values;
}

std::vector<std::string> Row::names(std::size_t p) const {
  std::string const& cell = cells_[p];
  std::vector<std::string> names;
  std::size_t begin = 0;
  // Runs only while text remains: "a;b;" gives a and b, while "a;;b" gives a, an empty name and b.
  while (begin < cell.size()) {
    std::size_t end = cell.find(';', begin);
    if (end == std::string::npos) end = cell.size();
    names.emplace_back(cell, begin, end - begin);
    begin = end + 1;
  }
  return names;
}

bool endsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

bool takeStatus(operations::DatabaseOperationResult& result, RawQueryResult const& raw) {
  result.setStatus(raw.errorDescription.empty());
  result.setDescription(raw.errorDescription);
  return result.status();
}

void refuse(operations::DatabaseOperationResult& result, std::string const& description) {
  result.setStatus(false);
  result.setDescription(description);
}

}  // namespace qor::tessiv::engine::database::sqlite::parse
