// Times the connected components of a sparse adjacency map and the merge of
// two group lists (groups of two photos with one capture-time group per
// photo) at n and 4n photos, and prints how much each grows: a near linear
// walk grows about 4-fold, a quadratic one about 16-fold.
//
//   duplicate-clusters-bench [n, default 50000]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "DuplicateClusters.hpp"
#include "support/HandTimed.hpp"

namespace {

namespace engine = qor::tessiv::engine;

engine::AdjacencyMap sparseMap(int n) {
  std::mt19937 random(1);
  engine::AdjacencyMap map;
  for (int e = 0; e < 2 * n; ++e) {
    int const i = static_cast<int>(random() % static_cast<unsigned>(n));
    int const j = static_cast<int>(random() % static_cast<unsigned>(n));
    if (i == j) continue;
    map[i].insert(j);
    map[j].insert(i);
  }
  return map;
}

std::pair<engine::PhotoClusters, engine::PhotoClusters> groupLists(int n) {
  std::mt19937 random(2);
  engine::PhotoClusters a;
  engine::PhotoClusters b;
  for (int i = 0; i + 1 < n; i += 2) {
    a.push_back({engine::RegisteredImage(static_cast<unsigned long long>(i)),
                 engine::RegisteredImage(
                     static_cast<unsigned long long>(random() % static_cast<unsigned>(n)))});
  }
  for (int i = 0; i < n; ++i)
    b.push_back({engine::RegisteredImage(static_cast<unsigned long long>(i))});
  return {a, b};
}

}  // namespace

int main(int argc, char** argv) {
  int const n = argc > 1 ? std::atoi(argv[1]) : 50000;
  double times[2][2];
  for (int k = 0; k < 2; ++k) {
    int const size = k == 0 ? n : 4 * n;
    engine::AdjacencyMap const map = sparseMap(size);
    auto const [a, b] = groupLists(size);
    std::size_t components = 0;
    std::size_t merged = 0;
    times[0][k] = qor::bench::fastestOf([&] {
                    components = engine::findConnectedComponents(map, nullptr, false, 1.0F).size();
                  }).wall;
    times[1][k] =
        qor::bench::fastestOf([&] { merged = engine::combineClusters(a, b).size(); }).wall;
    std::printf("duplicate-clusters-bench: n %d: components %.1f ms (%zu), combine %.1f ms (%zu)\n",
                size, times[0][k] * 1e3, components, times[1][k] * 1e3, merged);
  }
  std::printf("  growth from n to 4n: components %.2f, combine %.2f (aim <= 5; quadratic ~16)\n",
              times[0][1] / times[0][0], times[1][1] / times[1][0]);
  return 0;
}
