// The bridge module: the one file that includes SentencePiece (see
// SentencePieceModel.hpp for why it is a module of its own).

#include <sentencepiece_processor.h>

#include <new>

#include "SentencePieceModel.hpp"

namespace qor::nlp::detail {
namespace {

// Adapts sentencepiece::SentencePieceProcessor to SentencePieceModel; each override forwards to
// the matching Encode or Decode and ignores the returned status.
class Processor final : public SentencePieceModel {
 public:
  // Public so that the loader below can call Load on it directly.
  sentencepiece::SentencePieceProcessor processor;

  void encode(std::string const& text, std::vector<std::string>& pieces) const override {
    (void)processor.Encode(text, &pieces);
  }
  void encode(std::string const& text, std::vector<int>& ids) const override {
    (void)processor.Encode(text, &ids);
  }
  std::string decode(std::vector<std::string> const& pieces) const override {
    std::string text;
    (void)processor.Decode(pieces, &text);
    return text;
  }
  std::string decode(std::vector<int> const& ids) const override {
    std::string text;
    (void)processor.Decode(ids, &text);
    return text;
  }
};

}  // namespace
}  // namespace qor::nlp::detail

// Exported with C linkage and default visibility so that it can be looked up by name. On success
// the caller owns the returned model; on any failure it returns nullptr with the reason in *error.
extern "C" __attribute__((visibility("default"))) qor::nlp::detail::SentencePieceModel*
qor_nlp_load_sentencepiece_model(std::string const* path, std::string* error) {
  try {
    auto model = std::make_unique<qor::nlp::detail::Processor>();
    auto const status = model->processor.Load(*path);
    if (!status.ok()) {
      *error = status.ToString();
      return nullptr;
    }
    // Releasing hands ownership to the caller only after a successful Load.
    return model.release();
  } catch (std::exception const& failure) {
    *error = failure.what();
  } catch (...) {
    *error = "unknown error";
  }
  return nullptr;
}
