// measure-colour-limits: the distances behind the limits of the colour
// features, measured on real photos with the built plug-ins and their data.
//
// Every photo of the sample's unrelated scenes (PACKAGES below: Debian's
// OpenCV samples and scikit-image's photos) is read with each of its edited
// copies (byte copy, JPEG quality 50, 90 % crop, half size, recolour;
// qor/tools/SamplePhotos.hpp). For each pair of a photo and one of its
// copies, and for each pair of pictures of two unrelated photos (originals
// and copies alike), it measures:
//   - the squared Euclidean distance of the colour-histogram descriptors
//     (ColorHistogramExtractor with the build's principal components), the
//     engine's "sqEuclideanDistance";
//   - the distance of their codes (the build's LevelHashMapper model, 128
//     bits in levels of 4 bits), the engine's "matchHashes";
//   - the structural dissimilarity of 32 x 32 grey thumbnails, as the
//     duplicate refinement compares them.
// It prints each distribution, proposes the three limits of both retrieval
// settings (the restrictive one between the near copies, byte copies,
// re-encodings and crops, and the closest unrelated pair, at least MARGIN
// below that pair, naming the near copies it gives up; the loose one admits
// every copy but reaches no farther than the median unrelated pair; the
// default one in between), and the share of each kind of pair each limit
// admits.
//
//   measure-colour-limits [plug-in base folder]
//
// Without a folder, the plug-ins beside the program (the build's bin folder).
// A package of photos that is not installed is fetched with apt-get download
// and unpacked into a cache folder (QOR_SAMPLE_PHOTO_CACHE, by default
// ~/.cache/qor-sample-photos), kept between runs; no photo is kept anywhere
// else.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/algorithms/misc/ImageClustering.hpp"
#include "qor/algorithms/misc/StructuralSimilarity.hpp"
#include "qor/tools/SamplePhotos.hpp"

namespace {

namespace fs = std::filesystem;
namespace algorithms = qor::algorithms;
namespace samples = qor::sample_photos;

// Photos of unrelated scenes by Debian package, each path inside the
// package's folder: of each series of one scene (the chessboard views, the
// stereo pairs, the two frames of a motion, a photo and its edited or cut-out
// version) one photo, and no drawing, map, rendered text or synthetic
// picture. Grey photos are in: a library holds them too. (dlib's example
// photos come in no Debian 12 package.)
struct Package {
  char const* name;
  char const* folder;
  std::vector<std::string> photos;
};

std::vector<Package> const PACKAGES = {
    {"opencv-doc",
     "usr/share/doc/opencv-doc/examples",
     {"data/Blender_Suzanne1.jpg",
      "data/HappyFish.jpg",
      "data/aero1.jpg",
      "data/aloeL.jpg",
      "data/apple.jpg",
      "data/baboon.jpg",
      "data/basketball1.png",
      "data/blox.jpg",
      "data/board.jpg",
      "data/box_in_scene.png",
      "data/building.jpg",
      "data/butterfly.jpg",
      "data/chicky_512.png",
      "data/ela_original.jpg",
      "data/fruits.jpg",
      "data/graf1.png",
      "data/home.jpg",
      "data/left.jpg",
      "data/left01.jpg",
      "data/leuvenA.jpg",
      "data/licenseplate_motion.jpg",
      "data/messi5.jpg",
      "data/orange.jpg",
      "data/pca_test1.jpg",
      "data/rubberwhale1.png",
      "data/smarties.png",
      "data/squirrel_cls.jpg",
      "data/starry_night.jpg",
      "data/stuff.jpg",
      "data/sudoku.png",
      "data/text_defocus.jpg",
      "alphamat/input_images/plant.jpg",
      "hfs/data/000.jpg",
      "hfs/data/001.jpg",
      "hfs/data/002.jpg",
      "text/scenetext01.jpg",
      "text/scenetext02.jpg",
      "text/scenetext03.jpg",
      "text/scenetext04.jpg",
      "text/scenetext05.jpg",
      "text/scenetext06.jpg"}},
    {"python3-skimage",
     "usr/lib/python3/dist-packages/skimage/data",
     {"astronaut.png", "brick.png", "camera.png", "cell.png", "chelsea.png", "clock_motion.png",
      "coffee.png", "coins.png", "grass.png", "gravel.png", "hubble_deep_field.jpg", "ihc.png",
      "moon.png", "motorcycle_left.png", "page.png", "retina.jpg", "rocket.jpg", "text.png"}},
};

// Where the files of `package` lie: the root folder when it is installed,
// otherwise a copy unpacked from the package into `cache` (apt-get download,
// dpkg-deb -x), made once. python3-skimage cannot be installed here: its
// python3-scipy asks for Boost 1.74's development packages, which cannot
// stand beside the 1.81 ones the build uses.
fs::path _filesOf(std::string const& package, fs::path const& cache) {
  std::string const installed =
      "dpkg-query -W -f='${Status}' " + package + " 2>/dev/null | grep -q 'install ok installed'";
  if (std::system(installed.c_str()) == 0) return "/";
  fs::path const root = cache / package;
  fs::path const done = root / ".unpacked";
  if (fs::exists(done)) return root;
  fs::create_directories(cache);
  std::string const fetch = "cd '" + cache.string() + "' && apt-get download -q " + package +
                            " >/dev/null && dpkg-deb -x " + package + "_*.deb '" + root.string() +
                            "' && rm -f " + package + "_*.deb";
  std::printf("fetching the Debian package %s into %s\n", package.c_str(), cache.c_str());
  if (std::system(fetch.c_str()) != 0) {
    throw std::runtime_error("cannot fetch the Debian package " + package);
  }
  std::ofstream{done};
  return root;
}

fs::path _cacheFolder() {
  if (char const* cache = std::getenv("QOR_SAMPLE_PHOTO_CACHE")) return cache;
  char const* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "/tmp") / ".cache" / "qor-sample-photos";
}

