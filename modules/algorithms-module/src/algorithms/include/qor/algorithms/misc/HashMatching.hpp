#pragma once

// Free functions shared by the engine's search, duplicate, clustering and
// culling code and by the database's SQL functions. None of them holds state
// or takes a lock; all may be called from any number of threads at once.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qor::algorithms::misc {

/// Distance of two packed level codes: the sum of the absolute differences of
/// their c / q levels of q bits each. Level k is read from byte k*q/8, in the
/// q bits starting at bit (k*q) % 8 counted from the least significant bit.
/// The first level is always compared, also when c < 2q. Both codes must hold
/// at least ceil(c / 8) bytes; their lengths are not checked. A level width q
/// other than 1, 2, 4 or 8 (0 included) cannot be compared and gives
/// kLargestHashDistance (LargestDistances.hpp). Never throws, allocates
/// nothing.
unsigned matchHashes(const char* a, const char* b, unsigned const& c, unsigned const& q);

/// As above, but the walk over the levels stops as soon as the running sum is
/// greater than `limit` (checked from the second level on). The result is the
/// exact distance when it is at most `limit`; otherwise it is some partial sum
/// already above `limit` (kLargestHashDistance for a level width that cannot
/// be compared), so callers may only test `result <= limit`.
unsigned matchHashes(const char* a, const char* b, unsigned const& c, unsigned const& q,
                     unsigned const& limit);

/// matchHashes of code `a` against each of `count` codes that lie every
/// `stride` bytes from `codes`, into `distances[0]` to `distances[count - 1]`:
/// the same results as one call per code, with the kernel chosen once for the
/// row.
void matchHashesRow(const char* a, const char* codes, std::size_t stride, std::size_t count,
                    unsigned c, unsigned q, unsigned* distances);

/// The limited form of matchHashes against a row of codes, as above.
void matchHashesRow(const char* a, const char* codes, std::size_t stride, std::size_t count,
                    unsigned c, unsigned q, unsigned limit, unsigned* distances);

/// What the forms above run on this CPU, in words (for benchmarks).
char const* matchHashesKernel();

/// Squared Euclidean distance of `a` and `b`, summed in single precision with
/// one fused multiply-add per element; returns the running sum as soon as it
/// is greater than `limit`. Descriptors that cannot be compared (different
/// lengths, both empty, or a sum that turns NaN: a NaN in either, an infinity
/// against the same infinity) give kLargestSqEuclideanDistance
/// (LargestDistances.hpp), unless the running sum passed `limit` before the
/// NaN was reached. Never throws.
float computeDistance(std::vector<float> const& a, std::vector<float> const& b, float const& limit);

/// (latitude, longitude) in degrees -> the same pair in radians.
std::pair<double, double> toRadians(std::pair<double, double> const& degrees);

/// Great-circle (haversine) distance in metres of two (latitude, longitude)
/// positions given in radians, on a sphere of radius 6,371,000 m.
float computeGPSDistance(std::pair<double, double> const& a, std::pair<double, double> const& b);

/// Parses a degrees-minutes-seconds text such as 48°8'24.5"N into signed
/// decimal degrees (S and W negative). The whole text must match; otherwise
/// throws std::runtime_error "Unable to convert GPS coordinates: " + text.
/// Fields too large for their number type throw std::out_of_range.
double parseGPSCoordinate(std::string const& coordinate);

/// Parses a latitude and a longitude text (see parseGPSCoordinate) into
/// (latitude, longitude) in signed degrees. Throws std::runtime_error when the
/// latitude contains 'E' or 'W' or the longitude contains 'N' or 'S' (checked
/// before any parsing), and the errors of parseGPSCoordinate.
std::pair<double, double> parseGPS(std::string const& latitude, std::string const& longitude);

/// Nodes reachable from `start` through `adjacency`, restricted to the nodes
/// of `candidates`, in depth-first visiting order: `start` first; among the
/// neighbours of a node the one that comes last in `candidates` is visited
/// first. `start` appears even when it is no candidate or has no entry.
std::vector<int> depthFirstSearch(std::unordered_map<int, std::unordered_set<int>> const& adjacency,
                                  std::vector<int> const& candidates, int const& start);

/// A validated list of collection indices, used as a hash-map key (with
/// CombinationHash and operator==) by the automatic culling.
class Combination {
 public:
  /// Keeps `values` in the given order. Throws std::length_error "Combination
  /// must not exceed maximum length!" when there are more values than
  /// `maximumLength`, else std::invalid_argument "Combination values must not
  /// exceed number of elements!" when a value is greater than
  /// `numberOfElements` (a value equal to it is accepted).
  Combination(std::vector<unsigned long> const& values, unsigned long const& maximumLength,
              unsigned long const& numberOfElements);

  std::vector<unsigned long> const& values() const { return values_; }
  unsigned long maximumLength() const { return maximumLength_; }
  unsigned long numberOfElements() const { return numberOfElements_; }

  /// Equal when values, maximum length and number of elements are equal.
  bool operator==(Combination const& other) const = default;

 private:
  std::vector<unsigned long> values_;
  unsigned long maximumLength_;
  unsigned long numberOfElements_;
};

/// Hash of a Combination consistent with its operator==.
struct CombinationHash {
  std::size_t operator()(Combination const& combination) const noexcept;
};

}  // namespace qor::algorithms::misc
