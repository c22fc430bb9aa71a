// The photo batches: types 1, 16, 28 and 55 share one entry form with small
// differences per type.

#include <algorithm>

#include "PayloadParsing.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/requests/CompletePhotosRequest.hpp"
#include "qor/lrplugin/request_handling/requests/ExtendedAnalysisRequest.hpp"
#include "qor/lrplugin/request_handling/requests/InitializePhotosRequest.hpp"
#include "qor/lrplugin/request_handling/requests/UpdatePhotosRequest.hpp"

namespace qor::lrplugin::request_handling {

namespace {

using detail::FrameReader;
using detail::numberOfPhotos;
using detail::parsePayload;
using detail::PayloadRefused;
using Frame = RequestParser::Frame;

// Which request an entry belongs to.
enum class EntryForm {
  registration,      // type 1: checks 5 bytes after the path, may carry an alias
  completion,        // type 16: checks 1 byte after the path
  update,            // type 28: no check
  extendedAnalysis,  // type 55: no check
};

// The crop block on the wire: x1, y1, x2, y2, angle, aspectRatio.
constexpr std::size_t CROP_BYTES = 6 * 4;
// The fewest bytes an entry takes: id, a one-byte path, three flag bytes and
// the crop flag.
constexpr std::size_t SMALLEST_ENTRY = 4 + 5 + 3 + 1;

UninitializedPhoto _readEntry(FrameReader& in, EntryForm form) {
  int const customId = in.value<int>();
  UninitializedPhoto photo(customId, in.string(/*allowEmpty=*/false));
  if (form == EntryForm::registration && in.remaining() < 5) {
    throw PayloadRefused(texts::kExpectedOrientationAndAlias);
  }
  if (form == EntryForm::completion && in.remaining() < 1) {
    throw PayloadRefused(texts::kExpectedOrientation);
  }
  photo.setExifOrientation(in.byte());
  photo.setIgnoreExifOrientation(in.boolean());
  photo.setConvertToGrayscale(in.boolean());
  // Any value but 0 announces one alias.
  if (form == EntryForm::registration && in.byte() != 0) {
    int const aliasId = in.value<int>();
    photo.setAlias(std::make_shared<UninitializedPhoto>(aliasId, in.string(/*allowEmpty=*/false)));
  }
  photo.setHasCropInfo(in.boolean());
  if (photo.hasCropInfo()) {
    if (in.remaining() < CROP_BYTES) {
      throw std::runtime_error(std::string(texts::kExpectedCropAt) + std::to_string(in.position()));
    }
    float const x1 = in.value<float>();
    float const y1 = in.value<float>();
    float const x2 = in.value<float>();
    float const y2 = in.value<float>();
    float const angle = in.value<float>();
    photo.setCropInfo(CropInfo(x1, x2, y1, y2, angle, in.value<float>()));
  }
  return photo;
}

// The count is not compared with the bytes left: the reads fail when they
// run out. Storage is reserved only for as many entries as those bytes hold.
std::vector<UninitializedPhoto> _readPhotos(FrameReader& in, EntryForm form) {
  std::uint32_t const count = in.value<std::uint32_t>();
  std::vector<UninitializedPhoto> photos;
  photos.reserve(std::min<std::size_t>(count, in.remaining() / SMALLEST_ENTRY));
  for (std::uint32_t i = 0; i < count; ++i) {
    photos.push_back(_readEntry(in, form));
  }
  return photos;
}

}  // namespace

std::shared_ptr<BaseRequest> RequestParser::parseInitializePhotoRequest(Frame const& frame,
                                                                        std::size_t offset) {
  return parsePayload<InitializePhotosRequest>(
      __func__, frame, offset, numberOfPhotos(4), [](auto& request, FrameReader& in) {
        request.setPhotos(_readPhotos(in, EntryForm::registration));
        request.setLimitParallelism(in.boolean());
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseCompletePhotoRequest(Frame const& frame,
                                                                      std::size_t offset) {
  return parsePayload<CompletePhotosRequest>(
      __func__, frame, offset, numberOfPhotos(4), [](auto& request, FrameReader& in) {
        request.setPhotos(_readPhotos(in, EntryForm::completion));
        request.setLimitParallelism(in.boolean());
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseUpdatePhotoRequest(Frame const& frame,
                                                                    std::size_t offset) {
  return parsePayload<UpdatePhotosRequest>(__func__, frame, offset, numberOfPhotos(4),
                                           [](auto& request, FrameReader& in) {
                                             request.setPhotos(_readPhotos(in, EntryForm::update));
                                             request.setFullUpdate(in.boolean());
                                             request.setLimitParallelism(in.boolean());
                                           });
}

std::shared_ptr<BaseRequest> RequestParser::parseExtendedAnalysisRequest(Frame const& frame,
                                                                         std::size_t offset) {
  return parsePayload<ExtendedAnalysisRequest>(
      __func__, frame, offset, numberOfPhotos(4), [](auto& request, FrameReader& in) {
        request.setPhotos(_readPhotos(in, EntryForm::extendedAnalysis));
      });
}

}  // namespace qor::lrplugin::request_handling
