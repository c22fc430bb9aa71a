#pragma once

// Checks of photos in the database that many handlers share. Each returns
// normally or throws TessivException with a fixed code and text; a failed
// database operation throws 203 "<Operation>: <description>". None changes
// anything. Compiled once (ImageChecks.cpp), for the engine's transaction.

#include <string>

#include "CoreTexts.hpp"
#include "OperationRuns.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace detail {

[[noreturn]] inline void throwCheck(error_handling::StatusCodes code, std::string_view text,
                                    std::string const& name = {}) {
  throw error_handling::TessivException(code, std::string(text) + name);
}

inline bool isAnalyzed(utility::AnalysisStatus status) {
  return status == utility::ANALYSIS_STATUS_ANALYZED ||
         status == utility::ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS;
}

}  // namespace detail

// Returns when a photo (an analysed one when `analyzedOnly`) is registered;
// else 132 "No images are analyzed." when photos exist but none is analysed,
// 128 "No images are registered." when none exists.
void _checkHasRegisteredImages(bool analyzedOnly, EngineTransaction& transaction);

// The stored status of the photo, looked up by custom id when it has one,
// else by file URI. 100 for a photo without either, 106 "Image not
// registered" when unknown, 2 when several rows answer.
utility::AnalysisStatus _getImageAnalysisStatus(ImageBase const& image,
                                                EngineTransaction& transaction);

// Whether the photo counts as analysed (status 1 or 2); with `eachIdentifier`
// a photo named by both must be analysed under each alone.
bool _isImageAnalyzed(ImageBase const& image, bool eachIdentifier, EngineTransaction& transaction);

// Whether the photo is registered: under either identifier, or with
// `byFileUri` under its file URI alone (the custom id is still looked up).
// 100 for a photo without either identifier.
bool _isImageRegistered(ImageBase const& image, bool byFileUri, EngineTransaction& transaction);

// 106 "Image is not registered: <name>" unless registered.
void _checkImageRegistered(ImageBase const& image, bool byFileUri, EngineTransaction& transaction);

// 131 "Image is not analyzed: <name>" for a registered photo that is not
// analysed, 106 for one that is not registered.
void _checkImageAnalyzed(RegisteredImage const& image, bool eachIdentifier,
                         EngineTransaction& transaction);

}  // namespace qor::tessiv::engine
