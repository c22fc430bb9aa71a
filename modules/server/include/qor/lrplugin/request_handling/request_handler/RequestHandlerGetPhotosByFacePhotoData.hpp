#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosByFaceFeaturesRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Searches, or counts, the photos whose external face descriptor is near the
// one sent (one byte per component: 0 is -1, b is (b - 1) / 100).
class RequestHandlerGetPhotosByFacePhotoData final
    : public RequestHandler<GetPhotosByFaceFeaturesRequest> {
 public:
  using RequestHandler::handleRequest;
  using RequestHandler::RequestHandler;
  std::string getName() const override { return "RequestHandlerGetPhotosByFacePhotoData"; }
  std::unique_ptr<BaseResponse> handleRequest(
      GetPhotosByFaceFeaturesRequest const& request) override;
};

// The descriptor of the face-descriptor search: byte 0 is -1.0 (component
// missing), byte b is (b - 1) / 100.
std::vector<float> decodeFaceDescriptor(std::vector<std::uint8_t> const& bytes);

}  // namespace qor::lrplugin::request_handling::request_handler
