/*
 * Runs six threads, each developing three readers in turn. They rotate over a DNG, the same DNG
 * data under a .nef name read by LibRaw, and a PSD. As a result, every back end is in use by
 * several threads at once.
 */
#include <thread>

#include "BuildPaths.hpp"
#include "PsdFiles.hpp"
#include "ReaderTestSupport.hpp"

namespace qor::raw {
namespace {

using Code = RawModuleStatusCodes;

// Readers of different files, and of different back ends, work side by side;
// ImageMagick's start is shared by all Photoshop readers.
TEST(RawReadersInParallel, DevelopIndependently) {
  ASSERT_EQ(initialize(QOR_RAW_RESOURCE_DIR).code, Code::success);
  testing::TempFolder folder;
  const std::string dng = folder.file("photo.dng");
  const std::string nef = folder.file("photo.nef");
  const std::string psd = folder.file("doc.psd");
  testing::writeFile(dng, testing::dngFile({}));
  testing::writeFile(nef, testing::dngFile({}));
  testing::writePsd(psd, testing::PsdKind::cmyk);

  // One counter per thread, and each thread writes only its own slot, so no lock is needed.
  std::vector<int> failures(6, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      const std::pair<std::string, ProviderMode> jobs[] = {
          {dng, ProviderMode::dng}, {nef, ProviderMode::libRaw}, {psd, ProviderMode::imageMagick}};
      for (int round = 0; round < 3; ++round) {
        // Thread t starts at job t % 3 and advances each round, so every thread uses all three
        // back ends once.
        const auto& [path, mode] = jobs[(t + round) % 3];
        auto [status, reader] = makeRawReader(path, mode);
        if (!status.ok() || !reader->developRaw().first.ok()) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(6, 0));
}

}  // namespace
}  // namespace qor::raw
