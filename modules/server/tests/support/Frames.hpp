#pragma once

// Frames written as text for tables: runs of hex digit pairs ("1e07",
// "05000000") and text in single quotes, which stands for its bytes as they
// are ('a.jpg'); white space and "|" only separate. Numbers are written out
// little-endian, string and list lengths explicitly, so a table row shows
// every byte the wire carries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::lrplugin::testing {

using Frame = std::vector<unsigned char>;

// The bytes of a notation as above; throws std::invalid_argument on anything
// else.
Frame bytes(std::string_view notation);

// Lower-case hex pairs separated by single spaces ("1e 07").
std::string hex(Frame const& frame);

// A frame of `size` bytes holding `header` and then zero bytes.
Frame padded(Frame header, std::size_t size);

}  // namespace qor::lrplugin::testing
