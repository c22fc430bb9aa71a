#pragma once

// The shape-predictor model that finds the 68 landmarks of a face. Reading
// the model file takes about a second and a hundred megabytes, and every
// face plug-in names the same file: one copy per process serves all of them
// while any of them holds it. Built as a shared library of its own, so that
// plug-ins loaded one by one find the same copy.
//
// A model is read-only once made: one model serves any number of threads.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace qor::algorithms::face {

class LandmarkModel;

/// The model of the file at `path`, read when no holder of the same file
/// (same name, size and modification time) is left, else that holder's
/// copy. A file that cannot be read throws the model reader's error (a
/// std::exception).
std::shared_ptr<LandmarkModel const> sharedLandmarkModel(std::string const& path);

/// The model's points of the face in `box` of the 8-bit BGR `image`, in
/// pixels of `image`, in the model's order. Fitted twice: from `box`, then
/// from the box in which the model's mean shape best matches that first fit,
/// so that how large `box` was drawn around the face hardly matters.
std::vector<cv::Point> predictLandmarks(LandmarkModel const& model, cv::Mat const& image,
                                        cv::Rect const& box);

}  // namespace qor::algorithms::face
