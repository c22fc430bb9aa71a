#pragma once

// How the file URI conversion reports the foundation's failures; internal to
// ApiUtils.cpp and its test.

#include <exception>
#include <stdexcept>
#include <string>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api::detail {

// The result of `conversion(text)`, its standard exceptions turned into
// TessivException with the same description: an invalid argument (tested
// first, so it always wins) 100, any other std::exception 2. Anything else
// passes through.
template <class Conversion>
std::string convertedOrThrown(Conversion conversion, std::string const& text) {
  try {
    return conversion(text);
  } catch (std::invalid_argument const& error) {
    throw error_handling::TessivException(error_handling::INVALID_ARGUMENT, error.what());
  } catch (std::exception const& error) {
    throw error_handling::TessivException(error_handling::INTERNAL_ERROR, error.what());
  }
}

}  // namespace qor::tessiv::api::detail
