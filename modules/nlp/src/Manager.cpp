/*
 * Implements the registry. find copies a translator's shared pointer under the shared lock.
 * createTranslator checks the seven files, builds both networks and the Seq2SeqTranslator with no
 * lock held, then takes the exclusive lock only to insert. destroyTranslator moves the entry out
 * under the lock and drops it afterwards, and translate works on its own copy with no lock held.
 */
#include "qor/nlp/Manager.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <mutex>

#include "NlpTexts.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/neural_net_interface/NeuralNetFactory.hpp"
#include "qor/nlp/NLP.hpp"

namespace qor::nlp {

namespace {

using error_handling::StatusCode;
using error_handling::StatusResult;

// A network of the translator's folder: one model instance (so concurrent
// translations take turns at each run), every processor this process may
// use.
std::shared_ptr<neural_net_interface::NeuralNet> _network(std::filesystem::path const& model) {
  // A processor count of 0 still yields one thread.
  unsigned const threads = std::max(1u, independent::usableProcessors());
  return neural_net_interface::createNeuralNet(
      neural_net_interface::InferenceEngine::CORE_ML, /*definitionFilePath=*/"", model.string(),
      neural_net_interface::Device::DEFAULT, neural_net_interface::ThreadConfiguration(threads, 1),
      /*name=*/"", neural_net_interface::TensorLayout::NonAnImage, std::string(texts::kLibsPath));
}

}  // namespace

Manager::Manager() = default;

Manager::~Manager() = default;

Manager& Manager::instance() {
  static Manager manager;
  return manager;
}

std::shared_ptr<Translator const> Manager::find(std::string const& key) const {
  std::shared_lock const lock(mutex_);
  auto const found = translators_.find(key);
  // The caller gets its own reference, so the translator stays alive after the lock is released,
  // even if it is removed meanwhile.
  return found == translators_.end() ? nullptr : found->second;
}

StatusResult Manager::createTranslator(std::string const& key, std::string const& directory) {
  auto const exists = [&] {
    return StatusResult(StatusCode::TRANSLATOR_EXISTS, texts::translatorExists(key));
  };
  // This early check only spares building networks for a key already taken; the emplace below
  // decides under the lock.
  if (find(key)) {
    return exists();
  }
  std::filesystem::path const folder = std::filesystem::path(directory) / key;
  // The array order sets which missing file is reported first; indices 0 to 4 go to the
  // translator's constructor and 5 and 6 are the encoder and decoder models.
  std::array<std::filesystem::path, 7> const files{
      folder / texts::kSourceModel, folder / texts::kTargetModel,   folder / texts::kConfiguration,
      folder / texts::kVocabulary,  folder / texts::kSpecialTokens, folder / texts::kEncoderModel,
      folder / texts::kDecoderModel};
  for (auto const& file : files) {
    try {
      assertFileExistence(file);
    } catch (std::exception const& error) {
      return StatusResult(StatusCode::FILE_NOT_FOUND, error.what());
    }
  }
  try {
    auto encoder = _network(files[5]);
    auto decoder = _network(files[6]);
    std::shared_ptr<Translator const> translator = std::make_shared<Seq2SeqTranslator>(
        files[0].string(), files[1].string(), files[2].string(), files[3].string(),
        files[4].string(), std::move(encoder), std::move(decoder));
    // Made without the lock; another thread may have registered the key since.
    std::unique_lock const lock(mutex_);
    // emplace never replaces, so if another thread registered the key meanwhile, its translator
    // stays and the one just built is discarded with code 3.
    if (!translators_.emplace(key, std::move(translator)).second) {
      return exists();
    }
  } catch (std::exception const& error) {
    // Covers failures of either network, the translator's constructor and the insertion; the
    // registry is unchanged in each case.
    return StatusResult(StatusCode::EXCEPTION, error.what());
  }
  return {};
}

StatusResult Manager::destroyTranslator(std::string const& key) {
  std::shared_ptr<Translator const> removed;
  try {
    std::unique_lock const lock(mutex_);
    auto const found = translators_.find(key);
    if (found != translators_.end()) {
      // Moving the pointer out before erasing lets the last reference, when it is this one, be
      // dropped after the lock is released, so a translator's destructor never runs while the
      // registry is locked.
      removed = std::move(found->second);
      translators_.erase(found);
    }
  } catch (std::exception const& error) {
    return StatusResult(StatusCode::EXCEPTION, error.what());
  }
  // Released here, outside the lock, unless a translation still holds it.
  removed.reset();
  return {};
}

std::pair<StatusResult, std::string> Manager::translate(std::string const& key,
                                                        std::string const& text) const {
  auto const translator = find(key);
  if (!translator) {
    return {StatusResult(StatusCode::TRANSLATOR_NOT_FOUND, texts::translatorMissing(key)),
            std::string()};
  }
  try {
    // Only standard exceptions become code 1 here; any other kind leaves this function.
    return {StatusResult(), translator->translate(text)};
  } catch (std::exception const& error) {
    return {StatusResult(StatusCode::EXCEPTION, error.what()), std::string()};
  }
}

std::vector<std::string> Manager::getAvailableTranslators() const {
  std::shared_lock const lock(mutex_);
  std::vector<std::string> keys;
  // Allocation failures here are not caught and reach the caller.
  keys.reserve(translators_.size());
  for (auto const& entry : translators_) keys.push_back(entry.first);
  return keys;
}

}  // namespace qor::nlp
