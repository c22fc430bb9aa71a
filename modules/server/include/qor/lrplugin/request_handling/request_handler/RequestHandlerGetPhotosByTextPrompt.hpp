#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/GetPhotosByTextPromptRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The longest prompt searched, in bytes of UTF-8: some 40 words, several
// times a real prompt, and within what the translator takes (the shipped one
// refuses more than 256 tokens; its tokenizer makes no more tokens than
// bytes, falling back to one token a byte for text it does not know).
inline constexpr std::size_t MAX_PROMPT_LENGTH = 250;

// Searches photos by a typed description: English (language 1) as typed,
// German (2) through the text-processing library's translator "de_en",
// other languages refused with a std::runtime_error. A prompt longer than
// MAX_PROMPT_LENGTH, in either language, is refused with ErrorResponse 3
// before it is translated or encoded; so is a distance limit that is NaN. The translator is
// created once per process by the first initialize() from
// "./data/Translator" (relative to the working folder; a failed creation
// throws and is tried again by the next handler) and destroyed with the last
// handler object; the instance count is guarded by its own mutex. Refuses to
// run before initialize().
class RequestHandlerGetPhotosByTextPrompt final
    : public RequestHandler<GetPhotosByTextPromptRequest> {
 public:
  using RequestHandler::handleRequest;
  RequestHandlerGetPhotosByTextPrompt(std::shared_ptr<std::mutex> statusMutex,
                                      std::shared_ptr<Status> status,
                                      std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                      std::shared_ptr<RequestHandlerStatus> requestHandlerStatus);
  ~RequestHandlerGetPhotosByTextPrompt() override;
  RequestHandlerGetPhotosByTextPrompt(RequestHandlerGetPhotosByTextPrompt const&) = delete;
  RequestHandlerGetPhotosByTextPrompt& operator=(RequestHandlerGetPhotosByTextPrompt const&) =
      delete;

  std::string getName() const override { return "RequestHandlerGetPhotosByTextPrompt"; }
  int initialize() override;
  std::unique_ptr<BaseResponse> handleRequest(GetPhotosByTextPromptRequest const& request) override;

 private:
  static std::uint64_t instanceCount_;
  static std::mutex instanceCountMutex_;
  static std::once_flag translatorCreated_;
};

}  // namespace qor::lrplugin::request_handling::request_handler
