/*
 * Finds the photos whose stored file URI differs from its canonical spelling and decides which of
 * them stay, are folded away or keep their old spelling. planRespelling does no I/O: it groups the
 * rows by canonical URI, sorts each group so the photo that stays comes first, and lets _planFile
 * sort the rest into folded and kept. respellStoredFileUris reads the rows, plans, logs each note
 * and writes the whole plan in one operation.
 */
#include "StoredFileUris.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "CoreTexts.hpp"
#include "OperationRuns.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUriSpellingsOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using ops::FileUriSpelling;

namespace {

bool _isCanonical(FileUriSpelling const& photo) { return photo.fileUri == photo.canonicalFileUri; }

// The photo that stays first: edited, analysed, canonical, oldest.
bool _staysBefore(FileUriSpelling const* a, FileUriSpelling const* b) {
  // The negations make wanted traits sort first, because false orders before true, and the image
  // id breaks ties. Example: a (edited, id 9) against b (not edited, analysed, id 2) compares
  // (false,…) with (true,…), so a stays first.
  return std::make_tuple(!a->edited, !a->analysed, !_isCanonical(*a), a->imageId) <
         std::make_tuple(!b->edited, !b->analysed, !_isCanonical(*b), b->imageId);
}

// Plans one file's photos, the one that stays first.
void _planFile(std::vector<FileUriSpelling const*> const& photos, Respelling& plan) {
  FileUriSpelling const& keeper = *photos.front();
  std::optional<unsigned long long> customId = keeper.customId;
  std::vector<FileUriSpelling const*> others;
  for (auto it = photos.begin() + 1; it != photos.end(); ++it) {
    FileUriSpelling const& photo = **it;
    // Only two present and differing custom ids block folding; a photo or keeper without one
    // counts as the same.
    bool const sameId = !photo.customId || !customId || *photo.customId == *customId;
    // Folding would lose the user's edit, an analysis the keeper lacks, or a second custom id, so
    // such photos are kept apart.
    if (photo.edited || (photo.analysed && !keeper.analysed) || !sameId) {
      others.push_back(&photo);
      continue;
    }
    plan.removedImageIds.push_back(photo.imageId);
    // The keeper takes the first custom id it lacked, and customId is updated so later photos are
    // compared with it. Example: keeper has none, B has 5, so B is folded and the keeper takes 5;
    // C has 7, so sameId is false and C is kept apart.
    if (photo.customId && !customId) {
      customId = photo.customId;
      plan.customIds.emplace_back(keeper.imageId, *customId);
    }
    plan.notes.push_back(texts::spellingFolded(photo.fileUri, photo.imageId, keeper.imageId,
                                               keeper.canonicalFileUri));
  }
  // A photo that keeps its data may hold the canonical spelling already.
  auto const holder = std::find_if(others.begin(), others.end(), [](FileUriSpelling const* photo) {
    return _isCanonical(*photo);
  });
  // If a kept photo already holds the canonical spelling, it keeps that spelling and the keeper
  // joins the kept photos under its stored one.
  FileUriSpelling const& canonical = holder == others.end() ? keeper : **holder;
  if (&canonical != &keeper) {
    others.push_back(&keeper);
  } else if (!_isCanonical(keeper)) {
    ++plan.respelled;
  }
  for (FileUriSpelling const* photo : others) {
    // A photo already in the canonical spelling needs no entry or note.
    if (_isCanonical(*photo)) continue;
    plan.keptImageIds.push_back(photo->imageId);
    plan.notes.push_back(texts::spellingKept(photo->fileUri, photo->imageId, canonical.imageId,
                                             canonical.canonicalFileUri));
  }
}

}  // namespace

Respelling planRespelling(std::vector<FileUriSpelling> const& photos) {
  std::map<std::string, std::vector<FileUriSpelling const*>> files;
  // The map holds pointers into `photos`, so the plan must be built while that vector lives; each
  // group has at least one photo.
  for (FileUriSpelling const& photo : photos) files[photo.canonicalFileUri].push_back(&photo);
  Respelling plan;
  for (auto& [canonical, file] : files) {
    // _planFile treats the front of the group as the photo that stays, so the sort must come
    // first.
    std::sort(file.begin(), file.end(), _staysBefore);
    _planFile(file, plan);
  }
  return plan;
}

void respellStoredFileUris(EngineTransaction& transaction) {
  ops::FileUriSpellingsResult stored;
  runOrThrow(transaction, ops::GetFileUriSpellingsOperation(), stored,
             operationPrefix<ops::GetFileUriSpellingsOperation>(texts::kHandler));
  Respelling const plan = planRespelling(stored.elements());
  std::string const stream(texts::kLogStream);
  // Error lines, the only ones the engine's log file keeps: a photo removed
  // or left apart is worth a look.
  for (std::string const& note : plan.notes) {
    // Notes are logged before the write runs, so they appear even when the write throws.
    logging::log(note, stream, /*indent=*/0, logging::LogMsgType::Error);
  }
  ops::StatusResult written;
  runOrThrow(transaction,
             ops::RespellFileUrisOperation(plan.removedImageIds, plan.customIds, plan.keptImageIds),
             written, operationPrefix<ops::RespellFileUrisOperation>(texts::kHandler));
  // The status line is written only when some photo actually changed spelling.
  if (plan.respelled != 0) {
    logging::log(texts::spellingsRespelled(plan.respelled), stream, /*indent=*/0,
                 logging::LogMsgType::Status);
  }
}

}  // namespace qor::tessiv::engine
