#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::lrplugin::request_handling::request_handler {

// Which of the extended-analysis taggers have stored results for a photo.
struct StoredTaggers {
  bool portrait = false;
  // A "frontal_face" triple of "PortraitTagger".
  bool frontalFace = false;
  bool fullSize = false;
  bool blurLevel = false;
  bool brightness = false;
};

// The stored results of `taggers` for the registered photo `fileUri`, read
// with getRecommendedTags in mode READ; none when the engine fails (the code
// is translated and logged with `callerName`), when the photo is missing
// from the result, or on an exception (logged behind `callerName` and
// `function`).
std::optional<StoredTaggers> readStoredTaggers(std::string const& fileUri,
                                               std::vector<std::string> const& taggers,
                                               std::string const& callerName,
                                               std::string_view function);

}  // namespace qor::lrplugin::request_handling::request_handler
