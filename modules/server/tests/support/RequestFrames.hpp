#pragma once

// Valid request frames of every type, in the canonical form that the
// plug-in's encoder writes (Codec.hpp), in the notation of Frames.hpp. The
// round-trip tests and the fuzz harness start from them.

#include <ostream>
#include <vector>

namespace qor::lrplugin::testing {

struct RequestFrame {
  int type;
  char const* notation;
};

// For test names.
inline void PrintTo(RequestFrame const& frame, std::ostream* os) { *os << "type " << frame.type; }

std::vector<RequestFrame> const& validRequestFrames();

// The frame form of a default culling configuration (62 bytes).
extern char const* const DEFAULT_CONFIGURATION;

}  // namespace qor::lrplugin::testing
