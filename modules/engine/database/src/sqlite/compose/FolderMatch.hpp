#pragma once

// Selecting photos by folder. A folder is matched as an exact, case-sensitive
// prefix of the stored file URIs, never with LIKE: a '%' or '_' in a folder
// name is an ordinary character, and "…/Raw/" and "…/raw/" are different
// folders. The prefix always ends in "/", so "…/a/" never matches "…/ab/".

#include <string>

namespace qor::tessiv::engine::database::sqlite {

// The folder URI with a "/" appended when it does not end in one.
std::string folderPrefix(std::string const& folderUri);

// "(<file URIs starting with the text bound to placeholder>)"; when not
// recursive, also no further "/" or "\" after the prefix, so only the files
// directly inside the folder match.
std::string folderCondition(std::string const& placeholder, bool recursive);

// The file URI with the leading text bound to sourcePlaceholder replaced by
// the text bound to targetPlaceholder; only for rows that folderCondition
// selected with the same source placeholder.
std::string movedFileUri(std::string const& sourcePlaceholder,
                         std::string const& targetPlaceholder);

}  // namespace qor::tessiv::engine::database::sqlite
