#pragma once

// A loaded SentencePiece model behind an interface of our own.
//
// Debian's SentencePiece library carries its own copy of the protocol-buffer
// runtime (an older version than the system's) and exports all of its
// symbols. Loaded like any library, it lands in the process's global symbol
// scope, where the system runtime that OpenCV's network importer loads binds
// to the copy and crashes while the process starts. So the library is never
// linked: a small bridge module that wraps it (sentencepiece/Bridge.cpp) is
// opened on first use with its symbols kept local and bound to themselves
// first, and is reached only through this interface.

#include <memory>
#include <string>
#include <vector>

namespace qor::nlp::detail {

// The processor operations the tokenizer uses. Statuses of encoding and
// decoding are ignored: the output is what the processor left. Const and
// safe from several threads at once, as the processor is.
class SentencePieceModel {
 public:
  virtual ~SentencePieceModel() = default;
  virtual void encode(std::string const& text, std::vector<std::string>& pieces) const = 0;
  virtual void encode(std::string const& text, std::vector<int>& ids) const = 0;
  virtual std::string decode(std::vector<std::string> const& pieces) const = 0;
  virtual std::string decode(std::vector<int> const& ids) const = 0;
};

// The model of the file at `path`. std::runtime_error "Error while trying to
// load model from '<path>': <status>" when it cannot be loaded, and with the
// loader's text when the bridge module cannot be opened.
std::unique_ptr<SentencePieceModel> loadSentencePieceModel(std::string const& path);

// The bridge module's factory, by this name: the model, or null with the
// status text in `error`.
extern "C" {
using SentencePieceModelFactory = SentencePieceModel* (*)(std::string const* path,
                                                          std::string* error);
}
inline constexpr char const* SENTENCEPIECE_FACTORY = "qor_nlp_load_sentencepiece_model";
inline constexpr char const* SENTENCEPIECE_BRIDGE = "libqor-nlp-sentencepiece.so";

}  // namespace qor::nlp::detail
