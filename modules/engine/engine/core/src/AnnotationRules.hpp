#pragma once

// When removing an annotation from a photo is remembered as the user's
// decision (a detachment), so that taggers do not bring it back.

#include <set>
#include <string>

namespace qor::tessiv::engine {

// The two custom taggers (user-made annotations) and whether an annotation
// text is the user's own (it begins with the custom prefix).
struct CustomTaggers {
  std::string customTagger;
  std::string customPersonTagger;
  std::string customPrefix;
};

// Whether removing `annotation` from a photo, where the taggers `removed`
// lose it and the taggers `kept` still hold it, records a detachment: only
// when a tagger's vocabulary word (held by an automated tagger, or by the
// custom tagger for a non-custom text) is taken away, and no such holder is
// left.
inline bool _recordsDetachment(std::set<std::string> const& removed,
                               std::set<std::string> const& kept, std::string const& annotation,
                               CustomTaggers const& custom) {
  bool const isCustomText =
      annotation.compare(0, custom.customPrefix.size(), custom.customPrefix) == 0;
  auto const isCustomTagger = [&](std::string const& tagger) {
    return tagger == custom.customTagger || tagger == custom.customPersonTagger;
  };
  auto const vocabularyHolder = [&](std::set<std::string> const& taggers) {
    for (std::string const& tagger : taggers) {
      if (!isCustomTagger(tagger)) return true;
    }
    return taggers.count(custom.customTagger) != 0 && !isCustomText;
  };
  return !removed.empty() && vocabularyHolder(removed) && !vocabularyHolder(kept);
}

}  // namespace qor::tessiv::engine
