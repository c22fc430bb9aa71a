/*
 * Converts file paths to file URIs and back through the independent conversions, rethrowing their
 * standard exceptions as TessivException.
 */
#include "qor/tessiv/api/data/ApiUtils.hpp"

#include "ConversionFailures.hpp"
#include "qor/independent/FileUri.hpp"

namespace qor::tessiv::api {

std::string pathToFileUri(std::string const& path) {
  return detail::convertedOrThrown(independent::pathToFileUri, path);
}

std::string fileUriToPath(std::string const& uri) {
  return detail::convertedOrThrown(independent::fileUriToPath, uri);
}

}  // namespace qor::tessiv::api
