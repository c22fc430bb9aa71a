#include "qor/algorithms/face/LandmarkModel.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>

namespace qor::algorithms::face {

class LandmarkModel {
 public:
  explicit LandmarkModel(std::string const& path) { dlib::deserialize(path) >> predictor; }

  dlib::shape_predictor predictor;
};

namespace {

// Names a model file by where it lies and which version of it is there, so
// that a file replaced on disk is read again.
std::string _identity(std::string const& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path const canonical = fs::canonical(path, error);
  if (error) return {};
  auto const size = fs::file_size(canonical, error);
  if (error) return {};
  auto const modified = fs::last_write_time(canonical, error);
  if (error) return {};
  return canonical.string() + '\n' + std::to_string(size) + '\n' +
         std::to_string(modified.time_since_epoch().count());
}

}  // namespace

std::shared_ptr<LandmarkModel const> sharedLandmarkModel(std::string const& path) {
  std::string const identity = _identity(path);
  // A file that cannot be looked at is left to the reader, whose error says
  // what is wrong with it.
  if (identity.empty()) return std::make_shared<LandmarkModel const>(path);

  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<LandmarkModel const>> models;
  // Reading under the lock makes plug-ins that start together wait for one
  // read rather than each read a copy.
  std::lock_guard<std::mutex> const lock(mutex);
  std::weak_ptr<LandmarkModel const>& entry = models[identity];
  if (std::shared_ptr<LandmarkModel const> held = entry.lock()) return held;
  auto model = std::make_shared<LandmarkModel const>(path);
  entry = model;
  return model;
}

std::vector<cv::Point> predictLandmarks(LandmarkModel const& model, cv::Mat const& image,
                                        cv::Rect const& box) {
  dlib::full_object_detection const shape =
      model.predictor(dlib::cv_image<dlib::bgr_pixel>(image),
                      dlib::rectangle(box.x, box.y, box.x + box.width, box.y + box.height));
  std::vector<cv::Point> points;
  points.reserve(shape.num_parts());
  for (unsigned long i = 0; i < shape.num_parts(); ++i) {
    dlib::point const part = shape.part(i);
    points.emplace_back(static_cast<int>(part.x()), static_cast<int>(part.y()));
  }
  return points;
}

}  // namespace qor::algorithms::face
