#pragma once

// What the text-processing tests share: writing gzip-compressed merges files
// with chosen merges at chosen ranks.

#include <zlib.h>

#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qor/nlp/SimpleTokenizer.hpp"
#include "qor/testing/ErrorText.hpp"

namespace qor::nlp::testing {

// The lines as a gzip file, each followed by a line feed.
inline void writeGzipLines(std::string const& path, std::vector<std::string> const& lines) {
  gzFile file = gzopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  for (std::string const& line : lines) {
    std::string const text = line + "\n";
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  }
  gzclose(file);
}

// A merges file of the full length: a header, then at each rank the given
// merge or else a filler that never applies (its left part ends a word, so
// no symbol ever follows it).
inline void writeMerges(std::string const& path, std::map<int, std::string> const& merges) {
  std::vector<std::string> lines{"#version: test"};
  for (std::size_t rank = 0; rank < SimpleTokenizer::MERGE_COUNT; ++rank) {
    auto const found = merges.find(static_cast<int>(rank));
    lines.push_back(found != merges.end() ? found->second : "z" + std::to_string(rank) + "</w> z");
  }
  writeGzipLines(path, lines);
}

using ::qor::testing::errorText;

}  // namespace qor::nlp::testing
