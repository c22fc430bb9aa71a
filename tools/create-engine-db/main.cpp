// Makes a new engine database file with the complete current schema and every
// update marker, as the engine expects to find it on first start.
//
// Usage: create-engine-db [--quiet] <path>
// Exit codes: 0 done; 1 a statement failed (no file is left behind);
// 2 bad usage; 3 the file exists already (it is never touched);
// 11 the file cannot be created.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

namespace {

int _usage() {
  std::fprintf(stderr, "Usage: create-engine-db [--quiet] <path>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string_view const argument = argv[i];
    if (argument == "--quiet" || argument == "-q") {
      quiet = true;
    } else if (argument == "--help" || argument == "-h") {
      _usage();
      return 0;
    } else if (path.empty() && !argument.empty() && argument.front() != '-') {
      path = argument;
    } else {
      return _usage();
    }
  }
  if (path.empty()) return _usage();

  std::error_code error;
  if (std::filesystem::exists(path, error) || error) {
    std::fprintf(stderr, "create-engine-db: %s exists already; it is left as it is\n",
                 path.c_str());
    return 3;
  }
  return qor::tessiv::utility::sqliteCreate(path, quiet);
}
