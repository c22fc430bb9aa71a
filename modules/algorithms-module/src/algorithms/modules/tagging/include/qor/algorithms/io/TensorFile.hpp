#pragma once

// Tensor files (".flt"): named single-precision tables of one to three
// dimensions. An entry is a name line, a dimension-count line and one line
// per size (each line a marker character, conventionally "#", then the text,
// then a line feed), the line "#float", the values as little-endian 32-bit
// floats in row-major order over (dimension 1, 2, 3), and one separator
// byte. Plug-ins read their fixed tables from them once, at set-up.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace qor::algorithms::io {

/// Name -> a one-element list holding the entry's s3 matrices of s1 x s2
/// CV_32F values (value (i, j, k) of the file is element (i, j) of matrix
/// k); a missing size counts 1. A name that occurs twice keeps its first
/// entry; an empty name line is passed over. Missing separator byte after the
/// last entry: accepted.
///
/// std::runtime_error: "::qor::algorithms::io::readTensors(): Unable to open
/// stream!" (also for a folder), "::qor::algorithms::io::readTensors():
/// Unable to read <path>" when reading fails before the end of the file,
/// "io::_readOneEntry(): We support only 1, 2 and 3 dim data in .flt
/// files!", "io::_readOneEntry(): We support only float dim data in .flt
/// files!", "io::_readOneEntry(): unexpected end of file" when the file ends
/// before an entry's values do (checked before they are allocated), and
/// "io::_readOneEntry(): tensor <name> of <path> holds a value that is not a
/// finite number". A dimension or size line without a number throws as
/// std::stoi. Safe from any number of threads.
std::map<std::string, std::vector<std::vector<cv::Mat>>> readTensors(std::string path);

/// Writes one entry that readTensors reads back: `matrices` are the s3
/// matrices of equal size (CV_32F, one channel) of a three-dimensional
/// entry, or one matrix of a two-dimensional entry when `dimensions` is 2.
void writeTensor(std::ostream& out, std::string const& name, std::vector<cv::Mat> const& matrices,
                 int dimensions);

}  // namespace qor::algorithms::io
