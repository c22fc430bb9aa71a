// Writes an sRGB ICC profile made by Little CMS to the path given as the only
// argument. The build runs it to place the image-reading library's colour
// profile next to the programs.
#include <cstdio>

#include <lcms2.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.icc>\n", argv[0]);
    return 2;
  }
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (profile == nullptr) return 1;
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "sRGB");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  const bool saved = cmsSaveProfileToFile(profile, argv[1]) != 0;
  cmsCloseProfile(profile);
  return saved ? 0 : 1;
}
