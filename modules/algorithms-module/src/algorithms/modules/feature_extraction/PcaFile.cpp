#include "qor/algorithms/io/PcaFile.hpp"

#include <stdexcept>
#include <string>

namespace qor::algorithms::io {

cv::PCA loadPCA(char const* path) {
  cv::PCA pca;
  cv::FileStorage storage(path, cv::FileStorage::READ);
  storage["mean"] >> pca.mean;
  storage["eigenvalues"] >> pca.eigenvalues;
  storage["eigenvectors"] >> pca.eigenvectors;
  storage.release();
  // A value that is not a finite number would turn every descriptor projected
  // with the model into one, and every distance with it.
  for (cv::Mat const* matrix : {&pca.mean, &pca.eigenvalues, &pca.eigenvectors}) {
    if (!matrix->empty() && !cv::checkRange(*matrix)) {
      throw std::runtime_error("loadPCA: " + std::string(path) +
                               " holds a value that is not a finite number");
    }
  }
  return pca;
}

}  // namespace qor::algorithms::io
