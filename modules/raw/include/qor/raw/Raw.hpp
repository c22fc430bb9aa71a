#pragma once

#include <memory>
#include <string>
#include <utility>

#include "qor/raw/Export.hpp"
#include "qor/raw/ProviderMode.hpp"
#include "qor/raw/RawReader.hpp"
#include "qor/raw/StatusResult.hpp"

namespace qor::raw {

// Loads the colour profile "sRGB2014.icc" from `resourceDir` for the
// Photoshop reader. Call once at start-up, before readers are used from
// several threads; calling again replaces the profile. A failure (code 2)
// leaves the previously loaded profile, if any, in place. Never throws.
QOR_RAW_API StatusResult initialize(const std::string& resourceDir);

// Makes the reader of back end `mode` for the file at `path`. The reader
// examines the file at once: a back end that refuses it answers a non-zero
// code and no reader. On success the code is 0 and the caller owns the reader.
// Never throws; may be called from several threads.
QOR_RAW_API std::pair<StatusResult, std::unique_ptr<RawReader>> makeRawReader(
    const std::string& path, ProviderMode mode);

}  // namespace qor::raw
