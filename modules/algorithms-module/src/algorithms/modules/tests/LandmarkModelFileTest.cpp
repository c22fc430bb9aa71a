// The walk over a landmark model file before dlib reads it: damaged copies of
// a small model written here in dlib's format, and of the real model, fail
// the making of an aligner with a text that says what and where, without
// allocating what a damaged count asks for; the forms dlib reads still load
// and fit.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "FaceTestSupport.hpp"
#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/face/LandmarkModelFile.hpp"
#include "qor/testing/ErrorText.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace landmark_model_file_test {

// A count that dlib's reader would take gigabytes for, whatever it counts.
constexpr std::uint64_t kRaisedCount = std::uint64_t{1} << 30;
// The split index found in a model that crashed the server at its first face.
constexpr std::uint64_t kFarIndex = (std::uint64_t{1} << 40) + 499;

// An integer as dlib writes it (dlib/serialize.h): a control byte holding
// the number of bytes that follow and 0x80 for a negative value, then the
// magnitude, least significant byte first.
std::string _integer(std::uint64_t magnitude, bool negative = false) {
  std::string bytes(1, '\0');
  do {
    bytes += static_cast<char>(magnitude & 0xFF);
    magnitude >>= 8;
  } while (magnitude != 0);
  bytes[0] = static_cast<char>((bytes.size() - 1) | (negative ? 0x80 : 0));
  return bytes;
}

// A float in dlib's binary form: mantissa and exponent as integers, the
// value mantissa * 2^exponent (dlib/float_details.h).
std::string _binary(std::int64_t mantissa, int exponent) {
  return _integer(static_cast<std::uint64_t>(std::abs(mantissa)), mantissa < 0) +
         _integer(static_cast<std::uint64_t>(std::abs(exponent)), exponent < 0);
}

// A float as dlib writes it.
std::string _real(float value) { return _binary(std::lround(std::ldexp(value, 16)), -16); }

// Exponents dlib reads as infinity, minus infinity and NaN.
constexpr int kInfinity = 32000;
constexpr int kMinusInfinity = 32001;
constexpr int kNaN = 32002;

struct Spot {
  std::size_t at;
  std::size_t size;
};

std::string _at(Spot spot) { return "at byte " + std::to_string(spot.at); }

// A shape-predictor model of 68 parts (or as many as asked) as dlib
// serializes one (dlib/image_processing/shape_predictor.h): two cascades of
// two trees, each of three splits and four leaves, over four features per
// cascade. It records where its items lie, named as the walk names them,
// and where each of its trees, anchor indices and column values lie.
class SmallModel {
 public:
  static constexpr int kParts = 68;
  static constexpr int kCascades = 2;
  static constexpr int kTrees = 2;
  static constexpr int kSplits = 3;
  static constexpr int kFeatures = 4;

