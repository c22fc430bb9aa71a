#include "FolderMatch.hpp"

namespace qor::tessiv::engine::database::sqlite {

std::string folderPrefix(std::string const& folderUri) {
  if (!folderUri.empty() && folderUri.back() == '/') return folderUri;
  return folderUri + "/";
}

// substr and length count characters on both sides, so multi-byte names
// compare correctly; "=" compares with the binary collation.
std::string folderCondition(std::string const& placeholder, bool recursive) {
  std::string condition = "(substr(file_uri, 1, length(" + placeholder + ")) = " + placeholder;
  if (!recursive) {
    std::string const rest = "substr(file_uri, length(" + placeholder + ") + 1)";
    condition += " AND instr(" + rest + ", '/') = 0 AND instr(" + rest + ", '\\') = 0";
  }
  return condition + ")";
}

std::string movedFileUri(std::string const& sourcePlaceholder,
                         std::string const& targetPlaceholder) {
  return targetPlaceholder + " || substr(file_uri, length(" + sourcePlaceholder + ") + 1)";
}

}  // namespace qor::tessiv::engine::database::sqlite
