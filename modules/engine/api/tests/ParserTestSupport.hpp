#pragma once

// Helpers of the request parser's tests: the status and text of a refusal,
// and names of engine photos to compare lists with.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qor/tessiv/api/ApiRequestParser.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api::testing {

// "<code> <description>" of the TessivException `call` throws, "accepted"
// when it returns.
inline std::string refusalOf(std::function<void()> const& call) {
  try {
    call();
    return "accepted";
  } catch (error_handling::TessivException const& error) {
    return std::to_string(error.statusCode()) + " " + error.description();
  }
}

// A photo as "uri", "#id" or "uri#id".
inline std::string nameOf(engine::ImageBase const& image) {
  std::string name = image.hasFileUri() ? image.fileUri() : "";
  if (image.hasCustomId()) {
    name += "#" + std::to_string(image.customId());
  }
  return name;
}

template <class Images>
std::vector<std::string> namesOf(Images const& images) {
  std::vector<std::string> names;
  for (auto const& image : images) {
    names.push_back(nameOf(image));
  }
  return names;
}

}  // namespace qor::tessiv::api::testing