  explicit SmallModel(int parts = kParts) {
    put("version", _integer(1));
    std::vector<float> shape;
    for (int i = 0; i < parts; ++i) {
      double const turn = 2.0 * std::numbers::pi * i / parts;
      shape.push_back(static_cast<float>(0.5 + 0.35 * std::cos(turn)));
      shape.push_back(static_cast<float>(0.5 + 0.4 * std::sin(turn)));
    }
    put("initial shape size", _integer(shape.size(), true) + _integer(1, true));
    putValues("the initial shape", shape);

    put("forests count", _integer(kCascades));
    for (int c = 0; c < kCascades; ++c) {
      std::string const cascade = " of cascade " + std::to_string(c);
      put("cascade " + std::to_string(c) + " trees", _integer(kTrees));
      std::size_t const treesAt = bytes_.size();
      for (int t = 0; t < kTrees; ++t) {
        std::string const tree = "tree " + std::to_string(t) + cascade;
        put(tree + " splits", _integer(kSplits));
        for (int s = 0; s < kSplits; ++s) {
          std::string const split = "split " + std::to_string(s) + " of " + tree;
          std::size_t const start = bytes_.size();
          put(split + " idx1", _integer((s + t) % kFeatures));
          put(split + " idx2", _integer((s + t + 1 + c) % kFeatures));
          put(split + " threshold", _real(0.0f));
          spots_[split] = {start, bytes_.size() - start};
        }
        put(tree + " leaves", _integer(kSplits + 1));
        for (int l = 0; l < kSplits + 1; ++l) {
          std::string const leaf = "leaf " + std::to_string(l) + " of " + tree;
          std::size_t const start = bytes_.size();
          put(leaf + " size", _integer(2 * parts, true) + _integer(1, true));
          putValues(leaf, std::vector<float>(2 * parts, static_cast<float>(l - 1.5) / 256.0f));
          spots_[leaf] = {start, bytes_.size() - start};
        }
      }
      spots_["trees" + cascade] = {treesAt, bytes_.size() - treesAt};
    }
    put("anchor lists count", _integer(kCascades));
    for (int c = 0; c < kCascades; ++c) {
      put("cascade " + std::to_string(c) + " anchors", _integer(kFeatures));
      std::size_t const anchorsAt = bytes_.size();
      for (int k = 0; k < kFeatures; ++k) {
        put("anchor " + std::to_string(k) + " of cascade " + std::to_string(c),
            _integer(k * parts / kFeatures));
      }
      spots_["anchors of cascade " + std::to_string(c)] = {anchorsAt, bytes_.size() - anchorsAt};
    }
    put("delta lists count", _integer(kCascades));
    for (int c = 0; c < kCascades; ++c) {
      put("cascade " + std::to_string(c) + " deltas", _integer(kFeatures));
      for (int k = 0; k < kFeatures; ++k) {
        put("delta " + std::to_string(k) + " of cascade " + std::to_string(c),
            _real(0.01f * static_cast<float>(k)) + _real(-0.01f * static_cast<float>(k)));
      }
    }
  }

  // A dlib::matrix<float, 0, 1>: rows and columns, negated as dlib writes
  // them, then the values.
  static std::string leaf(float shift, int values = 2 * kParts) {
    std::string bytes = _integer(values, /*negative=*/true) + _integer(1, true);
    for (int i = 0; i < values; ++i) bytes += _real(shift);
    return bytes;
  }

  std::string const& bytes() const { return bytes_; }
  Spot spot(std::string const& name) const { return spots_.at(name); }
  std::string item(std::string const& name) const {
    Spot const where = spot(name);
    return bytes_.substr(where.at, where.size);
  }

  // The model with the named items replaced.
  std::string edited(std::vector<std::pair<std::string, std::string>> const& edits) const {
    std::vector<std::pair<Spot, std::string>> replacements;
    for (auto const& [name, replacement] : edits) {
      replacements.emplace_back(spot(name), replacement);
    }
    // From the last, so that the earlier spots stay where they were.
    std::sort(replacements.begin(), replacements.end(),
              [](auto const& a, auto const& b) { return a.first.at > b.first.at; });
    std::string bytes = bytes_;
    for (auto const& [where, replacement] : replacements) {
      bytes.replace(where.at, where.size, replacement);
    }
    return bytes;
  }

 private:
  void put(std::string const& name, std::string const& item) {
    spots_[name] = {bytes_.size(), item.size()};
    bytes_ += item;
  }

  // Values named "value <i> of <column>".
  void putValues(std::string const& column, std::vector<float> const& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      put("value " + std::to_string(i) + " of " + column, _real(values[i]));
    }
  }

  std::string bytes_;
  std::map<std::string, Spot> spots_;
};

SmallModel const& _smallModel() {
  static SmallModel const model;
  return model;
}

// What `work` returns, run in a child process whose address space may grow
// by 512 MiB at most: work that sizes something by a damaged count fails
// there at once (std::bad_alloc) instead of taking gigabytes.
std::string _withinLimit(std::function<std::string()> const& work) {
  int ends[2];
  if (::pipe(ends) != 0) return "(no pipe)";
  std::fflush(nullptr);
  pid_t const child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    long pages = 0;
    std::FILE* const statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(2);
    std::fclose(statm);
    rlimit const capped{static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                            (rlim_t{512} << 20),
                        RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &capped) != 0) std::_Exit(3);
    std::string const text = work();
    bool const written =
        ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    std::_Exit(written ? 0 : 4);
  }
  ::close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return "(no child)";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "(the child ended with status " + std::to_string(status) + ")";
  }
  return text;
}

