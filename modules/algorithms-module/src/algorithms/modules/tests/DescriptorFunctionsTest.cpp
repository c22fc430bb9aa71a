// Descriptor lists as matrices, vector norms and the PCA file.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"
#include "qor/algorithms/fe/ConvertDescriptors.hpp"
#include "qor/algorithms/io/PcaFile.hpp"
#include "qor/algorithms/la/LinearAlgebra.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace descriptor_functions_test {

using fe::Descriptor;

TEST(ConvertDescriptorsTest, ListToMatrixAndBackKeepsTheValues) {
  // Three descriptors of 76 values each become a 3 x 76 single-channel float matrix, one row per
  // descriptor.
  std::vector<Descriptor<float>> descriptors;
  for (int d = 0; d < 3; ++d) {
    std::vector<float> values(76);
    for (int i = 0; i < 76; ++i) values[i] = static_cast<float>(d * 100 + i) / 7.0f;
    descriptors.emplace_back(values);
  }
  cv::Mat matrix;
  fe::descriptorsToMat(descriptors, matrix);
  EXPECT_EQ(matrix.rows, 3);
  EXPECT_EQ(matrix.cols, 76);
  EXPECT_EQ(matrix.type(), CV_32FC1);

  // The target starts with five descriptors, one of them with reserved set to 9. The conversion
  // replaces the whole list: three descriptors remain, each with reserved 0.
  std::vector<Descriptor<float>> back(5, Descriptor<float>({1.0f}));
  back[0].reserved = 9;
  fe::matToDescriptors(matrix, back);
  ASSERT_EQ(back.size(), 3u);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(back[d].values, descriptors[d].values);
    EXPECT_EQ(back[d].reserved, 0u);
  }
}

TEST(ConvertDescriptorsTest, EmptyListsAndMatricesStayEmpty) {
  cv::Mat matrix(2, 2, CV_32F);
  // An empty list clears even a matrix that already has values.
  fe::descriptorsToMat({}, matrix);
  EXPECT_TRUE(matrix.empty());
  std::vector<Descriptor<float>> descriptors(2);
  fe::matToDescriptors(cv::Mat(0, 0, CV_32F), descriptors);
  EXPECT_TRUE(descriptors.empty());
}

TEST(ConvertDescriptorsTest, RefusesOtherMatricesAndUnequalLengths) {
  std::vector<Descriptor<float>> descriptors(1, Descriptor<float>({1.0f}));
  // The failed checks surface as text that contains the asserted condition.
  std::string const wrongDepth =
      testing::errorText([&] { fe::matToDescriptors(cv::Mat(2, 2, CV_64F), descriptors); });
  EXPECT_NE(wrongDepth.find("mat.depth() == CV_32F"), std::string::npos) << wrongDepth;
  std::string const wrongChannels =
      testing::errorText([&] { fe::matToDescriptors(cv::Mat(2, 2, CV_64FC3), descriptors); });
  EXPECT_NE(wrongChannels.find("mat.channels() == 1"), std::string::npos) << wrongChannels;
  EXPECT_NE(wrongChannels.find("matToDescriptors"), std::string::npos) << wrongChannels;
  // A refused matrix leaves the target list as it was.
  EXPECT_EQ(descriptors.size(), 1u);

  cv::Mat matrix;
  // Rows of 2 and 3 values cannot form one matrix.
  EXPECT_THROW(
      fe::descriptorsToMat({Descriptor<float>({1, 2}), Descriptor<float>({1, 2, 3})}, matrix),
      cv::Exception);
}

