#pragma once

// Request data of the functions that register, update, complete and
// deregister photos, translate between file URIs and ids, list photos of a
// folder, fetch thumbnails, move file URIs and list photos with errors or a
// special status.
//
// Every request-data class is a plain record: public fields in the order
// given, constructors that copy their arguments (a field no argument fills
// starts empty, zero or at the default shown), plain setters. Nothing is
// checked here; the request parser and the engine check. A photo is named by
// file URI or by custom id; a constructor fills one of the two. Map setters
// keyed by file URI replace an earlier value, except the alias adders, which
// keep the first alias given for a file URI. Records own what they hold except
// the regions and terms behind shared pointers, which they share with the
// caller. Not locked.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/api/data/ApiTypes.hpp"

namespace qor::tessiv::api {

using CustomIdsByFileUri = std::map<std::string, unsigned long long>;
using ImageAliasesByFileUri = std::map<std::string, ImageAlias>;
using ImagePropertiesByFileUri = std::map<std::string, ImageProperties>;
using ImageRegionsByFileUri = std::map<std::string, std::shared_ptr<ImageRegion>>;

// Photos not registered yet, registered and (unless told otherwise) analysed.
struct RegisterImagesData {
  explicit RegisterImagesData(std::vector<std::string> const& fileUris);
  RegisterImagesData(std::vector<std::string> const& fileUris, CustomIdsByFileUri const& customIds);

  void setStoreOriginal(bool storeOriginal) { this->storeOriginal = storeOriginal; }
  void setAnalyze(bool analyze) { this->analyze = analyze; }
  void setAutocomplete(bool autocomplete) { this->autocomplete = autocomplete; }
  // Keeps the first alias given for a file URI.
  void addUnregisteredImageAlias(std::string const& fileUri, ImageAlias const& alias) {
    imageAliases.emplace(fileUri, alias);
  }
  void setUnregisteredImageProperties(std::string const& fileUri,
                                      ImageProperties const& properties) {
    imageProperties.insert_or_assign(fileUri, properties);
  }
  void setUnregisteredImageRegion(std::string const& fileUri,
                                  std::shared_ptr<ImageRegion> const& region) {
    imageRegions.insert_or_assign(fileUri, region);
  }

  std::vector<std::string> fileUris;
  CustomIdsByFileUri customIds;
  ImageAliasesByFileUri imageAliases;
  ImagePropertiesByFileUri imageProperties;
  ImageRegionsByFileUri imageRegions;
  // For a photo with an alias: which of the two the engine locks and keeps.
  bool storeOriginal = true;
  bool analyze = true;
  bool autocomplete = false;
};

// How a partial update treats the annotations of the taggers it runs again;
// the update handler gives the values their meaning. The parser refuses other
// values.
enum class TaggerUpdateAnnotationsMode : std::uint32_t {
  UPDATE_REQUESTED_TAGGERS = 0,  // the default
  KEEP_ALL_BUT_EXCLUDED = 1,
};

// Registered photos analysed again: every plug-in (a full update, while
// taggerTypes is empty) or the named feature extractors and taggers.
struct UpdateImagesData {
  using PluginNames = std::set<std::string>;

  explicit UpdateImagesData(std::vector<std::string> const& fileUris);
  UpdateImagesData(std::vector<std::string> const& fileUris, CustomIdsByFileUri const& customIds);

  // Replaces both sets.
  void setPlugins(PluginNames const& featureTypes, PluginNames const& taggerTypes) {
    this->featureTypes = featureTypes;
    this->taggerTypes = taggerTypes;
  }
  void setTaggerTypesToRemove(PluginNames const& taggerTypesToRemove) {
    this->taggerTypesToRemove = taggerTypesToRemove;
  }
  // Keeps the first alias given for a file URI.
  void addImageAlias(std::string const& fileUri, ImageAlias const& alias) {
    imageAliases.emplace(fileUri, alias);
  }
  void setStoreOriginal(bool storeOriginal) { this->storeOriginal = storeOriginal; }
  void setImageProperties(std::string const& fileUri, ImageProperties const& properties) {
    imageProperties.insert_or_assign(fileUri, properties);
  }
  void setImageRegion(std::string const& fileUri, std::shared_ptr<ImageRegion> const& region) {
    imageRegions.insert_or_assign(fileUri, region);
  }
  // Accepted at any time; the parser refuses a mode other than the default in
  // a full update.
  void setTaggerUpdateAnnotationsMode(TaggerUpdateAnnotationsMode mode,
                                      PluginNames const& excludedTaggerTypes) {
    taggerUpdateAnnotationsMode = mode;
    taggerUpdateAnnotationsModeExcludedTaggerTypes = excludedTaggerTypes;
  }
  void setMatchFaceRegions(bool matchFaceRegions) { this->matchFaceRegions = matchFaceRegions; }

