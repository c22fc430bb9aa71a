// How well the face segmenter (trained networks of bin/data) places tilted
// heads: photos turned by given angles, whole and cut close about each face,
// through the segmenter with its own aligner and with an aligner that fits
// each face once from its box (the single fit), side by side, with the
// runs of the landmark model a face costs each. A face is right when its region lies within 8
// degrees of its eye line with both eye boxes within 0.3 of the eye distance of its eyes; wrong
// ones are counted apart when at the mirror turn, and regions with their eyes on two faces.
//
//   face-tilt-survey [--turns 0,5,...] [--crops 0,6,3.5] [--cache FILE]
//                    [--threads N] [--details] PHOTO...
//
// Each photo's faces are those dlib's example landmarks name (its
// examples/faces/*_with_face_landmarks.xml) or else those the single fit
// finds on it upright. Crops are squares of the given number of eye
// distances about each face (0: the whole photo). The detector's boxes of
// each copy are kept in the cache file, so that a rerun after a change of
// the aligner runs only the verifier and the fits.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceRegionSegmenter.hpp"
#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/face/LandmarkModel.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/testing/SurveyCopies.hpp"
#include "support/FaceNetworks.hpp"

namespace {

namespace algorithms = qor::algorithms;
namespace face = qor::algorithms::face;
namespace misc = qor::algorithms::misc;
using algorithms::segmentation::FaceImageRegion;

// The prefix both locates the two annotation files and, when a photo is read, decides whether its
// own path lies under it; only then are the annotated eyes used, and a photo of the same name
// elsewhere gets its faces from the single fit.
char const* const DLIB_FACES = "/usr/share/doc/libdlib19.1/examples/faces/";
// Tolerance in degrees between a region's angle and the true eye-line angle, compared after
// wrapping, so 359 and 1 count as 2 apart.
constexpr double RIGHT_ANGLE = 8.0;
// Fraction of the true eye distance within which each found eye must lie: with eyes 60 px apart,
// each must be under 18 px from its true eye.
constexpr double RIGHT_EYE = 0.3;

// std::remainder yields a value in [-180, 180]: 350 becomes -10 and 190 becomes -170, so
// differences across the wrap stay small.
double _wrapped(double degrees) { return std::remainder(degrees, 360.0); }

// With image y growing downward, a positive angle means b lies lower than a; an upright face with
// a left of b gives about 0.
struct Eyes {
  cv::Point2f a;
  cv::Point2f b;
  cv::Point2f middle() const { return (a + b) * 0.5f; }
  double distance() const { return cv::norm(b - a); }
  double angle() const { return std::atan2(b.y - a.y, b.x - a.x) * 180.0 / CV_PI; }
};

// dlib's example landmarks: per file, the eyes of each annotated face.
std::map<std::string, std::vector<Eyes>> _annotations() {
  // Faces of one file named in both XML files end up in the same vector, the training ones first.
  std::map<std::string, std::vector<Eyes>> faces;
  for (char const* xml : {"training_with_face_landmarks.xml", "testing_with_face_landmarks.xml"}) {
    std::ifstream in(std::string(DLIB_FACES) + xml);
    std::string line;
    std::string file;
    // Holds the current box's points by part number, filled line by line until the box's closing
    // tag.
    std::vector<cv::Point2f> parts(68);
    std::regex const image("<image file='([^']+)'");
    std::regex const part("<part name='(\\d+)' x='(-?\\d+)' y='(-?\\d+)'");
    std::smatch match;
    while (std::getline(in, line)) {
      // Each box after an image line belongs to that image, so the file name is kept until the
      // next image line.
      if (std::regex_search(line, match, image)) file = match[1];
      if (std::regex_search(line, match, part)) {
        parts[static_cast<std::size_t>(std::stoi(match[1]))] =
            cv::Point2f(std::stof(match[2]), std::stof(match[3]));
      }
      // At the box's closing tag the eye centres are the means of parts 36–41 and 42–47, the two
      // six-point eye outlines of the 68-point scheme.
      if (line.find("</box>") != std::string::npos) {
        Eyes eyes{{0, 0}, {0, 0}};
        for (int i = 0; i < 6; ++i) {
          eyes.a += parts[static_cast<std::size_t>(36 + i)] / 6.0f;
          eyes.b += parts[static_cast<std::size_t>(42 + i)] / 6.0f;
        }
        // Keyed by the file name as the XML writes it, which the bare name of a photo's path is
        // matched against.
        faces[file].push_back(eyes);
      }
    }
  }
  return faces;
}

// The segmenter with its parts set from outside: the prototype's networks,
// a detector and an aligner of the caller's.
class SurveySegmenter : public algorithms::segmentation::FaceRegionSegmenter {
 public:
  // Used for the prototype, which loads the networks once; survey segmenters copy from it.
  SurveySegmenter() = default;
  // Only the verification network and its preprocessor come from the prototype; each call of
  // segment builds one of these around a fresh detector and the aligner under test.
  SurveySegmenter(SurveySegmenter const& prototype, std::shared_ptr<face::SSDFaceDetector> detector,
                  std::shared_ptr<face::AbstractFaceAligner> aligner) {
    verificationNet_ = prototype.verificationNet_;
    verificationPreprocessor_ = prototype.verificationPreprocessor_;
    detector_ = std::move(detector);
    aligner_ = std::move(aligner);
  }
  // Exposes the prototype's real detector so that each GivenBoxesDetector can wrap it.
  std::shared_ptr<face::SSDFaceDetector> detector() const { return detector_; }
};

// The boxes a real detector kept on a copy, handed out again.
class GivenBoxesDetector : public face::SSDFaceDetector {
 public:
  // given points into the cache entry of the copy's key, or is null when that copy has no boxes
  // yet; the detector never owns it.
  GivenBoxesDetector(std::shared_ptr<face::SSDFaceDetector> real,
                     std::vector<cv::RotatedRect> const* given)
      : SSDFaceDetector(nullptr, qor::bench::network("given boxes", 0)),
        real_(std::move(real)),
        given_(given) {}

