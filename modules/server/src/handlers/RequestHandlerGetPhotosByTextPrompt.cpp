/*
 * Searches photos by a free-text prompt, translating German prompts to English through one shared
 * translator held by the nlp Manager singleton. initialize creates the translator once per process
 * via std::call_once. A static instance counter guarded by a mutex lets the last destroyed handler
 * remove the translator again. handleRequest checks the prompt length and distance limit, picks
 * the text by language code, and hands it to getImagesByTextDescription with the scene embedding
 * extractor and the photo id filter.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByTextPrompt.hpp"

#include <algorithm>
#include <stdexcept>

#include "HandlerTexts.hpp"
#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/nlp/Manager.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// These are the language codes accepted from the request; any other value makes handleRequest
// throw.
constexpr int _english = 1;
constexpr int _german = 2;

// Turns the nlp status code enum into its integer as text, for log messages.
std::string _code(qor::nlp::error_handling::StatusResult const& status) {
  return std::to_string(static_cast<int>(status.code));
}

// Queries the manager's current translator keys on every call, so the result reflects creation and
// destruction done by any handler.
bool _translatorAvailable() {
  auto const keys = qor::nlp::Manager::instance().getAvailableTranslators();
  return std::find(keys.begin(), keys.end(), texts::kTranslatorKey) != keys.end();
}

// Throws on failure. std::call_once then leaves the once flag unset, so a later initialize tries
// again.
void _createTranslator() {
  auto& manager = qor::nlp::Manager::instance();
  auto const created = manager.createTranslator(std::string(texts::kTranslatorKey),
                                                std::string(texts::kTranslatorFolder));
  if (created.code != qor::nlp::error_handling::StatusCode::SUCCESS) {
    throw std::runtime_error(joined(texts::kCreateTranslatorFailed,
                                    texts::codeAndMessage(_code(created), created.message)));
  }
  // Builds a comma-separated key list for the log; keys a and b give 'a, b', and the closing
  // bracket is appended after it.
  std::string keys;
  for (std::string const& key : manager.getAvailableTranslators()) {
    keys += (keys.empty() ? "" : ", ") + key;
  }
  detail::logInfo(std::string(texts::kTranslatorsInitialized) + keys + "]");
  // A successful createTranslator status is not taken as enough; the key must also show up in the
  // available list afterwards.
  if (!_translatorAvailable()) {
    throw std::runtime_error(std::string(texts::kTranslatorNotCreated) +
                             std::string(texts::kTranslatorKey));
  }
}

}  // namespace

// Counts live handlers across all threads and is read by the destructor. Both the constructor and
// the destructor change it only under instanceCountMutex_.
std::uint64_t RequestHandlerGetPhotosByTextPrompt::instanceCount_ = 0;
std::mutex RequestHandlerGetPhotosByTextPrompt::instanceCountMutex_;
// Shared by all instances, so the translator is created at most once however many handlers
// initialize.
std::once_flag RequestHandlerGetPhotosByTextPrompt::translatorCreated_;

RequestHandlerGetPhotosByTextPrompt::RequestHandlerGetPhotosByTextPrompt(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus)
    : RequestHandler(std::move(statusMutex), std::move(status),
                     std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus)) {
  std::lock_guard<std::mutex> lock(instanceCountMutex_);
  ++instanceCount_;
}

RequestHandlerGetPhotosByTextPrompt::~RequestHandlerGetPhotosByTextPrompt() {
  std::lock_guard<std::mutex> lock(instanceCountMutex_);
  // Only the handler that brings the count to zero destroys the translator. A failure is logged
  // rather than thrown because this runs in a destructor.
  if (--instanceCount_ != 0) return;
  auto const destroyed =
      qor::nlp::Manager::instance().destroyTranslator(std::string(texts::kTranslatorKey));
  if (destroyed.code != qor::nlp::error_handling::StatusCode::SUCCESS) {
    detail::logError(getName().c_str(), "~RequestHandlerGetPhotosByTextPrompt", __LINE__,
                     texts::kDestroyTranslatorFailed,
                     texts::codeAndMessage(_code(destroyed), destroyed.message));
  }
}

int RequestHandlerGetPhotosByTextPrompt::initialize() {
  // Translator creation comes before base initialization; if it throws, RequestHandler::initialize
  // is not reached.
  std::call_once(translatorCreated_, _createTranslator);
  return RequestHandler::initialize();
}

std::unique_ptr<BaseResponse> RequestHandlerGetPhotosByTextPrompt::handleRequest(
    GetPhotosByTextPromptRequest const& request) {
  checkInitialized();
  // Longer prompts cost the tokenizers time for text the encoder would cut.
  if (request.text().size() > MAX_PROMPT_LENGTH) {
    detail::logError(getName(), "handleRequest", __LINE__,
                     texts::promptTooLong(request.text().size(), MAX_PROMPT_LENGTH));
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  // An unusable limit yields an empty optional, and the prepared error reply is returned.
  std::optional<float> const distanceLimit = engineDistanceLimit(request.distanceLimit());
  if (!distanceLimit) return badDistanceLimitResponse(request, getName());
  std::string text;
  if (request.language() == _english) {
    text = request.text();
  } else if (request.language() == _german) {
    // Availability is checked on every German request, so a missing translator gives
    // UNEXPECTED_ERROR instead of a failed translate call.
    if (!_translatorAvailable()) {
      detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kTranslatorNotAvailable,
                       texts::kTranslatorKey);
      return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
    }
    auto const [status, translation] =
        qor::nlp::Manager::instance().translate(std::string(texts::kTranslatorKey), request.text());
    if (status.code != qor::nlp::error_handling::StatusCode::SUCCESS) {
      detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kTranslateFailed,
                       texts::codeAndMessage(_code(status), status.message));
      return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
    }
    text = translation;
  } else {
    // An unknown language code raises an exception instead of returning an error reply, and the
    // code is quoted in the message.
    throw std::runtime_error(std::string(texts::kUnknownLanguage) +
                             ("\"" + std::to_string(request.language())) + "\"");
  }
  // Only the chosen text reaches the engine, so a German prompt is searched by its translation
  // alone. Custom ids are requested for the results.
  auto const found = api::getImagesByTextDescription(api::GetImagesByTextDescriptionData(
      text, std::string(plugin_names::kSceneEmbeddingExtractor), request.limit(),
      /*useBitcodes=*/false,
      /*getCustomId=*/true, nullptr, *distanceLimit, customIdsOf(request.searchPhotoIds())));
  if (found->status.statusCode != 0) {
    return common_requests::createErrorResponse(found->status, request, getName(),
                                                texts::kApiGetImages);
  }
  return firstListResponse(request, *found, getName());
}

}  // namespace qor::lrplugin::request_handling::request_handler