  std::vector<std::string> fileUris;
  CustomIdsByFileUri customIds;
  PluginNames featureTypes;
  PluginNames taggerTypes;
  PluginNames taggerTypesToRemove;
  ImagePropertiesByFileUri imageProperties;
  ImageRegionsByFileUri imageRegions;
  ImageAliasesByFileUri imageAliases;
  bool storeOriginal = true;
  TaggerUpdateAnnotationsMode taggerUpdateAnnotationsMode =
      TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS;
  PluginNames taggerUpdateAnnotationsModeExcludedTaggerTypes;
  // Match the face regions found again to the stored ones.
  bool matchFaceRegions = true;
};

// Partly registered photos whose registration is finished.
struct CompleteImagesData {
  explicit CompleteImagesData(std::vector<std::string> const& fileUris);
  CompleteImagesData(std::vector<std::string> const& fileUris, CustomIdsByFileUri const& customIds);

  void setRegisteredImageProperties(std::string const& fileUri, ImageProperties const& properties) {
    imageProperties.insert_or_assign(fileUri, properties);
  }
  void setRegisteredImageRegion(std::string const& fileUri,
                                std::shared_ptr<ImageRegion> const& region) {
    imageRegions.insert_or_assign(fileUri, region);
  }

  std::vector<std::string> fileUris;
  CustomIdsByFileUri customIds;
  ImagePropertiesByFileUri imageProperties;
  ImageRegionsByFileUri imageRegions;
};

// Photos removed from the database: by file URI, by custom id, or every photo
// of folders given as (folder URI, with subfolders). Each constructor fills
// one of the three lists.
struct DeregisterImagesData {
  using Directories = std::vector<std::pair<std::string, bool>>;

  explicit DeregisterImagesData(std::vector<std::string> const& fileUris);
  explicit DeregisterImagesData(std::vector<unsigned long long> const& customIds);
  explicit DeregisterImagesData(Directories const& directoriesToDeregister);

  std::vector<std::string> fileUris;
  std::vector<unsigned long long> customIds;
  Directories directoriesToDeregister;
};

struct GetFileUrisByIdsData {
  GetFileUrisByIdsData(std::vector<unsigned long long> const& ids, bool useCustomIds);

  std::vector<unsigned long long> ids;
  // The ids are custom ids, else the engine's own image ids.
  bool useCustomIds;
};

struct GetIdsByFileUrisData {
  GetIdsByFileUrisData(std::vector<std::string> const& fileUris, bool useCustomIds);

  std::vector<std::string> fileUris;
  // Answer custom ids, else the engine's own image ids.
  bool useCustomIds;
};

struct GetImagesInDirectoryData {
  GetImagesInDirectoryData(std::string const& directory, bool isRecursive);

  std::string directory;  // a folder URI
  bool isRecursive;
};

struct GetThumbnailsData {
  explicit GetThumbnailsData(std::vector<std::string> const& fileUris);
  explicit GetThumbnailsData(std::vector<unsigned long long> const& customIds);

  std::vector<std::string> fileUris;
  std::vector<unsigned long long> customIds;
};

// The stored file URIs of photos moved from one folder to another.
struct UpdateFileUrisData {
  UpdateFileUrisData(std::string const& sourceDirectory, std::string const& targetDirectory,
                     bool isRecursive, std::vector<std::string> const& fileUris);

  std::string sourceDirectory;
  std::string targetDirectory;
  bool isRecursive;
  std::vector<std::string> fileUris;
};

// One photo's stored file URI changed; an empty fileUri means the custom id
// names the photo.
struct UpdateFileUriData {
  UpdateFileUriData(std::string const& fileUri, std::string const& targetFileUri);
  UpdateFileUriData(unsigned long long const& customId, std::string const& targetFileUri);

  std::string fileUri;
  unsigned long long customId = 0;
  std::string targetFileUri;
};

// The photos whose loading failed: all of them, or those with one error code.
struct GetErrorImagesData {
  GetErrorImagesData();
  explicit GetErrorImagesData(ImageErrors errorCode);

  ImageErrors errorCode;
  bool hasErrorCode;
};

// A special state of registered photos; the parser refuses other values.
enum class ImagesSpecialStatus : std::uint32_t {
  SINGLE_REGION = 0,   // photos related to exactly one region
  NO_ANNOTATIONS = 1,  // photos without any annotation relation
};

struct GetImagesWithSpecialStatusData {
  GetImagesWithSpecialStatusData(ImagesSpecialStatus specialStatus,
                                 std::vector<unsigned long long> const& restrictionCustomIds);

  ImagesSpecialStatus specialStatus;
  // Empty: all photos.
  std::vector<unsigned long long> restrictionCustomIds;
};

}  // namespace qor::tessiv::api
