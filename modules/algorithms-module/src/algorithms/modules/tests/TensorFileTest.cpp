// Tensor files, written byte by byte.

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"
#include "qor/algorithms/io/TensorFile.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace tensor_file_test {

// One entry: header lines, the values 0, 1, 2, ... and the separator.
std::string _entry(std::string const& name, std::vector<int> const& sizes, int values,
                   std::string const& type = "#float", bool separator = true) {
  // Header layout: "#name", the number of dimensions, one "#size" line per dimension, then the
  // type line. For example, _entry("plane", {3, 4}, 12) writes "#plane\n#2\n#3\n#4\n#float\n"
  // followed by twelve floats.
  std::string text = "#" + name + "\n#" + std::to_string(sizes.size()) + "\n";
  for (int size : sizes) text += "#" + std::to_string(size) + "\n";
  text += type + "\n";
  for (int i = 0; i < values; ++i) {
    float const value = static_cast<float>(i);
    // Each value goes in as the raw bytes of the float in the machine's own representation, so the
    // reader must take the same layout.
    text.append(reinterpret_cast<char const*>(&value), sizeof value);
  }
  // The newline after the values separates entries; the last entry of the first test leaves it
  // off, so a final entry must read without one.
  if (separator) text += "\n";
  return text;
}

// Copies a float matrix's elements in row-major order, so the expectations below read row by row.
std::vector<float> _values(cv::Mat const& matrix) {
  return std::vector<float>(matrix.begin<float>(), matrix.end<float>());
}

class TensorFileTest : public ::testing::Test {
 protected:
  // Every call rewrites the same table.flt and returns the same path; only the latest content is
  // there.
  std::string fileWith(std::string const& content) {
    std::string const path = (folder.path() / "table.flt").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }

  qor::testing::TempFolder folder{"tensor-file"};
};

TEST_F(TensorFileTest, ReadsEntriesOfOneTwoAndThreeDimensions) {
  auto const tensors = io::readTensors(
      fileWith(_entry("cube", {2, 2, 2}, 8) + _entry("plane", {3, 4}, 12) + _entry("line", {5}, 5) +
               _entry("cube", {1}, 1) + _entry("last", {2}, 2, "#float", false)));
  // The five entries carry four names, because "cube" appears twice.
  ASSERT_EQ(tensors.size(), 4u);
  auto const& cube = tensors.at("cube");
  ASSERT_EQ(cube.size(), 1u);
  // The repeated "cube" is not appended: the name keeps one entry, and that entry is the 2x2x2
  // one, with two planes.
  ASSERT_EQ(cube[0].size(), 2u) << "the first entry of a name stays";
  // A three-dimensional entry spreads its values over the last size: value i lands in plane i % 2
  // at position i / 2. For example, value 5 goes to plane 1, position 2.
  EXPECT_EQ(_values(cube[0][0]), (std::vector<float>{0, 2, 4, 6}));
  EXPECT_EQ(_values(cube[0][1]), (std::vector<float>{1, 3, 5, 7}));
  EXPECT_EQ(cube[0][0].size(), cv::Size(2, 2));

  auto const& plane = tensors.at("plane")[0];
  ASSERT_EQ(plane.size(), 1u);
  // cv::Size is (width, height), so {3, 4} gives 3 rows of 4 columns.
  EXPECT_EQ(plane[0].size(), cv::Size(4, 3));
  // Row 1 starts with the fifth value, 4, because each row holds 4 values.
  EXPECT_EQ(plane[0].at<float>(1, 0), 4.0f);
  // A one-dimensional entry of 5 becomes a single column of 5 rows.
  EXPECT_EQ(tensors.at("line")[0][0].size(), cv::Size(1, 5));
  EXPECT_EQ(_values(tensors.at("last")[0][0]), (std::vector<float>{0, 1}));
}

TEST_F(TensorFileTest, AnEmptyFileHoldsNoTensors) {
  EXPECT_TRUE(io::readTensors(fileWith("")).empty());
}