  // Without given boxes it runs the real detector and records the result in kept for the cache;
  // with them it only filters them through isFace, so the verifier still runs on every pass while
  // detection is skipped.
  std::vector<cv::RotatedRect> detect(cv::Mat const& image,
                                      face::FaceCheck const& isFace) const override {
    if (given_ == nullptr) {
      kept = real_->detect(image, isFace);
      return kept;
    }
    std::vector<cv::RotatedRect> result;
    for (cv::RotatedRect const& box : *given_) {
      if (isFace(box)) result.push_back(box);
    }
    return result;
  }

  // Mutable because detect is const; written only on the path that runs the real detector.
  mutable std::vector<cv::RotatedRect> kept;

 private:
  std::shared_ptr<face::SSDFaceDetector> real_;
  std::vector<cv::RotatedRect> const* given_;
};

// A segmented region in pixels; eyes tells whether the segmenter gave eye boxes.
struct Region {
  cv::RotatedRect box;
  cv::Point2f left;
  cv::Point2f right;
  bool eyes;
};

// Region coordinates come as fractions of the image's width and height and are scaled back to
// pixels of the given size.
std::vector<Region> _regions(misc::ImageWrapper const& wrapper, cv::Size size) {
  std::vector<Region> regions;
  for (auto const& region : wrapper.getImageRegions("FaceRegionSegmenter")) {
    auto const f = std::dynamic_pointer_cast<FaceImageRegion const>(region);
    auto const pixels = [&](algorithms::segmentation::RegionPoint p) {
      return cv::Point2f(p.first * static_cast<float>(size.width),
                         p.second * static_cast<float>(size.height));
    };
    regions.push_back({cv::RotatedRect(pixels(f->getCenter()),
                                       cv::Size2f(f->getWidth() * static_cast<float>(size.width),
                                                  f->getHeight() * static_cast<float>(size.height)),
                                       f->getAngle()),
                       pixels(f->getLeftEyeCenter()), pixels(f->getRightEyeCenter()),
                       f->getLeftEyeWidth() > 0});
  }
  return regions;
}

// key names the photo, turn, face and crop so cached boxes can be found again; faces holds the
// true eyes in this copy's own pixels.
struct Copy {
  std::string name;
  std::string key;
  int photo = 0;
  double turn = 0;
  double crop = 0;
  cv::Mat image;
  std::vector<Eyes> faces;
};

// The order matters: the details printout indexes its names array by these values.
enum Verdict { MISSED, RIGHT, WRONG, MIRROR };

// pointPolygonTest without distances gives +1 inside, 0 on the edge and -1 outside, so a point on
// the edge counts as inside.
bool _inside(cv::RotatedRect const& box, cv::Point2f const& point) {
  cv::Point2f corners[4];
  box.points(corners);
  return cv::pointPolygonTest(std::vector<cv::Point2f>(corners, corners + 4), point, false) >= 0;
}

// verdicts and angles hold one entry per true face, in the order of the faces passed to _judge.
struct Outcome {
  std::vector<Verdict> verdicts;
  std::vector<double> angles;
  int onTwoFaces = 0;
  int regions = 0;
};

// Each face takes, among the regions whose box holds its eye midpoint, the one whose eye midpoint
// is nearest; one region may serve several faces.
Outcome _judge(std::vector<Region> const& regions, std::vector<Eyes> const& faces) {
  Outcome outcome;
  outcome.regions = static_cast<int>(regions.size());
  for (Eyes const& eyes : faces) {
    Region const* found = nullptr;
    double nearest = 1e30;
    for (Region const& region : regions) {
      if (!_inside(region.box, eyes.middle())) continue;
      double const distance = cv::norm((region.left + region.right) * 0.5f - eyes.middle());
      if (distance < nearest) {
        nearest = distance;
        found = &region;
      }
    }
    // A missed face still gets an angle entry so that angles stays aligned with verdicts.
    if (found == nullptr) {
      outcome.verdicts.push_back(MISSED);
      outcome.angles.push_back(0);
      continue;
    }
    double const truth = eyes.angle();
    // Example: region angle 355, truth 3: remainder(352, 360) is -8, so off is 8, just within
    // RIGHT_ANGLE.
    double const off = std::abs(_wrapped(found->box.angle - truth));
    // Eyes are compared in order, region left to a and region right to b, so swapped eyes fail
    // even at the right angle.
    bool const right = off <= RIGHT_ANGLE && found->eyes &&
                       cv::norm(found->left - eyes.a) < RIGHT_EYE * eyes.distance() &&
                       cv::norm(found->right - eyes.b) < RIGHT_EYE * eyes.distance();
    // At the mirror turn: the head tilted one way, its region clearly the
    // other way.
    bool const mirror = std::abs(truth) >= 15 && std::abs(found->box.angle) >= 10 &&
                        (found->box.angle > 0) != (truth > 0) &&
                        std::abs(_wrapped(found->box.angle + truth)) < off;
    // Right wins over mirror. Example: truth 20, region -18: the signs differ, off is 38, and
    // |wrap(-18 + 20)| = 2 < 38, so MIRROR.
    outcome.verdicts.push_back(right ? RIGHT : mirror ? MIRROR : WRONG);
    outcome.angles.push_back(found->box.angle);
  }
  // A region whose eye boxes lie on eyes of two faces.
  for (Region const& region : regions) {
    // A region without eye boxes has no eye positions to place on faces.
    if (!region.eyes) continue;
    // Returns the lowest-indexed face with either eye within half that face's eye distance of the
    // point, or -1 when none is that close.
    auto const owner = [&](cv::Point2f const& eye) {
      for (std::size_t i = 0; i < faces.size(); ++i) {
        double const reach = 0.5 * faces[i].distance();
        if (cv::norm(eye - faces[i].a) < reach || cv::norm(eye - faces[i].b) < reach) {
          return static_cast<int>(i);
        }
      }
      return -1;
    };
    int const left = owner(region.left);
    int const right = owner(region.right);
    // Each region adds at most one, however many faces its eyes touch.
    if (left >= 0 && right >= 0 && left != right) ++outcome.onTwoFaces;
  }
  return outcome;
}

// Splits at commas and parses each item with std::stod, which throws on an item that does not
// begin with a number.
std::vector<double> _numbers(std::string const& text) {
  std::vector<double> numbers;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::stod(item));
  return numbers;
}

