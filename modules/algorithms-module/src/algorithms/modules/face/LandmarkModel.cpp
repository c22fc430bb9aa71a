#include "qor/algorithms/face/LandmarkModel.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/core/saturate.hpp>

#include "qor/algorithms/face/LandmarkModelFile.hpp"
#include "qor/independent/SweepThread.hpp"

namespace qor::algorithms::face {

namespace {

// The shape the model starts every fit from, in coordinates of its box
// ((0, 0) its top left, (1, 1) its bottom right): the first item the model
// file holds after its version.
dlib::matrix<float, 0, 1> _meanShape(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  int version = 0;
  dlib::deserialize(version, in);
  dlib::matrix<float, 0, 1> shape;
  dlib::deserialize(shape, in);
  return shape;
}

}  // namespace

class LandmarkModel {
 public:
  // dlib names the file in the errors of its own reading; an error from
  // elsewhere (the walk before it) gets the file's name added.
  explicit LandmarkModel(std::string const& path) try {
    // dlib sizes what it reads by the counts in the file and a fit trusts
    // the indices there: the walk refuses a file on which either goes wrong.
    walkLandmarkModelFile(path);
    dlib::deserialize(path) >> predictor;
    meanShape = _meanShape(path);
  } catch (dlib::serialization_error const&) {
    throw;
  } catch (std::exception const& error) {
    throw dlib::serialization_error("An error occurred while reading the landmark model file '" +
                                    path + "': " + error.what());
  }

  dlib::shape_predictor predictor;
  dlib::matrix<float, 0, 1> meanShape;
};

namespace {

std::vector<cv::Point> _points(dlib::full_object_detection const& shape) {
  std::vector<cv::Point> points;
  points.reserve(shape.num_parts());
  for (unsigned long i = 0; i < shape.num_parts(); ++i) {
    dlib::point const part = shape.part(i);
    // The nearest end of int's range for a coordinate beyond it: a point
    // fitted far off stays far off rather than wrap to a point nearby.
    points.emplace_back(cv::saturate_cast<int>(part.x()), cv::saturate_cast<int>(part.y()));
  }
  return points;
}

// How the model's mean shape (in coordinates of its box: (0, 0) its top
// left, (1, 1) its bottom right) lies closest to `count` points, `at(i)`
// the i-th, when turned, scaled and moved as a whole (least squares): the
// point m of the mean shape lands on turn m + shift. Its box then lies
// about `centre`, `abs(turn)` a side, turned by `arg(turn)`. Nothing when
// the shapes differ in size or the fit is degenerate.
struct MeanShapeFit {
  std::complex<double> centre;
  std::complex<double> turn;
};

template <class PointAt>
std::optional<MeanShapeFit> _fitMeanShape(dlib::matrix<float, 0, 1> const& mean, std::size_t count,
                                          PointAt const& at) {
  if (count < 2 || static_cast<std::size_t>(mean.size()) != 2 * count) return std::nullopt;
  using Complex = std::complex<double>;
  auto const meanAt = [&mean](std::size_t i) {
    return Complex(mean(static_cast<long>(2 * i)), mean(static_cast<long>(2 * i + 1)));
  };
  Complex shapeCentre;
  Complex meanCentre;
  for (std::size_t i = 0; i < count; ++i) {
    shapeCentre += at(i);
    meanCentre += meanAt(i);
  }
  shapeCentre /= static_cast<double>(count);
  meanCentre /= static_cast<double>(count);
  Complex product;
  double spread = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    Complex const m = meanAt(i) - meanCentre;
    product += std::conj(m) * (at(i) - shapeCentre);
    spread += std::norm(m);
  }
  if (!(spread > 0.0)) return std::nullopt;
  Complex const turn = product / spread;
  Complex const centre = shapeCentre + turn * (Complex(0.5, 0.5) - meanCentre);
  if (!(std::abs(turn) >= 1.0) || !std::isfinite(centre.real()) || !std::isfinite(centre.imag())) {
    return std::nullopt;
  }
  return MeanShapeFit{centre, turn};
}

// The upright square box in which the mean shape, turned and scaled as a
// whole, lies closest to `shape`: the box the model's own training would
// have put around that face. Empty when there is none.
dlib::rectangle _boxOfShape(dlib::full_object_detection const& shape,
                            dlib::matrix<float, 0, 1> const& mean) {
  std::optional<MeanShapeFit> const fit =
      _fitMeanShape(mean, shape.num_parts(), [&shape](std::size_t i) {
        return std::complex<double>(static_cast<double>(shape.part(i).x()),
                                    static_cast<double>(shape.part(i).y()));
      });
  if (!fit) return {};
  double const side = std::abs(fit->turn);
  return dlib::rectangle(
      std::lround(fit->centre.real() - side / 2.0), std::lround(fit->centre.imag() - side / 2.0),
      std::lround(fit->centre.real() + side / 2.0), std::lround(fit->centre.imag() + side / 2.0));
}

// How many times larger than the box a fit started from the box its
// landmarks imply may be for a second fit to start from it.
constexpr long FARTHEST_OWN_BOX = 8;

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

// The models read and held, by file identity, and the file versions read
// without error.
struct ReadModels {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<LandmarkModel const>> held;
  std::set<std::string> readWell;
  std::atomic<std::size_t> reads{0};
};

ReadModels& _readModels() {
  static ReadModels models;
  return models;
}

std::shared_ptr<LandmarkModel const> _read(std::string const& path) {
  ++_readModels().reads;
  return std::make_shared<LandmarkModel const>(path);
}

// The model of `path`, read unless something holds it; when `unlessReadWell`,
// none (and no read) for a file version read without error before.
std::shared_ptr<LandmarkModel const> _model(std::string const& path, bool unlessReadWell) {
  std::string const identity = _identity(path);
  // A file that cannot be looked at is left to the reader, whose error says
  // what is wrong with it.
  if (identity.empty()) return _read(path);

  ReadModels& models = _readModels();
  // Reading under the lock makes plug-ins that start together wait for one
  // read rather than each read a copy.
  std::lock_guard<std::mutex> const lock(models.mutex);
  if (unlessReadWell && models.readWell.contains(identity)) return nullptr;
  std::weak_ptr<LandmarkModel const>& entry = models.held[identity];
  if (std::shared_ptr<LandmarkModel const> held = entry.lock()) return held;
  auto model = _read(path);
  entry = model;
  models.readWell.insert(identity);
  return model;
}

}  // namespace

