#pragma once

// Refining groups of photos by the structural similarity of small pictures
// the caller hands in (custom id -> URI): within a group, photos whose 32x32
// grey pictures lie within the limit are adjacent, and the group becomes the
// connected components of that adjacency; groups under two are dropped.

#include <opencv2/core/mat.hpp>

#include "DuplicateClusters.hpp"
#include "qor/tessiv/engine/messages/replies/DuplicateImagesReply.hpp"

namespace qor::tessiv::engine {

// The picture at `uri` as a 32x32 grey float image in [0, 1]; the image
// loader's TessivException when it cannot be read.
cv::Mat loadThumbnailForSSIM(std::string const& uri);
// One picture per member (empty without an entry), loaded on up to
// `threads` workers (0: this thread). A picture that cannot be loaded stays
// empty and its member's custom id gets the loader's status in `errors` (the
// first status of an id stays); any other failure is raised once all workers
// have ended.
std::vector<cv::Mat> loadThumbnailsForSsim(
    std::vector<DuplicateImageResult> const& members,
    messages::FindDuplicateImagesRequest::Thumbnails const& thumbnails, unsigned threads,
    messages::DuplicateImagesReply::StatusById& errors);
// Infinity when a picture is missing; the limit is not used.
float computeSSIMDistance(cv::Mat const& a, cv::Mat const& b, float const& limit);
// The groups split by picture likeness; a member whose picture cannot be
// loaded leaves its group and is named in `errors`.
ResultClusters refineDuplicatesUsingSSIM(
    ResultClusters clusters, messages::FindDuplicateImagesRequest::Thumbnails const& thumbnails,
    float const& limit, unsigned const& threads,
    messages::FindDuplicateImagesRequest const& request, AsyncTask& task,
    messages::DuplicateImagesReply::StatusById& errors);

}  // namespace qor::tessiv::engine
