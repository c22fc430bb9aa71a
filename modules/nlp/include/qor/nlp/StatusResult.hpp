#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "qor/nlp/Export.hpp"

namespace qor::nlp::error_handling {

// The outcome of every operation of the translator manager and of the
// exported functions.
enum class StatusCode : std::int32_t {
  SUCCESS = 0,
  // An operation failed with an exception; its text is the message.
  EXCEPTION = 1,
  // No translator is registered under the key.
  TRANSLATOR_NOT_FOUND = 2,
  // A translator is already registered under the key.
  TRANSLATOR_EXISTS = 3,
  // A file of the translator's folder does not exist.
  FILE_NOT_FOUND = 4,
};

// A code and a message; by default success with an empty message.
struct QOR_NLP_API StatusResult {
  StatusResult() = default;
  StatusResult(StatusCode code, std::string message) : code(code), message(std::move(message)) {}

  StatusCode code = StatusCode::SUCCESS;
  std::string message;
};

}  // namespace qor::nlp::error_handling
