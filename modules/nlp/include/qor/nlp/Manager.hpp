#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/nlp/Export.hpp"
#include "qor/nlp/StatusResult.hpp"
#include "qor/nlp/Translator.hpp"

namespace qor::nlp {

// The process-wide registry of translators by key (exact, case-sensitive).
// The translator of key K is made from the seven files of the folder
// directory/K: "source.spm", "target.spm", "config.json", "vocab.json",
// "special_tokens_map.json", "translation_encoder_coreml.mlmodel" and
// "translation_decoder_coreml.mlmodel" (the two networks, ONNX models here).
//
// Every operation but getAvailableTranslators reports its outcome as a
// StatusResult and throws only what building a message or the key list
// throws (memory exhaustion); a failed call leaves the registry as it was.
//
// Locking: a reader-writer lock guards the registry. translate and
// getAvailableTranslators hold it shared only to find the translator or copy
// the keys; a translation holds its own share of the translator, so it runs
// unlocked and a translator removed meanwhile is released when the last
// translation through it ends, never while one uses it. createTranslator and
// destroyTranslator hold it exclusively only to change the registry, so any
// of the four may be called from any thread at any time.
class QOR_NLP_API Manager {
 public:
  // The one instance, created on first use (thread-safe) and destroyed at
  // process exit with every translator still registered. Defined in the
  // library, so the server, the engine and the library's own functions share
  // it.
  static Manager& instance();

  Manager(Manager const&) = delete;
  Manager& operator=(Manager const&) = delete;

  // Code 3 "Translator with key <key> already exists!" (the registered one
  // stays); code 4 with "<path> does not exist!" (or the file-system error)
  // for the first missing file of the folder, in the order above; code 1 with
  // the exception's text when a network or the translator cannot be made;
  // code 0 when the translator is registered.
  error_handling::StatusResult createTranslator(std::string const& key,
                                                std::string const& directory);

  // Removes the translator of `key`; code 0 also when there is none, code 1
  // with the exception's text should removing throw.
  error_handling::StatusResult destroyTranslator(std::string const& key);

  // Code 0 and the translation; code 2 "Translator with key <key> does not
  // exist!" or code 1 with the exception's text and an empty string.
  std::pair<error_handling::StatusResult, std::string> translate(std::string const& key,
                                                                 std::string const& text) const;

  // The registered keys, in no particular order. Catches nothing.
  std::vector<std::string> getAvailableTranslators() const;

 private:
  Manager();
  ~Manager();

  std::shared_ptr<Translator const> find(std::string const& key) const;

  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Translator const>> translators_;
};

}  // namespace qor::nlp