// Every photo of PACKAGES: its file and the name it is printed by.
std::vector<std::pair<fs::path, std::string>> _samplePhotos() {
  std::vector<std::pair<fs::path, std::string>> photos;
  fs::path const cache = _cacheFolder();
  for (Package const& package : PACKAGES) {
    fs::path const folder = _filesOf(package.name, cache) / package.folder;
    for (std::string const& photo : package.photos) {
      photos.emplace_back(folder / photo, fs::path(photo).filename().string());
    }
  }
  return photos;
}

constexpr unsigned CODE_BITS = 128;
constexpr unsigned LEVEL_BITS = 4;
constexpr int THUMBNAIL_SIDE = 32;

// The structural dissimilarity limits of the duplicate refinement's six
// strictness levels, exact to very loose.
constexpr float SSIM_LIMITS[] = {0.00008F, 0.00008F, 0.000105F, 0.00013F, 0.00028F, 0.00053F};

struct Features {
  std::vector<float> descriptor;
  std::vector<char> code;
  cv::Mat thumbnail;
};

struct Distances {
  double descriptor;
  double code;
  double dissimilarity;
  bool sameBucket;  // equal in the leading bits the fast duplicate search compares
};

// How far the restrictive limit stays below the closest unrelated pair of
// pictures, as a factor.
constexpr double MARGIN = 1.2;

// The leading code bits the fast duplicate search groups by at every level
// but "exact", which compares whole codes.
constexpr unsigned FAST_SEARCH_BITS = 18;

bool _sameLeadingBits(std::vector<char> const& a, std::vector<char> const& b, unsigned bits) {
  for (unsigned bit = 0; bit < bits; ++bit) {
    int const shift = 7 - static_cast<int>(bit % 8);
    if (((a[bit / 8] >> shift) & 1) != ((b[bit / 8] >> shift) & 1)) return false;
  }
  return true;
}