// What making an aligner on `path` throws ("(nothing thrown)" when it
// does not), within the limit of _withinLimit.
std::string _constructionErrorWithinLimit(std::string const& path) {
  return _withinLimit([&] {
    return qor::testing::errorText([&] { face::RotationalFaceAligner const aligner(path); });
  });
}

// A damaged model file and what its error must say.
struct Damage {
  std::string name;
  std::string bytes;
  std::vector<std::string> says;
};

void _expectRefused(std::filesystem::path const& file, std::vector<std::string> const& says) {
  std::string const error = _constructionErrorWithinLimit(file.string());
  EXPECT_THAT(error, ::testing::StartsWith("An error occurred while reading the landmark model "
                                           "file '" +
                                           file.string() + "': "));
  for (std::string const& part : says) EXPECT_THAT(error, ::testing::HasSubstr(part));
}

void _expectEachRefused(std::vector<Damage> const& damages) {
  qor::testing::TempFolder folder;
  for (Damage const& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::filesystem::path const file = folder.path() / "model.dat";
    qor::testing::writeFile(file, damage.bytes);
    _expectRefused(file, damage.says);
  }
}

TEST(LandmarkModelFileTest, ADamagedModelFailsTheAlignersConstructionWithoutAllocating) {
  // One changed byte in a count made dlib's reader allocate gigabytes before
  // it failed, and a split index out of range was accepted and crashed the
  // first fit.
  SmallModel const& model = _smallModel();
  std::string const raised = _integer(kRaisedCount);
  std::string const raisedRows = _integer(kRaisedCount, /*negative=*/true) + _integer(1, true);
  auto const counted = [&](std::string const& items, std::string const& spot,
                           std::string const& item) {
    return std::to_string(kRaisedCount) + " " + items + " counted " + _at(model.spot(spot)) +
           " for " + item + ", more than the ";
  };
  std::string const cut = model.bytes().substr(0, model.bytes().size() - 1);
  std::vector<Damage> const damages = {
      {"the initial shape's length raised",
       model.edited({{"initial shape size", raisedRows}}),
       {counted("values", "initial shape size", "the initial shape"), "bytes left"}},
      {"the number of cascades raised",
       model.edited({{"forests count", raised}}),
       {counted("cascades", "forests count", "the forests")}},
      {"a tree's number of splits raised",
       model.edited({{"tree 1 of cascade 0 splits", raised}}),
       {counted("splits", "tree 1 of cascade 0 splits", "tree 1 of cascade 0")}},
      {"a leaf's length raised",
       model.edited({{"leaf 2 of tree 0 of cascade 1", raisedRows}}),
       {counted("values", "leaf 2 of tree 0 of cascade 1", "leaf 2 of tree 0 of cascade 1")}},
      {"a cascade's number of anchor indices raised",
       model.edited({{"cascade 1 anchors", raised}}),
       {counted("anchor indices", "cascade 1 anchors", "the anchor indices of cascade 1")}},
      {"a split's feature index far out of range",
       model.edited({{"split 2 of tree 1 of cascade 0 idx1", _integer(kFarIndex)}}),
       {"split 2 of tree 1 of cascade 0 " + _at(model.spot("split 2 of tree 1 of cascade 0")) +
        " compares feature " + std::to_string(kFarIndex) + "; its cascade has 4 features"}},
      {"a split's feature index one past the features",
       model.edited({{"split 0 of tree 0 of cascade 1 idx2", _integer(4)}}),
       {"split 0 of tree 0 of cascade 1 " + _at(model.spot("split 0 of tree 0 of cascade 1")) +
        " compares feature 4; its cascade has 4 features"}},
      {"an anchor index one past the parts",
       model.edited({{"anchor 3 of cascade 1", _integer(SmallModel::kParts)}}),
       {"anchor index 3 of cascade 1 " + _at(model.spot("anchor 3 of cascade 1")) +
        " is 68; the shape has 68 parts"}},
      {"version 2",
       model.edited({{"version", _integer(2)}}),
       {"the model at byte 0 is of version 2; dlib reads only version 1"}},
      {"a leaf two values short",
       model.edited({{"leaf 3 of tree 1 of cascade 1", SmallModel::leaf(0.0f, 134)}}),
       {"leaf 3 of tree 1 of cascade 1 " + _at(model.spot("leaf 3 of tree 1 of cascade 1")) +
        " holds 134 values; the initial shape holds 136"}},
      {"a tree with a leaf fewer than its splits can reach",
       model.edited(
           {{"tree 1 of cascade 1 leaves", _integer(3)}, {"leaf 3 of tree 1 of cascade 1", ""}}),
       {"tree 1 of cascade 1 " + _at(model.spot("tree 1 of cascade 1 leaves")) +
        " has 3 leaves for its 3 splits; a fit can end in any of 4"}},
      {"a cascade with a delta fewer than anchor indices",
       model.edited({{"cascade 1 deltas", _integer(3)}, {"delta 3 of cascade 1", ""}}),
       {"the deltas of cascade 1 " + _at(model.spot("cascade 1 deltas")) +
        " are 3; its anchor indices are 4"}},
      {"a count in no form of dlib's",
       model.edited({{"forests count", std::string("\x09\x02", 2)}}),
       {"the number " + _at(model.spot("forests count")) +
        " in the forests is not one dlib reads (control byte 0x09)"}},
      {"a file cut inside its last number",
       cut,
       {"the file ends at byte " + std::to_string(cut.size()) + ", in delta 3 of cascade 1"}},
  };
  _expectEachRefused(damages);
}

