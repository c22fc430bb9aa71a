#include "qor/algorithms/io/PcaFile.hpp"

namespace qor::algorithms::io {

cv::PCA loadPCA(char const* path) {
  cv::PCA pca;
  cv::FileStorage storage(path, cv::FileStorage::READ);
  storage["mean"] >> pca.mean;
  storage["eigenvalues"] >> pca.eigenvalues;
  storage["eigenvectors"] >> pca.eigenvectors;
  storage.release();
  return pca;
}

}  // namespace qor::algorithms::io
