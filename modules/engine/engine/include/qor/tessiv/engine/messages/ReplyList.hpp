/*
 * Names each reply class once and fixes their order, so the tag-based dispatch of Visitable.hpp
 * can number replies without seeing any reply's definition. Reply.hpp includes this header, so
 * every class deriving from Reply sees the list when its DEFINE_VISITABLE() is expanded. Order is
 * the whole contract here. The trailing number on each entry mirrors its position, and inserting,
 * removing or reordering an entry renumbers every entry after it.
 */
#pragma once

// The reply family in table order: the root first, then every reply class.
// A reply's position in this list (counting the root as 1) is its tag and its
// slot in the response composer's table. A new reply class is
// forward-declared here and appended to the list; its DEFINE_VISITABLE() does
// not compile until it is, and the visitor that handles replies binds over
// exactly this list. AllReplies.hpp includes every class.

#include "qor/tessiv/engine/Visitable.hpp"

namespace qor::tessiv::engine::messages {

// The list below only names these classes, so forward declarations are enough and the full
// definitions stay in their own headers; the order of the declarations themselves has no effect in
// C++.
class Reply;
class AnnotationsReply;
class AnnotationsByCustomIdsReply;
class AnnotationListReply;
class AnnotationsWithConfidencesReply;
class TessivInfoReply;
class RecommendedTagsReply;
class RegionsReply;
class RegionsIdsReply;
class RawRegionsReply;
class UpdatedRegionsReply;
class UnregisteredRegionsReply;
class DescriptorsReply;
class ImagesReply;
class SimilarFacesImagesReply;
class DistanceLimitReply;
class ErrorImagesReply;
class StatusReply;
class ImagesStatusReply;
class UpdateImagesReply;
class FileUrisByIdsReply;
class IdsByFileUrisReply;
class ImagesInDirectoryReply;
class RegisteredImagesReply;
class ImageClusteringReply;
class ThumbnailsReply;
class ImagesRegistrationStatusReply;
class DatabaseIntegrityReply;
class UpdateStepsReply;
class PluginVersionsReply;
class CountReply;
class IdReply;
class DuplicateImagesReply;
class AsyncTaskIdReply;
// AsyncTaskStatusReply is the last entry, with the highest tag, 35. Appending after it is the one
// change that leaves every existing tag, and so every composer slot, where it was.
class AsyncTaskStatusReply;

}  // namespace qor::tessiv::engine::messages

namespace qor::tessiv::engine {

// Specialises the family trait that the visitor machinery reads for Reply. The root sits at 1, so
// a plain Reply lands on the root's own slot. Example: inserting a class before CountReply would
// move CountReply from 31 to 32 and IdReply from 32 to 33, and every trailing number from there to
// the end would have to shift with them.
template <>
struct FamilyClasses<messages::Reply> {
  using type = TypeList<messages::Reply,                            // 1
                        messages::AnnotationsReply,                 // 2
                        messages::AnnotationsByCustomIdsReply,      // 3
                        messages::AnnotationListReply,              // 4
                        messages::AnnotationsWithConfidencesReply,  // 5
                        messages::TessivInfoReply,                  // 6
                        messages::RecommendedTagsReply,             // 7
                        messages::RegionsReply,                     // 8
                        messages::RegionsIdsReply,                  // 9
                        messages::RawRegionsReply,                  // 10
                        messages::UpdatedRegionsReply,              // 11
                        messages::UnregisteredRegionsReply,         // 12
                        messages::DescriptorsReply,                 // 13
                        messages::ImagesReply,                      // 14
                        messages::SimilarFacesImagesReply,          // 15
                        messages::DistanceLimitReply,               // 16
                        messages::ErrorImagesReply,                 // 17
                        messages::StatusReply,                      // 18
                        messages::ImagesStatusReply,                // 19
                        messages::UpdateImagesReply,                // 20
                        messages::FileUrisByIdsReply,               // 21
                        messages::IdsByFileUrisReply,               // 22
                        messages::ImagesInDirectoryReply,           // 23
                        messages::RegisteredImagesReply,            // 24
                        messages::ImageClusteringReply,             // 25
                        messages::ThumbnailsReply,                  // 26
                        messages::ImagesRegistrationStatusReply,    // 27
                        messages::DatabaseIntegrityReply,           // 28
                        messages::UpdateStepsReply,                 // 29
                        messages::PluginVersionsReply,              // 30
                        messages::CountReply,                       // 31
                        messages::IdReply,                          // 32
                        messages::DuplicateImagesReply,             // 33
                        messages::AsyncTaskIdReply,                 // 34
                        messages::AsyncTaskStatusReply              // 35
                        >;
};

}  // namespace qor::tessiv::engine
