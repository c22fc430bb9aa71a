#pragma once

#include <functional>
#include <unordered_set>

namespace qor::algorithms::misc {

/// The elements present in both `a` and `b`. Walks the smaller set (`b`
/// when both have the same size). Pure; safe from any thread.
template <typename T, typename Hash = std::hash<T>>
std::unordered_set<T, Hash> intersect(const std::unordered_set<T, Hash>& a,
                                      const std::unordered_set<T, Hash>& b) {
  const auto& smaller = a.size() < b.size() ? a : b;
  const auto& larger = a.size() < b.size() ? b : a;
  std::unordered_set<T, Hash> result;
  for (const T& element : smaller) {
    if (larger.find(element) != larger.end()) {
      result.insert(element);
    }
  }
  return result;
}

}  // namespace qor::algorithms::misc