// A file cut inside an entry's values was read with zeros for the missing
// values, and a colour table with holes went unnoticed.
TEST_F(TensorFileTest, RefusesAFileThatEndsInsideTheValues) {
  std::string const whole = _entry("cube", {2, 2, 2}, 8);
  // With the usual 4-byte float, the three cuts drop the newline plus part of the last value, the
  // newline plus the whole last value, and all values but the first byte.
  for (std::size_t cut : {whole.size() - 2, whole.size() - 5, whole.size() - 32}) {
    EXPECT_EQ(testing::errorText([&] { io::readTensors(fileWith(whole.substr(0, cut))); }),
              "io::_readOneEntry(): unexpected end of file")
        << cut;
  }
  // The header announces 100000 * 100000 * 100 values but one follows; the reader must report the
  // short file rather than fail otherwise.
  EXPECT_EQ(testing::errorText([&] {
              io::readTensors(fileWith(_entry("huge", {100000, 100000, 100}, 1)));
            }),
            "io::_readOneEntry(): unexpected end of file");
}

TEST_F(TensorFileTest, RefusesOtherShapesAndTypes) {
  EXPECT_EQ(testing::errorText([&] {
              io::readTensors(fileWith(_entry("t", {1, 1, 1, 1}, 1)));
            }),
            "io::_readOneEntry(): We support only 1, 2 and 3 dim data in .flt files!");
  EXPECT_EQ(testing::errorText([&] { io::readTensors(fileWith(_entry("t", {2}, 2, "#double"))); }),
            "io::_readOneEntry(): We support only float dim data in .flt files!");
  // A missing file fails in readTensors itself, before any entry is read.
  EXPECT_EQ(testing::errorText([&] { io::readTensors((folder.path() / "absent.flt").string()); }),
            "::qor::algorithms::io::readTensors(): Unable to open stream!");
}

// Reading looped until the end of the file, so a folder or a file whose
// reads fail kept the plug-in's set-up spinning for ever.
TEST_F(TensorFileTest, StopsAtAFolderOrAReadError) {
  struct SourceCase {
    std::string path;
    std::string error;
  };
  SourceCase const cases[] = {
      {folder.path().string(), "::qor::algorithms::io::readTensors(): Unable to open stream!"},
      // Opens, but every read at its start fails.
      {"/proc/self/mem", "::qor::algorithms::io::readTensors(): Unable to read /proc/self/mem"},
  };
  for (SourceCase const& c : cases) {
    EXPECT_EQ(testing::errorText([&] { io::readTensors(c.path); }), c.error) << c.path;
  }
}

// A value that is not a finite number was taken into the colour table, where
// it has no index.
TEST_F(TensorFileTest, RefusesValuesThatAreNotFinite) {
  for (float const bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    // The entry announces 3 values but writes only 2 and no separator, so the bad float appended
    // next becomes its third value.
    std::string text = _entry("table", {3}, 2, "#float", false);
    text.append(reinterpret_cast<char const*>(&bad), sizeof bad);
    // The valid entry before it means the error must come from the second entry, with the file's
    // path in its text; the trailing newline completes the separator.
    std::string const path = fileWith(_entry("first", {1}, 1) + text + "\n");
    EXPECT_EQ(testing::errorText([&] { io::readTensors(path); }),
              "io::_readOneEntry(): tensor table of " + path +
                  " holds a value that is not a finite number")
        << bad;
  }
}

TEST_F(TensorFileTest, WrittenTensorsReadBack) {
  std::vector<cv::Mat> matrices;
  for (int k = 0; k < 3; ++k) {
    cv::Mat matrix(4, 2, CV_32F);
    // Random values in [-5, 5) compare exactly after the round trip only if writing and reading
    // keep each float's bits.
    cv::randu(matrix, -5.0f, 5.0f);
    matrices.push_back(matrix);
  }
  std::ostringstream out;
  io::writeTensor(out, "table", matrices, 3);
  io::writeTensor(out, "flat", {matrices[0]}, 2);
  auto const tensors = io::readTensors(fileWith(out.str()));
  for (int k = 0; k < 3; ++k) {
    // The three matrices written under "table" come back as the three matrices of that name's
    // single entry, in order.
    EXPECT_EQ(_values(tensors.at("table")[0][k]), _values(matrices[k]));
  }
  EXPECT_EQ(_values(tensors.at("flat")[0][0]), _values(matrices[0]));
}

}  // namespace tensor_file_test
}  // namespace qor::algorithms
