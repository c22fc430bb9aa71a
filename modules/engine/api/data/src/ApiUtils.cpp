#include "qor/tessiv/api/data/ApiUtils.hpp"

#include <exception>
#include <stdexcept>

#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {

namespace {

using error_handling::TessivException;

// The foundation's standard exceptions as engine status codes; an invalid
// argument is tested first, so it always gives 100. Anything that is not a
// std::exception passes through.
template <class Conversion>
std::string _converted(Conversion conversion, std::string const& text) {
  try {
    return conversion(text);
  } catch (std::invalid_argument const& error) {
    throw TessivException(error_handling::INVALID_ARGUMENT, error.what());
  } catch (std::exception const& error) {
    throw TessivException(error_handling::INTERNAL_ERROR, error.what());
  }
}

}  // namespace

std::string pathToFileUri(std::string const& path) {
  return _converted(independent::pathToFileUri, path);
}

std::string fileUriToPath(std::string const& uri) {
  return _converted(independent::fileUriToPath, uri);
}

}  // namespace qor::tessiv::api
