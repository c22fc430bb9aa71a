#pragma once

#include <string>
#include <string_view>

namespace qor::lrplugin {

// The pieces one after the other in a new string; each piece is anything a
// std::string_view is made from. The texts tables build their sentences
// with it, as C++20 has no + between a string and a string_view.
template <class... Piece>
std::string joined(Piece const&... pieces) {
  std::string text;
  text.reserve((std::string_view(pieces).size() + ... + 0));
  (text.append(std::string_view(pieces)), ...);
  return text;
}

}  // namespace qor::lrplugin
