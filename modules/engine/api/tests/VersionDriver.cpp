// A program linked to the engine library and nothing else of the engine:
// prints the library's version, "<major>.<minor>".

#include <cstdio>

#include "qor/tessiv/api/TessivApi.hpp"

int main() {
  std::printf("%d.%d\n", qor::tessiv::api::getVersionMajor(), qor::tessiv::api::getVersionMinor());
  return 0;
}