TEST(LandmarkModelFileTest, AModelWithNumbersNoFitCanUseFailsTheAlignersConstruction) {
  // The walk checked only counts and indices: one initial-shape value of
  // 1e30 made most face regions the whole photo, a NaN or an infinity there
  // moved them and lost tilts, and one in a leaf failed every photo with a
  // face.
  SmallModel const& model = _smallModel();
  auto const number = [&](std::string const& spot, std::string const& item) {
    return "the number " + _at(model.spot(spot)) + " in " + item + " is ";
  };
  std::string const shapeValue = "value 17 of the initial shape";
  std::string const shape = "the initial shape";
  std::string const leafValue = "value 40 of leaf 1 of tree 0 of cascade 1";
  std::string const leaf = "leaf 1 of tree 0 of cascade 1";
  std::string const threshold = "split 2 of tree 1 of cascade 0 threshold";
  std::string const split = "split 2 of tree 1 of cascade 0";
  std::string const delta = "delta 2 of cascade 1";
  std::string const notFinite = ", not a finite number";
  std::vector<Damage> const damages = {
      {"a NaN in the initial shape",
       model.edited({{shapeValue, _binary(1, kNaN)}}),
       {number(shapeValue, shape) + "nan" + notFinite}},
      {"an exponent above NaN's in the initial shape",
       model.edited({{shapeValue, _binary(-3, 32767)}}),
       {number(shapeValue, shape) + "nan" + notFinite}},
      {"about 1e30 (2^100) in the initial shape",
       model.edited({{shapeValue, _binary(1, 100)}}),
       {number(shapeValue, shape) + "1.2676506e+30; its values lie within -1 and 2"}},
      {"an initial shape value just above its span",
       model.edited({{shapeValue, _binary(2049, -10)}}),
       {number(shapeValue, shape) + "2.0009766; its values lie within -1 and 2"}},
      {"an initial shape value below its span, in the text form",
       model.edited({{shapeValue, "-2 "}}),
       {number(shapeValue, shape) + "-2; its values lie within -1 and 2"}},
      {"\"ninf\" in the initial shape, in the text form",
       model.edited({{shapeValue, "ninf "}}),
       {number(shapeValue, shape) + "-inf" + notFinite}},
      {"an infinite leaf",
       model.edited({{leafValue, _binary(1, kInfinity)}}),
       {number(leafValue, leaf) + "inf" + notFinite}},
      {"a leaf whose finite mantissa and exponent overflow a float",
       model.edited({{leafValue, _binary(1, 128)}}),
       {number(leafValue, leaf) + "inf" + notFinite}},
      {"a leaf value past its span",
       model.edited({{leafValue, _binary(-1'000'001, 0)}}),
       {number(leafValue, leaf) + "-1000001; its values lie within -1e+06 and 1e+06"}},
      {"\"inf\" in a leaf, in the text form",
       model.edited({{leafValue, "inf "}}),
       {number(leafValue, leaf) + "inf" + notFinite}},
      {"a leaf value past its span, in the text form",
       model.edited({{leafValue, "1e7 "}}),
       {number(leafValue, leaf) + "1e+07; its values lie within -1e+06 and 1e+06"}},
      {"an infinite threshold of mantissa 0",
       model.edited({{threshold, _binary(0, kInfinity)}}),
       {number(threshold, split) + "inf" + notFinite}},
      {"a threshold of minus infinity",
       model.edited({{threshold, _binary(5, kMinusInfinity)}}),
       {number(threshold, split) + "-inf" + notFinite}},
      {"\"NaN\" in a threshold, in the text form",
       model.edited({{threshold, "NaN "}}),
       {number(threshold, split) + "nan" + notFinite}},
      {"a delta that overflows a float",
       model.edited({{delta, _binary(3, 127) + _real(0.0f)}}),
       {number(delta, delta) + "inf" + notFinite}},
  };
  _expectEachRefused(damages);
}