// The plug-ins as the edition configures them.
class Colour {
 public:
  explicit Colour(fs::path const& base) {
    std::string const data = (base / "data").string() + "/";
    algorithms::PluginParameters const parameters = {
        {"ColorHistogramExtractor",
         {{"PCA_FILE", data + "ColorHistogramExtractor/HSV_pca.yaml"},
          {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
          {"NINE_CELL_SEGMENTER", "NineCellSegmenter"}}}};
    segmenters_ = algorithms::loadPlugins<algorithms::segmentation::Segmenter>(
        {"WholeImageSegmenter", "NineCellSegmenter"}, base.string());
    extractor_ = algorithms::loadPlugins<algorithms::fe::FeatureExtractor>(
                     {"ColorHistogramExtractor"}, base.string())
                     .front();
    extractor_->setPluginParameters(parameters);
    extractor_->loadResources();
    mapper_ = algorithms::loadPlugins<algorithms::mapping::bitcodes::Mapper>(
                  {{"ColorHistogramExtractor", "LevelHashMapper"}}, base.string())
                  .at("ColorHistogramExtractor");
    mapper_->load((base / "bitcodePlugins" /
                   ("LevelHashMapper_ColorHistogramExtractor_C" + std::to_string(CODE_BITS) + "Q" +
                    std::to_string(LEVEL_BITS) + ".bc.model"))
                      .string());
  }

  Features of(std::vector<unsigned char> const& file) const {
    cv::Mat const picture = cv::imdecode(file, cv::IMREAD_COLOR);
    if (picture.empty()) throw std::runtime_error("a picture does not decode");
    algorithms::misc::ImageWrapper wrapper(picture);
    for (auto const& segmenter : segmenters_) segmenter->segment(wrapper);
    Features features;
    features.descriptor = extractor_->compute(wrapper).front().descriptor.values;
    features.code = mapper_->compute(features.descriptor);
    cv::Mat small;
    cv::Mat grey;
    cv::resize(picture, small, cv::Size(THUMBNAIL_SIDE, THUMBNAIL_SIDE), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(features.thumbnail, CV_32F, 1.0 / 255.0, 0.0);
    return features;
  }

 private:
  std::vector<std::shared_ptr<algorithms::segmentation::Segmenter>> segmenters_;
  std::shared_ptr<algorithms::fe::FeatureExtractor> extractor_;
  std::shared_ptr<algorithms::mapping::bitcodes::Mapper> mapper_;
};

Distances _between(Features const& a, Features const& b) {
  double squares = 0.0;
  for (std::size_t i = 0; i < a.descriptor.size(); ++i) {
    double const d = static_cast<double>(a.descriptor[i]) - b.descriptor[i];
    squares += d * d;
  }
  return {squares,
          static_cast<double>(
              algorithms::misc::matchHashes(a.code.data(), b.code.data(), CODE_BITS, LEVEL_BITS)),
          algorithms::misc::computeDSSIM(a.thumbnail, b.thumbnail),
          _sameLeadingBits(a.code, b.code, FAST_SEARCH_BITS)};
}

// Every picture clustered as the engine clusters photos by colour (Chinese
// whispers over the descriptors, 6 rounds, as the culling asks): the number
// of clusters that hold pictures of two photos, and of photos whose pictures
// end in more than one cluster.
struct Clustering {
  std::size_t mixed = 0;
  std::size_t split = 0;
  std::string mixes;  // the photos of each mixed cluster, "a+b, c+d"
};

Clustering _clustered(std::vector<std::vector<Features>> const& features,
                      std::vector<std::string> const& names, float limit) {
  std::unordered_map<algorithms::misc::RegionKey, std::vector<float>, algorithms::StringIdPairHash>
      descriptors;
  for (std::size_t p = 0; p < features.size(); ++p) {
    for (std::size_t k = 0; k < features[p].size(); ++k) {
      descriptors[{std::to_string(p), k}] = features[p][k].descriptor;
    }
  }
  auto const clusters =
      algorithms::misc::clusterImagesWithChineseWhispers(descriptors, limit, 6, {});
  Clustering result;
  std::map<std::string, std::size_t> clustersOfPhoto;
  for (auto const& cluster : clusters) {
    std::set<std::string> photos;
    for (auto const& [photo, picture] : cluster) photos.insert(photo);
    if (photos.size() > 1) {
      ++result.mixed;
      std::string mixed;
      for (std::string const& photo : photos) {
        mixed += (mixed.empty() ? "" : "+") + names[std::stoul(photo)];
      }
      result.mixes += (result.mixes.empty() ? "" : ", ") + mixed;
    }
    for (std::string const& photo : photos) ++clustersOfPhoto[photo];
  }
  for (auto const& [photo, count] : clustersOfPhoto) result.split += count > 1 ? 1 : 0;
  return result;
}

std::vector<unsigned char> _read(fs::path const& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value below which the share q of the sorted values lie.
double _quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  std::size_t const at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  return values[at];
}

double _share(std::vector<double> const& values, double limit) {
  auto const admitted =
      std::count_if(values.begin(), values.end(), [&](double v) { return v <= limit; });
  return static_cast<double>(admitted) / static_cast<double>(values.size());
}

// Two significant digits, rounded down or up.
double _rounded(double value, bool up) {
  if (value <= 0.0) return 0.0;
  double const scale = std::pow(10.0, std::floor(std::log10(value)) - 1.0);
  return (up ? std::ceil(value / scale) : std::floor(value / scale)) * scale;
}

struct Measure {
  char const* name;
  double Distances::*field;
  bool whole;  // integer distances
};

Measure const MEASURES[] = {
    {"descriptor (squared Euclidean)", &Distances::descriptor, false},
    {"code (matchHashes, 128 bits, 4-bit levels)", &Distances::code, true},
    {"thumbnail (structural dissimilarity)", &Distances::dissimilarity, false},
};

std::vector<double> _values(std::vector<Distances> const& pairs, double Distances::*field) {
  std::vector<double> values;
  for (Distances const& pair : pairs) values.push_back(pair.*field);
  return values;
}

void _printDistribution(char const* what, std::vector<double> const& values) {
  std::printf("  %-22s %6zu pairs  min %-10.4g median %-10.4g max %-10.4g\n", what, values.size(),
              _quantile(values, 0.0), _quantile(values, 0.5), _quantile(values, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    cv::setNumThreads(1);
    fs::path const base =
        argc > 1 ? fs::path(argv[1]) : fs::path(algorithms::getPluginBasePath("").string());
    Colour const colour(base);

    // features[photo][0] is the photo, [1 + k] its copy by kEdits[k].
    std::vector<std::vector<Features>> features;
    std::vector<std::string> names;
    for (auto const& [file, name] : _samplePhotos()) {
      names.push_back(name);
      std::vector<unsigned char> const bytes = _read(file);
      std::vector<Features> pictures{colour.of(bytes)};
      for (samples::Edit const edit : samples::kEdits) {
        pictures.push_back(
            colour.of(samples::edited(bytes, file.extension().string(), edit).bytes));
      }
      features.push_back(std::move(pictures));
    }

    std::map<samples::Edit, std::vector<Distances>> copies;
    std::vector<Distances> unrelated;
    std::vector<std::string> unrelatedNames;
    std::vector<std::pair<std::size_t, std::size_t>> unrelatedPhotos;
    auto const pictureName = [&names](std::size_t p, std::size_t k) {
      return names[p] + (k == 0
                             ? std::string()
                             : std::string(" (") + samples::editName(samples::kEdits[k - 1]) + ")");
    };
    for (std::size_t p = 0; p < features.size(); ++p) {
      for (std::size_t k = 0; k < samples::kEdits.size(); ++k) {
        copies[samples::kEdits[k]].push_back(_between(features[p][0], features[p][1 + k]));
      }
      for (std::size_t o = p + 1; o < features.size(); ++o) {
        for (std::size_t a = 0; a < features[p].size(); ++a) {
          for (std::size_t b = 0; b < features[o].size(); ++b) {
            unrelated.push_back(_between(features[p][a], features[o][b]));
            unrelatedNames.push_back(pictureName(p, a) + " / " + pictureName(o, b));
            unrelatedPhotos.emplace_back(p, o);
          }
        }
      }
    }

    std::printf(
        "%zu photos of opencv-doc and python3-skimage, %zu edits each; plug-ins and models "
        "of %s\n\n",
        features.size(), samples::kEdits.size(), base.string().c_str());
    for (Measure const& measure : MEASURES) {
      std::printf("%s\n", measure.name);
      std::vector<double> near;  // byte copies, re-encodings and crops
      std::vector<std::string> nearNames;
      std::vector<double> every;
      for (std::size_t k = 0; k < samples::kEdits.size(); ++k) {
        samples::Edit const edit = samples::kEdits[k];
        std::vector<double> const values = _values(copies[edit], measure.field);
        _printDistribution(samples::editName(edit), values);
        every.insert(every.end(), values.begin(), values.end());
        if (edit == samples::Edit::ByteCopy || edit == samples::Edit::Reencoded ||
            edit == samples::Edit::Cropped) {
          near.insert(near.end(), values.begin(), values.end());
          for (std::size_t p = 0; p < values.size(); ++p) {
            nearNames.push_back(pictureName(p, 1 + k));
          }
        }
      }
      std::vector<double> const apart = _values(unrelated, measure.field);
      _printDistribution("unrelated", apart);
      std::printf("  unrelated quantiles: 0.1 %% %.4g, 1 %% %.4g, 5 %% %.4g\n",
                  _quantile(apart, 0.001), _quantile(apart, 0.01), _quantile(apart, 0.05));
      // The closest pair of pictures of each of the five closest pairs of
      // photos, and the farthest near copies.
      std::vector<std::size_t> order(apart.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(),
                [&](std::size_t a, std::size_t b) { return apart[a] < apart[b]; });
      std::set<std::pair<std::size_t, std::size_t>> shown;
      for (std::size_t i = 0; i < order.size() && shown.size() < 5; ++i) {
        if (!shown.insert(unrelatedPhotos[order[i]]).second) continue;
        std::printf("  closest unrelated: %.4g %s\n", apart[order[i]],
                    unrelatedNames[order[i]].c_str());
      }
      std::vector<std::size_t> far(near.size());
      for (std::size_t i = 0; i < far.size(); ++i) far[i] = i;
      std::partial_sort(far.begin(), far.begin() + 3, far.end(),
                        [&](std::size_t a, std::size_t b) { return near[a] > near[b]; });
      for (std::size_t i = 0; i < 3; ++i) {
        std::printf("  farthest near copy: %.4g %s\n", near[far[i]], nearNames[far[i]].c_str());
      }

      std::vector<std::pair<char const*, double>> limits;
      if (measure.field == &Distances::dissimilarity) {
        char const* const names[] = {"exact",  "very strict", "strict",
                                     "medium", "loose",       "very loose"};
        for (std::size_t i = 0; i < std::size(SSIM_LIMITS); ++i) {
          limits.emplace_back(names[i], SSIM_LIMITS[i]);
        }
      } else {
        double const nearest = _quantile(near, 1.0);
        double const closest = _quantile(apart, 0.0);
        double const farthest = _quantile(every, 1.0);
        // Between the farthest near copy and the closest unrelated pair, but
        // at least the margin below that pair: a larger sample finds closer
        // unrelated pairs than a smaller one, so the closest measured is no
        // bound. Near copies beyond the limit are given up, and named.
        double const halfway =
            measure.whole
                ? std::floor((nearest + closest) / 2.0)
                : _rounded(std::sqrt(std::max(nearest, closest / 100.0) * closest), false);
        double const kept =
            measure.whole ? std::floor(closest / MARGIN) : _rounded(closest / MARGIN, false);
        double const restrictive = std::min(halfway, kept);
        for (std::size_t i = 0; i < near.size(); ++i) {
          if (near[i] > restrictive) {
            std::printf("  given up at the restrictive limit: %.4g %s\n", near[i],
                        nearNames[i].c_str());
          }
        }
        // Every copy, hue turns included, unless that would reach past the
        // median unrelated pair: a limit that admits most unrelated pairs no
        // longer tells photos apart (clustering at it makes one cluster).
        double const median = _quantile(apart, 0.5);
        double const loose =
            measure.whole ? std::min(std::ceil(farthest * 1.1), std::floor(median))
                          : std::min(_rounded(farthest * 1.1, true), _rounded(median, false));
        double const middle = measure.whole ? std::round(std::sqrt(restrictive * loose))
                                            : _rounded(std::sqrt(restrictive * loose), false);
        limits = {{"restrictive", restrictive}, {"default", middle}, {"loose", loose}};
      }
      for (auto const& [name, limit] : limits) {
        std::printf("  %-12s %-10.4g admits", name, limit);
        for (samples::Edit const edit : samples::kEdits) {
          std::printf(" %s %.0f %%,", samples::editName(edit),
                      100.0 * _share(_values(copies[edit], measure.field), limit));
        }
        std::printf(" unrelated %.2f %%\n", 100.0 * _share(apart, limit));
        if (measure.field == &Distances::descriptor) {
          Clustering const clustering = _clustered(features, names, static_cast<float>(limit));
          std::printf(
              "  %-12s clustering every picture: %zu clusters mix photos (%s), %zu "
              "photos are split\n",
              "", clustering.mixed, clustering.mixes.c_str(), clustering.split);
        }
      }
      std::printf("\n");
    }
    std::printf("fast duplicate search, leading %u code bits equal:", FAST_SEARCH_BITS);
    for (samples::Edit const edit : samples::kEdits) {
      auto const& pairs = copies[edit];
      auto const same = std::count_if(pairs.begin(), pairs.end(),
                                      [](Distances const& d) { return d.sameBucket; });
      std::printf(" %s %.0f %%,", samples::editName(edit),
                  100.0 * static_cast<double>(same) / static_cast<double>(pairs.size()));
    }
    auto const sameApart = std::count_if(unrelated.begin(), unrelated.end(),
                                         [](Distances const& d) { return d.sameBucket; });
    std::printf(" unrelated %.2f %%\n",
                100.0 * static_cast<double>(sameApart) / static_cast<double>(unrelated.size()));
  } catch (std::exception const& error) {
    std::cerr << "measure-colour-limits: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
