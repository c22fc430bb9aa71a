#pragma once

#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/DrawPhotoFaceRegionsRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Outlines the frontal faces of a photo on an image file and writes the
// result as a JPEG file; answers OkayResponse. A photo the engine does not
// hold is answered with ErrorResponse 103 and nothing is read or written;
// every other failure is raised as a std::runtime_error. The output is written to a temporary file
// beside the target and renamed over it, so a failure leaves no partial file; a target naming a
// live database file is refused. Refuses to run before initialize().
class RequestHandlerDrawPhotoFaceRegions final
    : public RequestHandler<DrawPhotoFaceRegionsRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerDrawPhotoFaceRegions"; }
  std::unique_ptr<BaseResponse> handleRequest(DrawPhotoFaceRegionsRequest const& request) override;
};

// The drawing's sizes for an image of `width` x `height` pixels, from S, the
// larger side: base thickness B = nearest(S x 0.003), outline max(B / 2, 1),
// middle outline max(B / 4, 1), number thickness nearest(S x 0.002) (each at
// least 1), largest font scale S / 100 x 0.3.
struct FaceDrawingSizes {
  int base = 1;
  int outline = 1;
  int middleOutline = 1;
  int numberThickness = 1;
  float largestFontScale = 0.0F;
};
FaceDrawingSizes faceDrawingSizes(int width, int height);

}  // namespace qor::lrplugin::request_handling::request_handler