std::shared_ptr<LandmarkModel const> sharedLandmarkModel(std::string const& path) {
  return _model(path, /*unlessReadWell=*/false);
}

void checkLandmarkModel(std::string const& path) {
  std::shared_ptr<LandmarkModel const> model = _model(path, /*unlessReadWell=*/true);
  if (!model) return;
  std::weak_ptr<LandmarkModel const> const read = model;
  model.reset();
  // Gone with its last holder, it is trimmed as when the models kept for
  // fits are given back.
  if (read.expired()) ::malloc_trim(0);
}

std::size_t landmarkModelReads() { return _readModels().reads.load(); }

namespace {
std::atomic<std::size_t> modelRuns{0};
}  // namespace

std::size_t landmarkModelRuns() { return modelRuns.load(); }

namespace {

using Clock = independent::SweepThread::Clock;

// The models kept for fits after their last one, and the thread that gives
// back those no fit asked for in a while. It runs only while a model is
// kept: a process that holds none is never woken.
class ModelsForFits {
 public:
  static constexpr auto kIdleTime = std::chrono::minutes(2);

  static ModelsForFits& instance() {
    static ModelsForFits models;
    return models;
  }

  std::shared_ptr<LandmarkModel const> use(std::string const& path) {
    std::shared_ptr<LandmarkModel const> model = sharedLandmarkModel(path);
    Clock::time_point const now = Clock::now();
    {
      std::lock_guard<std::mutex> const lock(mutex_);
      auto const known = std::find_if(kept_.begin(), kept_.end(),
                                      [&](Kept const& kept) { return kept.model == model; });
      if (known == kept_.end()) {
        kept_.push_back({model, now});
      } else {
        known->lastUse = now;
      }
    }
    sweep_.runBy(now + kIdleTime);
    return model;
  }