// cv::transform applies the 2×3 matrix to both points, carrying the true eyes into the turned
// image.
Eyes _moved(Eyes const& eyes, cv::Mat const& affine) {
  std::vector<cv::Point2f> points = {eyes.a, eyes.b};
  cv::transform(points, points, affine);
  return {points[0], points[1]};
}

}  // namespace

int main(int argc, char** argv) {
  // OpenCV keeps to one thread; the parallelism comes from the survey's own workers.
  cv::setNumThreads(1);
  std::vector<double> turns =
      _numbers("0,5,10,15,20,25,30,35,40,45,50,-5,-10,-15,-20,-25,-30,-35,-40,-45,-50");
  std::vector<double> crops = {0, 6, 3.5};
  std::string cacheFile;
  // hardware_concurrency may report 0, which halves to 0; the max then still gives one worker.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
  bool details = false;
  std::vector<std::string> photos;
  // An option takes the next argument only when one remains; otherwise it falls through and is
  // taken as a photo path.
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--turns" && i + 1 < argc) {
      turns = _numbers(argv[++i]);
    } else if (arg == "--crops" && i + 1 < argc) {
      crops = _numbers(argv[++i]);
    } else if (arg == "--cache" && i + 1 < argc) {
      cacheFile = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::stoi(argv[++i]));
    } else if (arg == "--details") {
      details = true;
    } else {
      photos.push_back(arg);
    }
  }
  // Exit code 2 for usage, 1 for an unreadable photo.
  if (photos.empty()) {
    std::fprintf(stderr, "usage: face-tilt-survey [options] PHOTO...\n");
    return 2;
  }

  // The networks are configured on the factory singleton, which is reset before exit.
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
  qor::bench::configureFaceNetworks(factory);
  SurveySegmenter prototype;
  prototype.setNeuralNetFactory(&factory);
  prototype.setPluginParameters(qor::bench::facePluginParameters());
  prototype.loadResources();
  std::string const model = qor::bench::landmarkModel();
  // searched uses the aligner's own search; single is built with FaceTurn::GIVEN, the fit from
  // each face's box.
  auto const searched = std::make_shared<face::RotationalFaceAligner>(model);
  auto const single = std::make_shared<face::RotationalFaceAligner>(model, face::FaceTurn::GIVEN);

  // One line per key: the key, the box count, then centre x, centre y, width, height and angle of
  // each box, as written after the survey.
  std::map<std::string, std::vector<cv::RotatedRect>> cache;
  if (!cacheFile.empty()) {
    std::ifstream in(cacheFile);
    std::string key;
    std::size_t count = 0;
    // Reading stops at the first record that fails to parse; keys read so far stay.
    while (in >> key >> count) {
      std::vector<cv::RotatedRect>& boxes = cache[key];
      for (std::size_t i = 0; i < count; ++i) {
        cv::RotatedRect box;
        in >> box.center.x >> box.center.y >> box.size.width >> box.size.height >> box.angle;
        boxes.push_back(box);
      }
    }
  }
  // Guards only lookups and writes of the map; the pointer to an entry is used outside the lock,
  // which relies on std::map keeping element addresses stable when other keys are inserted.
  std::mutex cacheMutex;
  auto const segment = [&](Copy const& copy,
                           std::shared_ptr<face::AbstractFaceAligner> const& aligner) {
    std::vector<cv::RotatedRect> const* given = nullptr;
    {
      std::lock_guard<std::mutex> const lock(cacheMutex);
      auto const found = cache.find(copy.key);
      if (found != cache.end()) given = &found->second;
    }
    // A fresh detector per call, since kept records only this copy's detections.
    auto detector = std::make_shared<GivenBoxesDetector>(prototype.detector(), given);
    SurveySegmenter segmenter(prototype, detector, aligner);
    misc::ImageWrapper wrapper(copy.image);
    qor::bench::prepareFaceCopy(wrapper);
    segmenter.segment(wrapper);
    // Only a copy with no cached boxes records them; the single fit runs first, so the aligner's
    // pass replays the same detections.
    if (given == nullptr) {
      std::lock_guard<std::mutex> const lock(cacheMutex);
      cache[copy.key] = detector->kept;
    }
    return _regions(wrapper, copy.image.size());
  };

  // The photos and their faces.
  auto const annotated = _annotations();
  std::vector<cv::Mat> images;
  std::vector<std::vector<Eyes>> truths;
  for (std::string const& path : photos) {
    cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    if (image.empty()) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    // The bare file name after the last slash, the same form the annotation keys use.
    std::string const name = path.substr(path.find_last_of('/') + 1);
    std::vector<Eyes> faces;
    auto const known = annotated.find(name);
    if (known != annotated.end() && path.find(DLIB_FACES) == 0) {
      faces = known->second;
    } else {
      Copy upright;
      upright.image = image;
      upright.key = name + "@upright";
      // Without annotations, the truths are the single fit's eye points on the upright photo, and
      // the upright boxes are cached under their own key.
      for (Region const& region : segment(upright, single)) {
        if (region.eyes) faces.push_back({region.left, region.right});
      }
    }
    std::printf("%s: %zu faces%s\n", name.c_str(), faces.size(),
                known != annotated.end() ? " (annotated)" : "");
    images.push_back(image);
    truths.push_back(faces);
  }

  std::vector<Copy> copies;
  for (std::size_t p = 0; p < photos.size(); ++p) {
    std::string const name = photos[p].substr(photos[p].find_last_of('/') + 1);
    for (double turnBy : turns) {
      cv::Mat affine;
      // Besides the turned image, affine receives the matrix that carries the true eyes along.
      cv::Mat const turned = qor::testing::turnedOnCanvas(images[p], turnBy, affine);
      std::vector<Eyes> faces;
      for (Eyes const& eyes : truths[p]) faces.push_back(_moved(eyes, affine));
      for (double crop : crops) {
        // Crop 0 keeps the whole turned photo as one copy holding all its faces.
        if (crop == 0) {
          copies.push_back({name, name + "@" + std::to_string(turnBy), static_cast<int>(p), turnBy,
                            0, turned, faces});
          continue;
        }
        // Otherwise each face gets its own close-up of crop eye distances, placed by
        // closeUpWindow.
        for (std::size_t f = 0; f < faces.size(); ++f) {
          cv::Rect const window = qor::testing::closeUpWindow(
              faces[f].middle(), faces[f].distance(), crop, turned.size());
          // Windows under 16 px on either side are skipped.
          if (window.width < 16 || window.height < 16) continue;
          Copy copy{name,
                    name + "@" + std::to_string(turnBy) + "/" + std::to_string(f) + "x" +
                        std::to_string(crop),
                    static_cast<int>(p),
                    turnBy,
                    crop,
                    turned(window).clone(),
                    {}};
          // Every face with both eyes inside the window is kept, shifted to window pixels, so
          // neighbours that fit are judged too.
          for (Eyes eyes : faces) {
            eyes.a -= cv::Point2f(window.tl());
            eyes.b -= cv::Point2f(window.tl());
            cv::Rect2f const inside(0, 0, static_cast<float>(window.width),
                                    static_cast<float>(window.height));
            if (inside.contains(eyes.a) && inside.contains(eyes.b)) copy.faces.push_back(eyes);
          }
          copies.push_back(std::move(copy));
        }
      }
    }
  }

  // Holds the outcomes of both aligners for one copy, at the copy's index.
  struct Result {
    Outcome searched;
    Outcome single;
  };
  std::vector<Result> results(copies.size());
  // One aligner after the other over all copies, so that the landmark
  // model's runs of each are counted apart.
  auto const judgeAll = [&](std::shared_ptr<face::AbstractFaceAligner> const& aligner,
                            Outcome Result::*outcome) {
    // The counter difference over one pass; passes run one after the other, so each aligner's runs
    // stay apart.
    std::size_t const before = face::landmarkModelRuns();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        // The atomic counter hands out copy indices, so each copy is judged by exactly one worker
        // and each results entry is written by one thread.
        for (std::size_t i = next++; i < copies.size(); i = next++) {
          results[i].*outcome = _judge(segment(copies[i], aligner), copies[i].faces);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    return face::landmarkModelRuns() - before;
  };
  // Runs first so it fills the cache for the second pass. With 1,000 single-fit runs and 1,500
  // aligner runs, the per-face figure printed at the end is 2 × 1500 / 1000 = 3.00.
  std::size_t const singleRuns = judgeAll(single, &Result::single);
  std::size_t const searchedRuns = judgeAll(searched, &Result::searched);

  // Rewrites the whole file with every key, those read in as well as new ones.
  if (!cacheFile.empty()) {
    std::ofstream out(cacheFile, std::ios::trunc);
    for (auto const& [key, boxes] : cache) {
      out << key << ' ' << boxes.size();
      for (cv::RotatedRect const& box : boxes) {
        out << ' ' << box.center.x << ' ' << box.center.y << ' ' << box.size.width << ' '
            << box.size.height << ' ' << box.angle;
      }
      out << '\n';
    }
  }

  // Per |turn| and crop: faces found, right, mirror, other wrong, by the
  // aligner and by the single fit; faces the single fit got right that the
  // aligner gets wrong or loses; regions on two faces.
  struct Row {
    int faces = 0;
    int found[2] = {0, 0};
    int right[2] = {0, 0};
    int mirror[2] = {0, 0};
    int wrong[2] = {0, 0};
    int two[2] = {0, 0};
    int worse = 0;
    int better = 0;
    int lost = 0;
  };
  // Keyed by crop, then absolute turn, so turns of +15 and -15 fall into one row, and the map
  // prints rows in that order.
  std::map<std::pair<double, double>, Row> rows;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    Row& row = rows[{copies[i].crop, std::abs(copies[i].turn)}];
    // Index 0 is the searching aligner, index 1 the single fit, matching both halves of the
    // printed table.
    Outcome const* outcomes[2] = {&results[i].searched, &results[i].single};
    for (int k = 0; k < 2; ++k) row.two[k] += outcomes[k]->onTwoFaces;
    for (std::size_t f = 0; f < copies[i].faces.size(); ++f) {
      ++row.faces;
      for (int k = 0; k < 2; ++k) {
        Verdict const v = outcomes[k]->verdicts[f];
        if (v != MISSED) ++row.found[k];
        if (v == RIGHT) ++row.right[k];
        if (v == MIRROR) ++row.mirror[k];
        if (v == WRONG) ++row.wrong[k];
      }
      Verdict const a = outcomes[0]->verdicts[f];
      Verdict const b = outcomes[1]->verdicts[f];
      // worse and better count only faces both found; lost counts faces the aligner missed but the
      // single fit found.
      if (b == RIGHT && a != RIGHT && a != MISSED) ++row.worse;
      if (a == RIGHT && b != RIGHT && b != MISSED) ++row.better;
      if (a == MISSED && b != MISSED) ++row.lost;
      // With --details, each face that exactly one of the two gets right is listed with both
      // verdicts and angles.
      if (details && (a == RIGHT) != (b == RIGHT)) {
        static char const* const names[] = {"missed", "right", "wrong", "mirror"};
        std::printf(
            "  %s: %s turn %+.0f crop %.1f face %zu (%.1f deg): aligner %s at %.1f, single %s at "
            "%.1f\n",
            a == RIGHT ? "better" : "worse", copies[i].name.c_str(), copies[i].turn, copies[i].crop,
            f, copies[i].faces[f].angle(), names[a], outcomes[0]->angles[f], names[b],
            outcomes[1]->angles[f]);
      }
    }
  }
  std::printf(
      "crop |turn| faces | found right mirror wrong two | single: found right mirror wrong two | "
      "worse better lost\n");
  // Sums every row into the closing "all" line.
  Row total;
  for (auto const& [key, row] : rows) {
    std::printf("%4.1f %5.0f %6d | %5d %5d %6d %5d %3d | %5d %5d %6d %5d %3d | %5d %6d %4d\n",
                key.first, key.second, row.faces, row.found[0], row.right[0], row.mirror[0],
                row.wrong[0], row.two[0], row.found[1], row.right[1], row.mirror[1], row.wrong[1],
                row.two[1], row.worse, row.better, row.lost);
    total.faces += row.faces;
    for (int k = 0; k < 2; ++k) {
      total.found[k] += row.found[k];
      total.right[k] += row.right[k];
      total.mirror[k] += row.mirror[k];
      total.wrong[k] += row.wrong[k];
      total.two[k] += row.two[k];
    }
    total.worse += row.worse;
    total.better += row.better;
    total.lost += row.lost;
  }
  std::printf("all        %6d | %5d %5d %6d %5d %3d | %5d %5d %6d %5d %3d | %5d %6d %4d\n",
              total.faces, total.found[0], total.right[0], total.mirror[0], total.wrong[0],
              total.two[0], total.found[1], total.right[1], total.mirror[1], total.wrong[1],
              total.two[1], total.worse, total.better, total.lost);
  // The single fit runs the model twice a face: from the box, and from the
  // box its first run implies.
  std::printf("runs of the landmark model per face fitted: %.2f (the single fit: 2.00)\n",
              2.0 * static_cast<double>(searchedRuns) / static_cast<double>(singleRuns));
  // Clears the factory singleton's networks before exit.
  misc::NeuralNetFactory::instance().reset();
  return 0;
}
