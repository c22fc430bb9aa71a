// The exported functions: the manager's operations behind one boundary that
// lets no exception out.

#include "qor/nlp/NLP.hpp"

#include <exception>
#include <stdexcept>
#include <type_traits>

#include "NlpTexts.hpp"
#include "qor/nlp/Manager.hpp"

namespace qor::nlp {

namespace {

using error_handling::StatusCode;
using error_handling::StatusResult;

template <class R>
R _failure(StatusResult status) {
  if constexpr (std::is_same_v<R, StatusResult>) {
    return status;
  } else {
    return R{std::move(status), typename R::second_type()};
  }
}

// Runs `body` and turns what escapes it into code 1 with `function` and
// ": Internal error " + the text, or ": Unspecified error". Should even that
// message not fit in memory, the code comes back without it.
template <class R, class Body>
R _guarded(std::string_view function, Body&& body) noexcept {
  try {
    try {
      return body();
    } catch (std::exception const& error) {
      return _failure<R>(
          StatusResult(StatusCode::EXCEPTION, texts::internalError(function, error.what())));
    } catch (...) {
      return _failure<R>(StatusResult(StatusCode::EXCEPTION, texts::unspecifiedError(function)));
    }
  } catch (...) {
    // Neither an empty message nor an empty value allocates.
    return _failure<R>(StatusResult(StatusCode::EXCEPTION, std::string()));
  }
}

}  // namespace

StatusResult createTranslator(std::string const& key, std::string const& directory) noexcept {
  return _guarded<StatusResult>(texts::kCreateTranslator, [&] {
    return Manager::instance().createTranslator(key, directory);
  });
}

StatusResult destroyTranslator(std::string const& key) noexcept {
  return _guarded<StatusResult>(texts::kDestroyTranslator,
                                [&] { return Manager::instance().destroyTranslator(key); });
}

std::pair<StatusResult, std::string> translate(std::string const& key,
                                               std::string const& text) noexcept {
  return _guarded<std::pair<StatusResult, std::string>>(
      texts::kTranslate, [&] { return Manager::instance().translate(key, text); });
}

std::vector<std::string> getAvailableTranslators() noexcept {
  try {
    return Manager::instance().getAvailableTranslators();
  } catch (...) {
    return {};
  }
}

void assertFileExistence(std::filesystem::path const& path) {
  if (!std::filesystem::exists(path)) {
    throw std::runtime_error(texts::fileMissing(path.string()));
  }
}

}  // namespace qor::nlp
