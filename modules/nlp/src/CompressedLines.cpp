// Reading the lines of a gzip-compressed file: the one place that uses
// Boost.Iostreams.

#include <fstream>
#include <istream>
#include <stdexcept>

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include "NlpTexts.hpp"
#include "qor/nlp/Tokenizer.hpp"

namespace qor::nlp {

std::vector<std::string> loadCompressedBpe(std::string const& path) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    throw std::runtime_error(std::string(texts::kUnableToLoad) + path);
  }
  boost::iostreams::filtering_istream stream;
  stream.push(boost::iostreams::gzip_decompressor());
  stream.push(file);
  // The stream would swallow the decompressor's error and look like the end
  // of the text; with badbit raised it reaches the caller.
  stream.exceptions(std::ios::badbit);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qor::nlp
