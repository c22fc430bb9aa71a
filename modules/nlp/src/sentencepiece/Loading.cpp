// Opening the SentencePiece bridge module beside this library.

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "NlpTexts.hpp"
#include "SentencePieceModel.hpp"

namespace qor::nlp::detail {

namespace {

// The bridge's factory; the module is opened once and stays open.
SentencePieceModelFactory _factory() {
  static SentencePieceModelFactory const factory = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&loadSentencePieceModel), &info) == 0 ||
        info.dli_fname == nullptr) {
      throw std::runtime_error(std::string("cannot locate ") + SENTENCEPIECE_BRIDGE);
    }
    std::string const path =
        (std::filesystem::path(info.dli_fname).parent_path() / SENTENCEPIECE_BRIDGE).string();
    // Local and bound to itself first: the library's copy of the
    // protocol-buffer runtime neither replaces the system's nor is replaced.
    void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (module == nullptr) {
      throw std::runtime_error(dlerror());
    }
    auto const found =
        reinterpret_cast<SentencePieceModelFactory>(dlsym(module, SENTENCEPIECE_FACTORY));
    if (found == nullptr) {
      throw std::runtime_error(path + ": no " + SENTENCEPIECE_FACTORY);
    }
    return found;
  }();
  return factory;
}

}  // namespace

std::unique_ptr<SentencePieceModel> loadSentencePieceModel(std::string const& path) {
  std::string error;
  std::unique_ptr<SentencePieceModel> model(_factory()(&path, &error));
  if (!model) {
    throw std::runtime_error(texts::modelLoadFailed(path, error));
  }
  return model;
}

}  // namespace qor::nlp::detail
