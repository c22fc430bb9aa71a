#pragma once

// Photos stored under another spelling of their file URI than the one the
// engine looks them up under ("FILE:///x" or "file://localhost/x" for
// "file:///x"), as earlier releases and other writers store them. Every
// request brings the URIs it names to the canonical spelling, so such a
// photo would be found by none: the engine brings the stored URIs to that
// spelling when it starts.

#include <cstddef>
#include <string>
#include <vector>

#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/database/operations/RespellFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/results/FileUriSpellingsResult.hpp"

namespace qor::tessiv::engine {

// What becomes of the photos GetFileUriSpellingsOperation lists.
struct Respelling {
  // Photos folded into another photo of the same file.
  std::vector<unsigned long long> removedImageIds;
  // The custom ids the photos that stay take over from those folded in.
  database::operations::RespellFileUrisOperation::ImageCustomIds customIds;
  // Photos that keep their stored spelling, since another photo of the same
  // file with results of its own keeps (or takes) the canonical one.
  std::vector<unsigned long long> keptImageIds;
  // Photos that take their canonical spelling.
  std::size_t respelled = 0;
  // One log line for each photo removed or kept.
  std::vector<std::string> notes;
};

// The photos that share a canonical spelling are one file. The one that
// stays is the one the user edited, else an analysed one, else the one
// stored in the canonical spelling, else the oldest; it takes the canonical
// spelling. Each other photo is folded into it when that loses nothing: the
// user did not edit it, it holds no analysis the one that stays lacks, and
// their custom ids do not differ (a photo without one takes the other's).
// Any other photo keeps its data and its stored spelling, and is found by its
// custom id.
Respelling planRespelling(std::vector<database::operations::FileUriSpelling> const& photos);

// Reads the photos stored under another spelling, plans, logs every photo
// removed or kept and the number respelled, and writes the plan with the
// error list in one transaction. A library stored in the canonical spelling
// costs two short index reads and a write that changes nothing. Throws
// TessivException 203 "RequestHandler: <Operation>: <description>" when an
// operation fails.
void respellStoredFileUris(EngineTransaction& transaction);

}  // namespace qor::tessiv::engine
