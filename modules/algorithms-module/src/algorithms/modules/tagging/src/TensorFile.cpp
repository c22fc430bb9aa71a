#include "qor/algorithms/io/TensorFile.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qor::algorithms::io {

namespace {

static_assert(std::endian::native == std::endian::little,
              "tensor files hold little-endian floats, read and written as they lie in memory");

constexpr char const* FLOAT_LINE = "#float";

// The number after a line's marker character, as std::stoi reads it.
int _number(std::string const& line) { return std::stoi(line.substr(1)); }

std::string _line(std::istream& in) {
  std::string line;
  std::getline(in, line);
  return line;
}

// Whether `count` values of 4 bytes lie between the read position and the
// end of the file of `fileSize` bytes.
bool _valuesFollow(std::istream& in, std::streamoff fileSize, std::int64_t s1, std::int64_t s2,
                   std::int64_t s3) {
  std::int64_t count = 0;
  std::int64_t bytes = 0;
  if (__builtin_mul_overflow(s1, s2, &count) || __builtin_mul_overflow(count, s3, &count) ||
      __builtin_mul_overflow(count, std::int64_t{4}, &bytes)) {
    return false;
  }
  std::streamoff const position = in.tellg();
  return position >= 0 && bytes <= fileSize - position;
}

void _readOneEntry(std::istream& in, std::streamoff fileSize, std::string const& path,
                   std::string const& name,
                   std::map<std::string, std::vector<std::vector<cv::Mat>>>& tensors) {
  int const dimensions = _number(_line(in));
  if (dimensions > 3) {
    throw std::runtime_error(
        "io::_readOneEntry(): We support only 1, 2 and 3 dim data in .flt files!");
  }
  std::array<int, 3> sizes{1, 1, 1};
  for (int i = 0; i < dimensions; ++i) sizes[i] = _number(_line(in));
  if (_line(in) != FLOAT_LINE) {
    throw std::runtime_error("io::_readOneEntry(): We support only float dim data in .flt files!");
  }
  auto const [s1, s2, s3] = sizes;
  std::vector<cv::Mat> matrices;
  if (s3 > 0) {
    if (s1 >= 0 && s2 >= 0 && !_valuesFollow(in, fileSize, s1, s2, s3)) {
      throw std::runtime_error("io::_readOneEntry(): unexpected end of file");
    }
    for (int k = 0; k < s3; ++k) matrices.emplace_back(s1, s2, CV_32F, cv::Scalar(0));
    std::vector<float> values(static_cast<std::size_t>(s1) * s2 * s3);
    in.read(reinterpret_cast<char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(float)));
    if (!in) {
      throw std::runtime_error("io::_readOneEntry(): unexpected end of file");
    }
    // A table value that is not a number, or infinite, would become an
    // undefined index or limit in the plug-in that reads it.
    if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) {
      throw std::runtime_error("io::_readOneEntry(): tensor " + name + " of " + path +
                               " holds a value that is not a finite number");
    }
    // Value t lies at (t / (s2 s3), (t / s3) mod s2) of matrix t mod s3.
    std::size_t t = 0;
    for (int i = 0; i < s1; ++i) {
      for (int j = 0; j < s2; ++j) {
        for (int k = 0; k < s3; ++k) matrices[k].at<float>(i, j) = values[t++];
      }
    }
  }
  in.get();  // the separator; the last entry may lack it
  if (!name.empty()) tensors.emplace(name, std::vector<std::vector<cv::Mat>>{std::move(matrices)});
}

}  // namespace

std::map<std::string, std::vector<std::vector<cv::Mat>>> readTensors(std::string path) {
  // A folder opens like a file here but reads nothing but errors.
  std::error_code ignored;
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path, ignored)) {
    throw std::runtime_error("::qor::algorithms::io::readTensors(): Unable to open stream!");
  }
  in.seekg(0, std::ios::end);
  std::streamoff const fileSize = in.tellg();
  in.seekg(0, std::ios::beg);
  std::map<std::string, std::vector<std::vector<cv::Mat>>> tensors;
  std::string nameLine;
  while (std::getline(in, nameLine)) {
    if (nameLine.empty()) continue;
    _readOneEntry(in, fileSize, path, nameLine.substr(1), tensors);
  }
  // The loop ends at the end of the file or on a read error, which must not
  // pass for an end.
  if (in.bad() || !in.eof()) {
    throw std::runtime_error("::qor::algorithms::io::readTensors(): Unable to read " + path);
  }
  return tensors;
}

void writeTensor(std::ostream& out, std::string const& name, std::vector<cv::Mat> const& matrices,
                 int dimensions) {
  if (matrices.empty() || dimensions < 1 || dimensions > 3 ||
      (dimensions < 3 && matrices.size() != 1)) {
    throw std::invalid_argument("writeTensor: " + name + " does not fit its dimensions");
  }
  cv::Mat const& first = matrices.front();
  for (cv::Mat const& matrix : matrices) {
    if (matrix.type() != CV_32FC1 || matrix.size() != first.size()) {
      throw std::invalid_argument("writeTensor: " + name + " needs matrices of one size, CV_32F");
    }
  }
  std::array<int, 3> const sizes{first.rows, first.cols, static_cast<int>(matrices.size())};
  out << '#' << name << '\n' << '#' << std::to_string(dimensions) << '\n';
  for (int i = 0; i < dimensions; ++i) out << '#' << std::to_string(sizes[i]) << '\n';
  out << FLOAT_LINE << '\n';
  for (int i = 0; i < first.rows; ++i) {
    for (int j = 0; j < first.cols; ++j) {
      for (cv::Mat const& matrix : matrices) {
        float const value = matrix.at<float>(i, j);
        out.write(reinterpret_cast<char const*>(&value), sizeof value);
      }
    }
  }
  out << '\n';
}

}  // namespace qor::algorithms::io
