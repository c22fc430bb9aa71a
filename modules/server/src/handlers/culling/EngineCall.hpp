#pragma once

// Two rules the culling helpers share: a result of an engine call whose
// status is not success throws ErrorWithCode with the engine's code and
// description and "qor::tessiv::api::" + the function's name; index-aligned
// lists of different lengths throw std::runtime_error.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CullingHelperTexts.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {

template <class Result>
Result const& succeeded(std::unique_ptr<Result> const& result, std::string_view function) {
  if (result->status.statusCode != 0) {
    throw ErrorWithCode(static_cast<StatusCodes>(result->status.statusCode),
                        result->status.description,
                        std::string(texts::kApi) + std::string(function));
  }
  return *result;
}

// `text` + count + " VS " + idCount when the counts differ.
inline void checkLengths(std::string_view text, std::size_t count, std::size_t idCount) {
  if (count != idCount) {
    throw std::runtime_error(std::string(text) + std::to_string(count) +
                             std::string(texts::kCountSeparator) + std::to_string(idCount));
  }
}

}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper
