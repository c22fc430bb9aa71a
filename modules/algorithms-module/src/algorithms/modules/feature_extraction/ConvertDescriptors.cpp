#include "qor/algorithms/fe/ConvertDescriptors.hpp"

#include <opencv2/core.hpp>

namespace qor::algorithms::fe {

void descriptorsToMat(std::vector<Descriptor<float>> const& descriptors, cv::Mat& out) {
  if (descriptors.empty()) {
    out = cv::Mat();
    return;
  }
  out = cv::Mat(static_cast<int>(descriptors.size()),
                static_cast<int>(descriptors.front().values.size()), CV_32F);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    auto const& values = descriptors[i].values;
    // A header over the values, not a copy; the row target keeps its size
    // and type, so a descriptor of another length fails the copy.
    cv::Mat const row(1, static_cast<int>(values.size()), CV_32F,
                      const_cast<float*>(values.data()));
    row.copyTo(out.row(static_cast<int>(i)));
  }
}

void matToDescriptors(cv::Mat const& mat, std::vector<Descriptor<float>>& out) {
  CV_Assert(mat.channels() == 1);
  CV_Assert(mat.depth() == CV_32F);
  out.resize(static_cast<std::size_t>(mat.rows));
  for (int i = 0; i < mat.rows; ++i) {
    float const* const row = mat.ptr<float>(i);
    out[static_cast<std::size_t>(i)] = Descriptor<float>(std::vector<float>(row, row + mat.cols));
  }
}

}  // namespace qor::algorithms::fe
