#pragma once

// Packed level codes held back to back in one buffer, and the pairwise scan
// of duplicate finding over them: for one code, every later code whose level
// distance (matchHashes, HashMatching.hpp) is within a limit.
//
// A pair is adjacent exactly when matchHashes of the two codes is at most
// the limit and the two codes can be compared at all (equal stored lengths,
// long enough for their levels), as the SQL function matchHashes decides.
// The scan computes every distance in full, without the early stop of the
// limited walk: a branch-free kernel over whole vectors costs about what a
// population count of the codes costs, and the test `distance <= limit`
// does not need the stop. Codes whose levels do not fill whole vectors go
// through the limited walk a row at a time (matchHashesRow). The kernel is
// chosen once for the CPU.
//
// A built buffer is read-only: any number of threads may scan it at once.

#include <cstddef>
#include <string>
#include <vector>

namespace qor::algorithms::misc {

/// The kernels of the scan, from plain to fastest. Every kernel gives the
/// same hits.
enum class CodeScanKernel {
  /// matchHashes for every pair.
  Walk,
  /// 16-byte vectors (2-, 4- and 8-bit levels) or 64-bit words with a
  /// portable bit count (1-bit levels); every x86-64 CPU has it.
  Vector,
  /// 32-byte vectors (AVX2) or the POPCNT instruction.
  Wide,
};

/// The kernels this CPU can run, plainest first.
std::vector<CodeScanKernel> supportedCodeScanKernels();

class CodeRows {
 public:
  /// Copies the codes into one buffer. `c` and `q` are the code length in
  /// bits and the level width, as matchHashes takes them. A code too short
  /// for its levels can be compared with none.
  CodeRows(std::vector<std::vector<char>> const& codes, unsigned c, unsigned q);

  std::size_t size() const { return count_; }

  /// Appends to `hits`, in ascending order, every j in (i, size()) whose code
  /// is adjacent to code i under `limit`. `i` must be below size().
  void scanRow(std::size_t i, unsigned limit, std::vector<int>& hits) const;
  /// The same with a given kernel (one of supportedCodeScanKernels()).
  void scanRow(std::size_t i, unsigned limit, std::vector<int>& hits, CodeScanKernel kernel) const;

 private:
  unsigned c_;
  unsigned q_;
  std::size_t count_ = 0;
  // Bytes of each code in the buffer: those its levels occupy.
  std::size_t stride_ = 0;
  std::vector<char> buffer_;
  // The stored length of each code; -1 for a code that cannot be compared.
  std::vector<long long> lengths_;
  bool uniformLengths_ = true;
  // Whether a vector kernel can cover the levels in whole blocks.
  bool vectorFits_ = false;
};

}  // namespace qor::algorithms::misc