// A model of `cascades` cascades without trees or features, on the initial
// shape of `model`.
std::string _emptyCascades(SmallModel const& model, std::uint64_t cascades) {
  std::string bytes = model.bytes().substr(0, model.spot("forests count").at);
  for (int list = 0; list < 3; ++list) {
    bytes += _integer(cascades);
    for (std::uint64_t c = 0; c < cascades; ++c) bytes += _integer(0);
  }
  return bytes;
}

TEST(LandmarkModelFileTest, AModelThatAsksTooMuchOfAFitFailsTheAlignersConstruction) {
  // Counts were checked only against the bytes left: 100,000 cascades
  // without trees (600 KB) made 10 face photos take 275 s instead of 15 s,
  // and 16 million (96 MB) took 1.3 GB and 11 s at the start.
  SmallModel const& model = _smallModel();
  SmallModel const wide(1000);
  // The fewest parts a model may have, so that the leaves reach their bound
  // well before their values reach theirs.
  SmallModel const fewest(face::landmark::THROUGH_EYES);
  // Bytes after a model, so that a raised count stays below the bytes left.
  std::string const after(1'300'000, '\0');
  auto const brings = [](SmallModel const& on, std::string const& item, std::string const& spot,
                         std::string const& total, std::string const& bound) {
    return item + " " + _at(on.spot(spot)) + " brings the model to " + total + ", more than the " +
           bound + " a model may have";
  };
  std::vector<Damage> const damages = {
      {"100,000 cascades without trees",
       _emptyCascades(model, 100'000),
       {"the forests " + _at(model.spot("forests count")) +
        " hold 100000 cascades, more than the 150 a model may have"}},
      {"151 cascades",
       model.edited({{"forests count", _integer(151)}}) + after,
       {"the forests " + _at(model.spot("forests count")) +
        " hold 151 cascades, more than the 150 a model may have"}},
      {"a cascade without trees",
       model.edited({{"cascade 1 trees", _integer(0)}, {"trees of cascade 1", ""}}),
       {"the forest of cascade 1 " + _at(model.spot("cascade 1 trees")) +
        " has no trees; every cascade of a trained model has some"}},
      {"a cascade without features",
       model.edited({{"cascade 0 anchors", _integer(0)}, {"anchors of cascade 0", ""}}),
       {"the anchor indices of cascade 0 " + _at(model.spot("cascade 0 anchors")) +
        " are none; every cascade of a trained model has features"}},
      {"1,001 parts",
       model.edited({{"initial shape size", _integer(2002, true) + _integer(1, true)}}),
       {"the initial shape " + _at(model.spot("initial shape size")) +
        " holds 1001 parts, more than the 1000 a model may have"}},
      {"5,001 features of a cascade",
       model.edited({{"cascade 1 anchors", _integer(5'001)}}) + after,
       {"the anchor indices of cascade 1 " + _at(model.spot("cascade 1 anchors")) +
        " place 5001 features, more than the 5000 a cascade may have"}},
      {"75,001 trees over the cascades",
       model.edited({{"cascade 1 trees", _integer(74'999)}}) + after,
       {brings(model, "the forest of cascade 1", "cascade 1 trees", "75001 trees", "75000")}},
      {"5,101 trees of 1,000 parts",
       wide.edited({{"cascade 1 trees", _integer(5'099)}}) + after,
       {brings(wide, "the forest of cascade 1", "cascade 1 trees", "10202000 values a fit adds",
               "10200000")}},
      {"1,200,001 leaves of 48 parts",
       fewest.edited({{"tree 1 of cascade 0 leaves", _integer(1'199'997)}}) + after,
       {brings(fewest, "tree 1 of cascade 0", "tree 1 of cascade 0 leaves", "1200001 leaves",
               "1200000")}},
      {"81,601 leaves of 1,000 parts",
       wide.edited({{"tree 1 of cascade 0 leaves", _integer(81'597)}}) + after,
       {brings(wide, "tree 1 of cascade 0", "tree 1 of cascade 0 leaves", "163202000 leaf values",
               "163200000")}},
  };
  _expectEachRefused(damages);
}

TEST(LandmarkModelFileTest, AModelOfFewerPartsThanThePluginsReadFailsTheAlignersConstruction) {
  // dlib's 5-point face model passed the walk and the start, and then every
  // photo with a face failed at its alignment for too few landmarks.
  constexpr int kRead = face::landmark::THROUGH_EYES;
  std::vector<Damage> damages;
  for (int parts : {5, kRead - 1}) {
    SmallModel const model(parts);
    damages.push_back({std::to_string(parts) + " parts",
                       model.bytes(),
                       {"the initial shape " + _at(model.spot("initial shape size")) + " holds " +
                        std::to_string(parts) + " parts, fewer than the " + std::to_string(kRead) +
                        " the face plug-ins read"}});
  }
  _expectEachRefused(damages);

  SmallModel const fewest(kRead);
  qor::testing::TempFolder folder;
  std::filesystem::path const file = folder.path() / "model.dat";
  qor::testing::writeFile(file, fewest.bytes());
  EXPECT_EQ(face::walkLandmarkModelFile(file.string()).parts, std::uint64_t{kRead});
  face::RotationalFaceAligner const aligner(file.string());
  cv::Mat const photo(64, 64, CV_8UC3, cv::Scalar::all(128));
  std::vector<face::AlignedFace> const faces =
      aligner.align(photo, {cv::RotatedRect({32, 32}, {40, 40}, 0)});
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_TRUE(face::wasFitted(faces.front()));
  EXPECT_EQ(std::get<1>(faces.front()).size(), std::size_t{kRead});
}

// The real model with the number at `spot` replaced, in `file`.
void _realModelWith(std::filesystem::path const& file, Spot spot, std::string const& number) {
  std::ifstream in(testing::landmarkModelPath(), std::ios::binary);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::string head(spot.at, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  out << head << number;
  in.seekg(static_cast<std::streamoff>(spot.at + spot.size));
  out << in.rdbuf();
  ASSERT_TRUE(in && out) << "cannot copy the model to " << file;
}

TEST(LandmarkModelFileTest, TheRealModelWithADamagedNumberFailsTheAlignersConstruction) {
  // The real model with its first split's feature index at 2^40 + 499 was
  // accepted and crashed the server at its first face; with a NaN in its
  // initial shape it was accepted and moved every face region.
  std::ifstream in(testing::landmarkModelPath(), std::ios::binary);
  // Its numbers up to its first split: the version, the initial shape (its
  // floats are in dlib's binary form, two numbers each), the number of
  // cascades, of trees of cascade 0 and of splits of its tree 0.
  std::size_t at = 0;
  auto const next = [&] {
    int const control = in.get();
    std::uint64_t value = 0;
    for (int i = 0; i < (control & 0x0F); ++i) value |= std::uint64_t(in.get()) << (8 * i);
    Spot const spot{at, std::size_t(1 + (control & 0x0F))};
    at += spot.size;
    return std::pair{value, spot};
  };
  next();
  std::uint64_t const rows = next().first;
  next();
  Spot shapeValue{at, 0};
  for (std::uint64_t i = 0; i < 2 * rows; ++i) {
    next();
    if (i == 1) shapeValue.size = at - shapeValue.at;  // the first value's two numbers
  }
  next();
  next();
  Spot const splits = next().second;
  Spot const idx1 = next().second;
  ASSERT_TRUE(in) << "the model ends before its first split";
  ASSERT_EQ(rows, 136u);

  qor::testing::TempFolder folder;
  std::filesystem::path const file = folder.path() / "model.dat";
  _realModelWith(file, idx1, _integer(kFarIndex));
  _expectRefused(file, {"split 0 of tree 0 of cascade 0 " + _at(idx1) + " compares feature " +
                        std::to_string(kFarIndex) + "; its cascade has 500 features"});
  _realModelWith(file, splits, _integer(kRaisedCount));
  _expectRefused(file, {std::to_string(kRaisedCount) + " splits counted " + _at(splits) +
                        " for tree 0 of cascade 0, more than the "});
  _realModelWith(file, shapeValue, _binary(1, kNaN));
  _expectRefused(file, {"the number " + _at(shapeValue) +
                        " in the initial shape is nan, not a finite number"});
}

// Landmarks of one face on a plain photo.
std::vector<cv::Point> _fit(face::AbstractFaceAligner const& aligner) {
  cv::Mat const photo(64, 64, CV_8UC3, cv::Scalar::all(128));
  std::vector<std::vector<cv::Point>> const landmarks =
      aligner.detectLandmarks(photo, {cv::RotatedRect({32, 32}, {40, 40}, 0)});
  return landmarks.empty() ? std::vector<cv::Point>{} : landmarks.front();
}

TEST(LandmarkModelFileTest, AFitFarOffLosesItsFaceNotThePhoto) {
  // Leaves far from their face, finite and within what the walk lets
  // through, put a fit's points thousands of face widths away: those points
  // sized the picture of the face's next fit, OpenCV asked for gigabytes and
  // the photo failed. Now such a face has no landmarks and no rectangle.
  SmallModel const& model = _smallModel();
  std::vector<std::pair<std::string, std::string>> far;
  for (int leaf = 0; leaf <= SmallModel::kSplits; ++leaf) {
    far.emplace_back("leaf " + std::to_string(leaf) + " of tree 0 of cascade 0",
                     SmallModel::leaf(100'000.0f));
  }
  qor::testing::TempFolder folder;
  std::filesystem::path const file = folder.path() / "model.dat";
  qor::testing::writeFile(file, model.edited(far));
  cv::Mat photo(900, 900, CV_8UC3);
  cv::randu(photo, 0, 256);
  std::string const outcome = _withinLimit([&] {
    std::string text;
    for (face::FaceTurn turn : {face::FaceTurn::SEARCHED, face::FaceTurn::GIVEN}) {
      text += qor::testing::errorText([&] {
        face::RotationalFaceAligner const aligner(file.string(), turn);
        std::vector<face::AlignedFace> const faces =
            aligner.align(photo, {cv::RotatedRect({450, 450}, {300, 300}, 0),
                                  cv::RotatedRect({200, 200}, {120, 120}, 30)});
        for (face::AlignedFace const& face : faces) {
          text += face::wasFitted(face) || !std::get<1>(face).empty() ? "fitted " : "lost ";
        }
      });
      text += "; ";
    }
    return text;
  });
  EXPECT_EQ(outcome, "lost lost (nothing thrown); lost lost (nothing thrown); ");
}

TEST(LandmarkModelFileTest, TheFormsDlibReadsLoadAndFit) {
  // The walk refuses only what dlib does not read or a fit cannot use: the
  // forms below, the small model as written and the real model pass it.
  SmallModel const& model = _smallModel();
  std::string const extraLeaf = SmallModel::leaf(0.5f / 256.0f);
  struct Form {
    std::string name;
    std::string bytes;
    std::size_t after = 0;  // bytes after the model
  };
  std::vector<Form> const forms = {
      {"as dlib writes it", model.bytes()},
      {"with bytes after the model", model.bytes() + "more", 4},
      {"a count in eight bytes, with the control bits dlib ignores",
       model.edited({{"forests count", std::string("\x78\x02\0\0\0\0\0\0\0", 9)}})},
      {"the initial shape's size in the older positive form",
       model.edited({{"initial shape size", _integer(136) + _integer(1)}})},
      {"thresholds in the old text form",
       model.edited({{"split 0 of tree 0 of cascade 0 threshold", "1 "},
                     {"split 1 of tree 0 of cascade 0 threshold", "-25 "}})},
      {"initial shape values at the ends of their span",
       model.edited({{"value 0 of the initial shape", _binary(-1, 0)},
                     {"value 1 of the initial shape", _binary(1, 1)}})},
      {"leaf values at the ends of their span and one too small for a float",
       model.edited({{"value 0 of leaf 0 of tree 0 of cascade 0", _binary(1'000'000, 0)},
                     {"value 1 of leaf 0 of tree 0 of cascade 0", "-1e6 "},
                     {"value 2 of leaf 0 of tree 0 of cascade 0", _binary(-5, -1100)}})},
      {"a threshold and a delta near the largest float",
       model.edited({{"split 1 of tree 1 of cascade 1 threshold", _binary(-0xFFFFFF, 104)},
                     {"delta 1 of cascade 0", _real(0.0f) + _binary(1, -2000)}})},
      {"a tree with more leaves than its splits reach",
       model.edited({{"tree 1 of cascade 1 leaves", _integer(5)},
                     {"leaf 3 of tree 1 of cascade 1",
                      model.item("leaf 3 of tree 1 of cascade 1") + extraLeaf}})},
  };
  qor::testing::TempFolder folder;
  int number = 0;
  for (Form const& form : forms) {
    SCOPED_TRACE(form.name);
    // Each a file of its own: a file read well once is not read again.
    std::filesystem::path const file = folder.path() / ("model-" + std::to_string(number++));
    qor::testing::writeFile(file, form.bytes);
    face::LandmarkModelLayout const layout = face::walkLandmarkModelFile(file.string());
    EXPECT_EQ(layout.parts, 68u);
    EXPECT_EQ(layout.cascades, 2u);
    EXPECT_EQ(layout.trees, 4u);
    EXPECT_EQ(layout.bytes, form.bytes.size() - form.after);
    face::RotationalFaceAligner const aligner(file.string());
    EXPECT_EQ(_fit(aligner).size(), 68u);
  }

  std::string const real = testing::landmarkModelPath();
  face::LandmarkModelLayout const layout = face::walkLandmarkModelFile(real);
  EXPECT_EQ(layout.parts, 68u);
  EXPECT_EQ(layout.cascades, 15u);
  EXPECT_EQ(layout.trees, 7500u);
  EXPECT_EQ(layout.bytes, std::filesystem::file_size(real));
  EXPECT_EQ(_fit(*testing::sharedAligner()).size(), 68u);
}

}  // namespace landmark_model_file_test
}  // namespace qor::algorithms