  // Drops the models not asked for in `idleFor`; returns how many, and in
  // `next` when the earliest kept model may go (max when none is kept).
  std::size_t release(Clock::duration idleFor, Clock::time_point& next) {
    std::vector<std::shared_ptr<LandmarkModel const>> dropped;
    next = Clock::time_point::max();
    {
      std::lock_guard<std::mutex> const lock(mutex_);
      Clock::time_point const now = Clock::now();
      for (Kept const& kept : kept_) {
        if (kept.lastUse + idleFor <= now) {
          dropped.push_back(kept.model);
        } else {
          next = std::min(next, kept.lastUse + idleFor);
        }
      }
      std::erase_if(kept_, [&](Kept const& kept) { return kept.lastUse + idleFor <= now; });
    }
    std::size_t const released = dropped.size();
    if (released > 0) {
      // Freed outside the lock: a fit asking now need not wait for it.
      dropped.clear();
      // The model is some hundred thousand small blocks in glibc's arenas,
      // which keep freed memory until trimmed.
      ::malloc_trim(0);
    }
    return released;
  }

 private:
  ModelsForFits() = default;

  struct Kept {
    std::shared_ptr<LandmarkModel const> model;
    Clock::time_point lastUse;
  };

  std::mutex mutex_;
  std::vector<Kept> kept_;
  // Last: it ends, with its round, before the kept models go.
  independent::SweepThread sweep_{[this] {
    Clock::time_point next;
    release(kIdleTime, next);
    return next;
  }};
};

}  // namespace

std::shared_ptr<LandmarkModel const> modelForFit(std::string const& path) {
  return ModelsForFits::instance().use(path);
}

std::size_t releaseIdleLandmarkModels(std::chrono::steady_clock::duration idleFor) {
  Clock::time_point next;
  return ModelsForFits::instance().release(idleFor, next);
}

std::vector<cv::Point> predictLandmarks(LandmarkModel const& model, cv::Mat const& image,
                                        cv::Rect const& box, FitRuns runs) {
  dlib::cv_image<dlib::bgr_pixel> const view(image);
  ++modelRuns;
  dlib::full_object_detection const first =
      model.predictor(view, dlib::rectangle(box.x, box.y, box.x + box.width, box.y + box.height));
  if (runs == FitRuns::ONCE) return _points(first);
  // The model corrects the scale of the box it starts from only so far:
  // from a box about twice the size it expects (as the large-face pass
  // draws around some close-ups) the jaw ends well below the chin. A second
  // fit from the box the first fit's landmarks imply starts at the model's
  // own scale.
  dlib::rectangle const own = _boxOfShape(first, model.meanShape);
  // A first fit many times the box's size lies far off (a damaged model's
  // leaves): a second fit from there would find nothing either.
  if (own.is_empty() ||
      static_cast<long>(own.width()) > FARTHEST_OWN_BOX * std::max(box.width, box.height)) {
    return _points(first);
  }
  ++modelRuns;
  return _points(model.predictor(view, own));
}

cv::RotatedRect landmarkFrame(LandmarkModel const& model, std::vector<cv::Point> const& points) {
  std::optional<MeanShapeFit> const fit = _fitMeanShape(
      model.meanShape, points.size(),
      [&points](std::size_t i) { return std::complex<double>(points[i].x, points[i].y); });
  if (!fit) return {};
  auto const side = static_cast<float>(std::abs(fit->turn));
  return {
      cv::Point2f(static_cast<float>(fit->centre.real()), static_cast<float>(fit->centre.imag())),
      cv::Size2f(side, side), static_cast<float>(std::arg(fit->turn) * 180.0 / CV_PI)};
}

}  // namespace qor::algorithms::face