TEST(LinearAlgebraTest, NormsAndDotProducts) {
  struct NormCase {
    std::vector<float> values;
    float l1;
    std::vector<float> afterL1;
    float l2;
    std::vector<float> afterL2;
  };
  // clang-format off
  NormCase const cases[] = {
      {{1, -3},  4, {0.25f, -0.75f}, std::sqrt(10.0f), {1 / std::sqrt(10.0f), -3 / std::sqrt(10.0f)}},
      {{3, 4},   7, {3 / 7.0f, 4 / 7.0f}, 5, {0.6f, 0.8f}},
      {{0, 0},   0, {0, 0}, 0, {0, 0}},
      {{},       0, {}, 0, {}},
  };
  // clang-format on
  for (NormCase const& c : cases) {
    std::vector<float> l1 = c.values;
    std::vector<float> l2 = c.values;
    EXPECT_FLOAT_EQ(la::normalizeL1(l1), c.l1);
    EXPECT_FLOAT_EQ(la::normalizeL2(l2), c.l2);
    ASSERT_EQ(l1.size(), c.afterL1.size());
    for (std::size_t i = 0; i < l1.size(); ++i) {
      EXPECT_FLOAT_EQ(l1[i], c.afterL1[i]);
      EXPECT_FLOAT_EQ(l2[i], c.afterL2[i]);
    }
  }
  EXPECT_EQ(la::dot({}, {1, 2, 3}), 0.0f);
  // Only the overlapping length counts: 1 * 3 + 2 * 4 = 11. An empty vector gives 0.
  EXPECT_EQ(la::dot({1, 2}, {3, 4, 5}), 11.0f);
}

TEST(PcaFileTest, ReadsTheThreeMatricesAndLeavesMissingOnesEmpty) {
  qor::testing::TempFolder folder("pca-file");
  std::string const file = (folder.path() / "model.yaml").string();
  {
    cv::FileStorage storage(file, cv::FileStorage::WRITE);
    cv::Mat const eigenvalues = (cv::Mat_<float>(2, 1) << 3, 1);
    cv::Mat const mean = (cv::Mat_<float>(1, 3) << 1, 2, 3);
    cv::Mat const eigenvectors = (cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0);
    // The matrices are written in an order different from the one they are read in, so loadPCA has
    // to find them by name.
    storage << "eigenvalues" << eigenvalues << "mean" << mean << "eigenvectors" << eigenvectors;
  }
  cv::PCA const pca = io::loadPCA(file.c_str());
  EXPECT_EQ(pca.eigenvalues.rows, 2);
  cv::Mat const sample = (cv::Mat_<float>(1, 3) << 2, 4, 9);
  // Subtracting the mean (1, 2, 3) from (2, 4, 9) leaves (1, 2, 6). The two eigenvector rows pick
  // out its first two values, 1 and 2.
  cv::Mat const projected = pca.project(sample);
  EXPECT_EQ(projected.at<float>(0, 0), 1.0f);
  EXPECT_EQ(projected.at<float>(0, 1), 2.0f);

  // A missing file throws nothing here and gives an empty PCA.
  cv::PCA const missing = io::loadPCA((folder.path() / "absent.yaml").string().c_str());
  EXPECT_TRUE(missing.mean.empty());
  EXPECT_TRUE(missing.eigenvalues.empty());
  EXPECT_TRUE(missing.eigenvectors.empty());
}

// A model with a value that is not a finite number was taken, and every
// descriptor projected with it became one.
TEST(PcaFileTest, RefusesAMatrixWithAValueThatIsNotFinite) {
  qor::testing::TempFolder folder("pca-file");
  std::string const file = (folder.path() / "model.yaml").string();
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  struct BadCase {
    char const* matrix;
    float value;
  };
  // Each case puts one non-finite value into one matrix at (0, 0) and leaves the other two valid.
  for (BadCase const& c :
       {BadCase{"mean", nan}, BadCase{"eigenvalues", inf}, BadCase{"eigenvectors", -inf}}) {
    cv::Mat eigenvalues = (cv::Mat_<float>(2, 1) << 3, 1);
    cv::Mat mean = (cv::Mat_<float>(1, 3) << 1, 2, 3);
    cv::Mat eigenvectors = (cv::Mat_<float>(2, 3) << 1, 0, 0, 0, 1, 0);
    cv::Mat& bad = std::string(c.matrix) == "mean"          ? mean
                   : std::string(c.matrix) == "eigenvalues" ? eigenvalues
                                                            : eigenvectors;
    bad.at<float>(0, 0) = c.value;
    {
      cv::FileStorage storage(file, cv::FileStorage::WRITE);
      storage << "eigenvalues" << eigenvalues << "mean" << mean << "eigenvectors" << eigenvectors;
    }
    EXPECT_EQ(testing::errorText([&] { io::loadPCA(file.c_str()); }),
              "loadPCA: " + file + " holds a value that is not a finite number")
        << c.matrix;
  }
}

}  // namespace descriptor_functions_test
}  // namespace qor::algorithms
