/*
 * Implements the library's two entry points and StatusResult's constructor. initialize prepares
 * the ImageMagick reader's colour profile and then the DNG reader. makeRawReader builds a reader
 * for the given ProviderMode. Both run their bodies inside guarded with module handling, so a
 * RawModuleException keeps its own code and anything else becomes a failure status.
 */
#include "qor/raw/Raw.hpp"

#include "Guard.hpp"
#include "RawReaderDngSdk.hpp"
#include "RawReaderImageMagick.hpp"
#include "RawReaderLibRaw.hpp"
#include "RawReaderMac.hpp"
#include "qor/independent/FileNames.hpp"

namespace qor::raw {
namespace {

constexpr const char* kInitializePrefix = "Raw::initialize(): ";
constexpr const char* kFactoryPrefix = "Raw::makeRawReader(): ";
constexpr const char* kCr2Excluded = "Raw::makeRawReader(): .cr2 excluded from Mac-OS-Reader";
constexpr const char* kUnknownMode = "Raw::makeRawReader(): Unknown provider mode passed";

}  // namespace

StatusResult::StatusResult(RawModuleStatusCodes code, std::string message)
    : code(code), message(std::move(message)) {}

StatusResult initialize(const std::string& resourceDir) {
  // The ImageMagick step runs first; a missing profile throws, and the DNG step is then skipped.
  return detail::guarded<StatusResult>(kInitializePrefix, detail::module, [&] {
    RawReaderImageMagick::initialize(resourceDir);
    RawReaderDngSdk::initialize();
    return StatusResult(RawModuleStatusCodes::success, {});
  });
}

std::pair<StatusResult, std::unique_ptr<RawReader>> makeRawReader(const std::string& path,
                                                                  ProviderMode mode) {
  using Result = std::pair<StatusResult, std::unique_ptr<RawReader>>;
  // A reader constructor that throws ends here as a failure status with a null reader.
  return detail::guarded<Result>(kFactoryPrefix, detail::module, [&]() -> Result {
    std::unique_ptr<RawReader> reader;
    switch (mode) {
      case ProviderMode::system:
        // For the system provider a .cr2 name is refused before any reader is made: readError and
        // a null reader.
        if (independent::hasExtension(path, ".cr2"))
          return {StatusResult(RawModuleStatusCodes::readError, kCr2Excluded), nullptr};
        reader = std::make_unique<RawReaderMac>(path);
        break;
      case ProviderMode::libRaw:
        reader = std::make_unique<RawReaderLibRaw>(path);
        break;
      case ProviderMode::dng:
        reader = std::make_unique<RawReaderDngSdk>(path);
        break;
      case ProviderMode::imageMagick:
        reader = std::make_unique<RawReaderImageMagick>(path);
        break;
      // Any mode value outside the four handled ones gives unknownProviderMode and a null reader.
      default:
        return {StatusResult(RawModuleStatusCodes::unknownProviderMode, kUnknownMode), nullptr};
    }
    return {StatusResult(RawModuleStatusCodes::success, {}), std::move(reader)};
  });
}

}  // namespace qor::raw
