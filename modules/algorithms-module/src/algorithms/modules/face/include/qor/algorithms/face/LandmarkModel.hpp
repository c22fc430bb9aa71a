#pragma once

// The shape-predictor model that finds the 68 landmarks of a face. Reading
// the model file takes about a second and a hundred megabytes, and every
// face plug-in names the same file: one copy per process serves all of them
// while any of them holds it. Built as a shared library of its own, so that
// plug-ins loaded one by one find the same copy.
//
// The face plug-ins take the model for each fit (modelForFit) rather than
// hold it: a server that has seen no face for a while, or only analyses
// photos without faces, then does not keep those hundred megabytes.
//
// A model is read-only once made: one model serves any number of threads.

#include <chrono>
#include <cstddef>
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
/// std::exception whose text names the file).
std::shared_ptr<LandmarkModel const> sharedLandmarkModel(std::string const& path);

/// Throws as sharedLandmarkModel when the file at `path` holds no model
/// that reads. Reads it unless this process has read that version of the
/// file (same name, size and modification time) without error, or holds
/// its model, and keeps nothing it read (trimmed as
/// releaseIdleLandmarkModels does). For those who read the model only later
/// (an aligner, at its fits): a damaged or cut file then fails where it is
/// named (a plug-in's load), not at every face. dlib's format tells no
/// length, so only a full read proves a file whole.
void checkLandmarkModel(std::string const& path);

/// How many times this process has read a model file.
std::size_t landmarkModelReads();

/// How many times this process has run a landmark model (each run one
/// pass of its cascades from a start box).
std::size_t landmarkModelRuns();

/// The model of the file at `path` for the fits about to be made: the
/// sharedLandmarkModel, kept after them until no fit has asked for it for
/// two minutes, then given back (read again at the next fit). Throws as
/// sharedLandmarkModel.
std::shared_ptr<LandmarkModel const> modelForFit(std::string const& path);

/// Gives back the models kept for fits that no fit has asked for in
/// `idleFor` (those nothing else holds go); returns how many. Runs by itself
/// on a thread of its own; callable to give them back at once.
std::size_t releaseIdleLandmarkModels(std::chrono::steady_clock::duration idleFor);

/// How often a fit runs the model.
enum class FitRuns {
  /// From the box, then again from the box in which the model's mean shape
  /// best matches that first run: for a box drawn about the face by
  /// something else (a face detector's), so that how large it was drawn
  /// hardly matters.
  TWICE,
  /// From the box alone: for the model's own square about a face
  /// (landmarkFrame), or where one run shows what is asked of it.
  ONCE,
};

/// The model's points of the face in `box` of the 8-bit BGR `image`, in
/// pixels of `image`, in the model's order.
std::vector<cv::Point> predictLandmarks(LandmarkModel const& model, cv::Mat const& image,
                                        cv::Rect const& box, FitRuns runs = FitRuns::TWICE);

/// The square a fit of `model` would start from for a face whose landmarks
/// are `points` (the model's points, in pixels): the box of the model's mean
/// shape, turned, scaled and moved as a whole to lie closest to them (least
/// squares), with that turn as its angle in degrees. A rectangle without
/// size when `points` are not as many as the model's or lie on one spot.
cv::RotatedRect landmarkFrame(LandmarkModel const& model, std::vector<cv::Point> const& points);

}  // namespace qor::algorithms::face
