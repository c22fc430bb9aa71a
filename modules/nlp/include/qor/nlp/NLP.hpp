#pragma once

// The exported functions of the text-processing library: the translator
// manager's four operations for callers that want no exception, and the
// file check the manager uses. Each takes the manager through
// Manager::instance(); see Manager.hpp for codes, messages and locking.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qor/nlp/Export.hpp"
#include "qor/nlp/StatusResult.hpp"

namespace qor::nlp {

// Manager::createTranslator. Whatever escapes it becomes code 1 with
// "nlp::createTranslator: Internal error <text>" (a standard exception) or
// "nlp::createTranslator: Unspecified error" (any other).
QOR_NLP_API error_handling::StatusResult createTranslator(std::string const& key,
                                                          std::string const& directory) noexcept;

// Manager::destroyTranslator; escapes as above with "nlp::destroyTranslator".
QOR_NLP_API error_handling::StatusResult destroyTranslator(std::string const& key) noexcept;

// Manager::translate; escapes as above with "nlp::translate" and an empty
// string.
QOR_NLP_API std::pair<error_handling::StatusResult, std::string> translate(
    std::string const& key, std::string const& text) noexcept;

// Manager::getAvailableTranslators; an empty list when anything escapes.
QOR_NLP_API std::vector<std::string> getAvailableTranslators() noexcept;

// Returns when `path` names an existing entry of any kind; std::runtime_error
// "<path> does not exist!" when it does not, and the file-system library's
// error (also a std::runtime_error) when its status cannot be read.
QOR_NLP_API void assertFileExistence(std::filesystem::path const& path);

}  // namespace qor::nlp
