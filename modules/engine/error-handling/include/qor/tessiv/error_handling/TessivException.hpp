#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace qor::tessiv::error_handling {

// Status codes of the engine. The numbers are part of the engine API: results
// carry them to the server, which maps some of them to its own answers, so they
// never change.
enum StatusCodes : std::uint32_t {
  SUCCESS = 0,
  UNSPECIFIED_ERROR = 1,
  INTERNAL_ERROR = 2,
  INVALID_ARGUMENT = 100,
  API_NOT_INITIALIZED = 101,
  FILE_URI_ALREADY_REGISTERED = 102,
  IMAGE_NOT_READABLE = 103,
  IMAGE_NOT_DECODABLE = 104,
  UNEXPECTED_DESCRIPTOR_COUNT = 105,
  IMAGE_NOT_REGISTERED = 106,
  UNSUPPORTED_PIXEL_TYPE = 110,
  IMAGE_TOO_SMALL = 111,
  IMAGE_REGISTERED_PARTIALLY = 112,
  PREVIEW_TOO_SMALL = 113,
  REGION_FEATURES_MISSING = 114,
  PLUGIN_NOT_FOUND = 115,
  NOT_IMPLEMENTED = 116,
  REQUEST_HANDLER_RESET = 117,
  SESSION_MANAGER_RESET = 118,
  DATABASE_INTERFACE_RESET = 119,
  REQUEST_HANDLER_ALREADY_REINITIALIZED = 120,
  DATABASE_INTERFACE_ALREADY_REINITIALIZED = 121,
  SEGMENTER_TYPE_UNKNOWN = 122,
  REGION_MISSING = 123,
  REGION_NOT_DESERIALIZABLE = 124,
  REGION_NOT_RETURNABLE = 125,
  TOO_MANY_EXAMPLE_FACES = 126,
  RESOURCES_NOT_LOADED = 127,
  NO_IMAGES_REGISTERED = 128,
  TAGGER_TYPE_UNKNOWN = 129,
  TASK_UNKNOWN = 130,
  IMAGE_NOT_ANALYZED = 131,
  NO_IMAGES_ANALYZED = 132,
  REGION_NOT_REGISTERED = 133,
  ANNOTATION_UNKNOWN = 134,
  DATABASE_DISABLED = 201,
  DATABASE_OPERATION_FAILED = 203,
  DATABASE_BUSY = 204,
  DATABASE_TABLE_MISSING = 205,
  DATABASE_NEEDS_UPDATE = 206,
  DATABASE_UPDATE_FAILED = 207,
  DATABASE_FILE_MISSING = 208,
  DATABASE_CANNOT_OPEN = 209,
  DATABASE_CORRUPT = 210,
  DATABASE_READ_ONLY = 211,
  DATABASE_IO_ERROR = 401,
  TASK_NOT_FINISHED = 601,
  TASK_CANCELED = 602,
};

// The one exception type of the engine library: a status code and a
// description. Thrown by value, caught by reference; the engine API catches it
// and returns code and description as its status result.
class TessivException : public std::exception {
 public:
  // Status code 1 (unspecified error).
  explicit TessivException(const std::string& description);
  TessivException(const StatusCodes& code, const std::string& description);
  ~TessivException() override;

  const StatusCodes& statusCode() const noexcept { return code_; }
  // The description exactly as given, without the prefix of what().
  const std::string& description() const noexcept { return description_; }
  // "TessivException: <code>: <description>", built once at construction.
  const char* what() const noexcept override;

 private:
  StatusCodes code_;
  std::string description_;
  std::string message_;
};

}  // namespace qor::tessiv::error_handling
