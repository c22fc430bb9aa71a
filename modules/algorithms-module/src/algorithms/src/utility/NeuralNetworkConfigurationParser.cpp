/*
 * Turns a run of sibling XML nodes, each describing one neural network, into a map from network
 * name to built parameters. Each description node's children are visited in order, with comments
 * skipped. Each element name is looked up in a fixed table whose handler checks the element's text
 * and stores it in a draft, so a repeated element keeps its last value. After the last child, the
 * required fields are checked and the draft is built. Any refusal throws a runtime_error whose
 * message starts with the common prefix.
 */
#include "qor/algorithms/utility/NeuralNetworkConfigurationParser.hpp"
#include "qor/independent/Ascii.hpp"
#include "qor/independent/Processors.hpp"

#include <algorithm>
#include <stdexcept>

#include <libxml/tree.h>
#include <boost/filesystem/operations.hpp>
#include <boost/optional.hpp>

namespace qor::algorithms::utility {

namespace {

using misc::ColorSpace;
using misc::ResizeMethod;
using neural_net_interface::InferenceEngine;

// Messages, all behind the common prefix.
constexpr const char* PREFIX = "NeuralNetworkConfigurationParser - ";
constexpr const char* UNKNOWN_ENGINE = "Inference Engine unknown: '";
constexpr const char* NO_DEFINITION_FILE = "Parameter file does not exist: '";
constexpr const char* NO_MODEL_FILE = "Model file does not exist: '";
constexpr const char* NO_LABEL_FILE = "Label file does not exist: '";
constexpr const char* NO_PCA_FILE = "PCA file does not exist: '";
constexpr const char* BAD_RESIZE_METHOD = "Unsupported resize method '";
constexpr const char* BAD_COLOR_SPACE = "Unsupported color space '";
constexpr const char* BAD_BATCH_SIZE = "Batch size has to be > 0!";
constexpr const char* BAD_SIZE_BEFORE_PCA = "Feature size before PCA has to be > 0!";
constexpr const char* BAD_SIZE_AFTER_PCA = "Feature size after PCA has to be > 0!";
constexpr const char* UNKNOWN_ELEMENT = "Unknown element '";
constexpr const char* EMPTY_ELEMENT = "Element has no value: '";
constexpr const char* REQUIRED_FIELD = "Required field '";
constexpr const char* NOT_SET = "' not set!";
constexpr const char* NOT_SET_FOR = "' not set for '";
constexpr const char* DUPLICATE_NAME = "Can't specify neural net name '";
constexpr const char* DUPLICATE_NAME_TAIL = "' more than once!";

// Every refusal in this parser goes through here, so each message carries the same prefix; it
// never returns.
[[noreturn]] void _fail(const std::string& text) { throw std::runtime_error(PREFIX + text); }

// Names are compared byte for byte, so element names are case-sensitive; libxml names comment
// nodes "comment", which is how they are recognised below.
bool _named(const xmlNode* node, const char* name) {
  return xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name)) != 0;
}

// Returns the node itself or its first later sibling that is not a comment, or null when only
// comments remain or the start is null.
const xmlNode* _firstNonComment(const xmlNode* node) {
  while (node != nullptr && _named(node, "comment")) {
    node = node->next;
  }
  return node;
}

std::string _lowerCase(std::string const& text) { return independent::toLowerAscii(text); }

// A file counts as present unless the file system says "not found"; other
// file-system errors pass unchanged.
void _requireFile(const std::string& path, const char* text) {
  if (boost::filesystem::status(path).type() == boost::filesystem::file_not_found) {
    _fail(text + path + "'");
  }
}

// A negative count asks for one per processor.
unsigned _count(const std::string& value) {
  // std::stoi skips leading blanks and stops at the first non-digit, so "4x" reads as 4, while
  // text with no leading number throws std::invalid_argument.
  const int number = std::stoi(value, nullptr, 10);
  // Example: "-1" on a machine reporting 8 usable processors gives 8; the max keeps the result at
  // 1 or more even if the processor count reports 0.
  if (number < 0) {
    return std::max(1U, qor::independent::usableProcessors());
  }
  return static_cast<unsigned>(number);
}

unsigned _positive(const std::string& value, const char* text) {
  const int number = std::stoi(value, nullptr, 10);
  // Zero and negatives are refused with the caller's message, e.g. "0" for batch_size fails with
  // "Batch size has to be > 0!".
  if (number <= 0) {
    _fail(text);
  }
  return static_cast<unsigned>(number);
}

struct NetworkValues : misc::NeuralNetworkParameterDraft {
  boost::optional<std::string> name;
};

using Handler = void (*)(NetworkValues&, const std::string&);

struct ElementEntry {
  const char* name;
  Handler handle;
};

// One entry per element of a network description.
const ElementEntry ELEMENTS[] = {
    {"neural_net_name", [](NetworkValues& v, const std::string& s) { v.name = s; }},
    {"inference_engine",
     [](NetworkValues& v, const std::string& s) {
       // Engine names must match exactly, case included, unlike the resize method and color space
       // below, which are lowered first.
       if (s == "intel") {
         v.inferenceEngine = InferenceEngine::INTEL;
       } else if (s == "core-ml") {
         v.inferenceEngine = InferenceEngine::CORE_ML;
       } else if (s == "onnxruntime") {
         v.inferenceEngine = InferenceEngine::ONNX_RUNTIME;
       } else {
         _fail(UNKNOWN_ENGINE + s + "'");
       }
     }},
    {"definition_file",
     [](NetworkValues& v, const std::string& s) {
       // The existence check runs as the element is read, so a missing file stops the whole parse
       // at this element.
       _requireFile(s, NO_DEFINITION_FILE);
       v.definitionFile = s;
     }},
    {"model_file",
     [](NetworkValues& v, const std::string& s) {
       _requireFile(s, NO_MODEL_FILE);
       v.modelFile = s;
     }},
    {"resize_method",
     [](NetworkValues& v, const std::string& s) {
       // Lowering first lets "FILL" and "Fill" both select FILL; the refusal message shows the
       // lowered word.
       const std::string word = _lowerCase(s);
       if (word == "squash") {
         v.resizeMethod = ResizeMethod::SQUASH;
       } else if (word == "fill") {
         v.resizeMethod = ResizeMethod::FILL;
       } else if (word == "overflow") {
         v.resizeMethod = ResizeMethod::OVERFLOW;
       } else {
         _fail(BAD_RESIZE_METHOD + word + "'!");
       }
     }},
    {"color_space",
     [](NetworkValues& v, const std::string& s) {
       const std::string word = _lowerCase(s);
       if (word == "bgr") {
         v.colorSpace = ColorSpace::BGR;
       } else if (word == "rgb") {
         v.colorSpace = ColorSpace::RGB;
       } else if (word == "gray") {
         v.colorSpace = ColorSpace::GRAY;
       } else {
         _fail(BAD_COLOR_SPACE + word + "'!");
       }
     }},
    {"num_threads", [](NetworkValues& v, const std::string& s) { v.numThreads = _count(s); }},
    {"num_streams", [](NetworkValues& v, const std::string& s) { v.numStreams = _count(s); }},
    {"image_width",
     [](NetworkValues& v, const std::string& s) { v.imageWidth = std::stoi(s, nullptr, 10); }},
    {"image_height",
     [](NetworkValues& v, const std::string& s) { v.imageHeight = std::stoi(s, nullptr, 10); }},
    {"batch_size",
     [](NetworkValues& v, const std::string& s) { v.batchSize = _positive(s, BAD_BATCH_SIZE); }},
    {"label_file",
     [](NetworkValues& v, const std::string& s) {
       _requireFile(s, NO_LABEL_FILE);
       v.labelFile = s;
     }},
    {"rejection_class_index",
     [](NetworkValues& v, const std::string& s) {
       v.rejectionClassIndex = std::stoi(s, nullptr, 10);
     }},
    {"pca_file",
     [](NetworkValues& v, const std::string& s) {
       _requireFile(s, NO_PCA_FILE);
       v.pcaFile = s;
     }},
    {"feature_size_before_pca",
     [](NetworkValues& v, const std::string& s) {
       v.featureSizeBeforePca = _positive(s, BAD_SIZE_BEFORE_PCA);
     }},
    {"feature_size_after_pca",
     [](NetworkValues& v, const std::string& s) {
       v.featureSizeAfterPca = _positive(s, BAD_SIZE_AFTER_PCA);
     }},
    {"used_layer_tagger", [](NetworkValues& v, const std::string& s) { v.usedLayerTagger = s; }},
    {"used_layer_feature_extractor",
     [](NetworkValues& v, const std::string& s) { v.usedLayerFeatureExtractor = s; }},
};

// Linear scan of the table; a node whose name matches no entry is refused by name.
Handler _handlerOf(const xmlNode* element) {
  for (const ElementEntry& entry : ELEMENTS) {
    if (_named(element, entry.name)) {
      return entry.handle;
    }
  }
  _fail(UNKNOWN_ELEMENT + std::string(reinterpret_cast<const char*>(element->name)) + "'");
}

// The element's text. An element without text cannot be given a meaning, so
// it is refused by name rather than read as an empty value.
std::string _valueOf(const xmlNode* element) {
  // Only the first text or CDATA child counts; libxml gives an empty element no text child, so
  // "<model_file/>" fails here rather than storing an empty path.
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
        child->content != nullptr) {
      return reinterpret_cast<const char*>(child->content);
    }
  }
  _fail(EMPTY_ELEMENT + std::string(reinterpret_cast<const char*>(element->name)) + "'");
}

misc::NeuralNetworkParameters _finish(NetworkValues& v) {
  // The name is checked first because the later messages quote it.
  if (!v.name) {
    _fail(std::string(REQUIRED_FIELD) + "neural_net_name" + NOT_SET);
  }
  if (!v.numThreads) {
    _fail(std::string(REQUIRED_FIELD) + "num_threads" + NOT_SET);
  }
  if (!v.numStreams) {
    _fail(std::string(REQUIRED_FIELD) + "num_streams" + NOT_SET);
  }
  // A missing definition file is refused only for the INTEL engine; otherwise an empty path is
  // stored so the built parameters always carry one.
  if (!v.definitionFile) {
    if (v.inferenceEngine == InferenceEngine::INTEL) {
      _fail(std::string(REQUIRED_FIELD) + "definition_file" + NOT_SET_FOR + *v.name + "'!");
    }
    v.definitionFile = std::string();
  }
  if (!v.modelFile) {
    _fail(std::string(REQUIRED_FIELD) + "model_file" + NOT_SET_FOR + *v.name + "'!");
  }
  return v.build();
}

}  // namespace

// The node is taken by reference and moved past each description it consumes, so the caller sees
// where parsing stopped: null at a normal end, or the first description node with no non-comment
// children, which ends the parse early.
std::map<std::string, misc::NeuralNetworkParameters>
NeuralNetworkConfigurationParser::parseNeuralNetworkParameters(xmlNode*& node) {
  std::map<std::string, misc::NeuralNetworkParameters> result;
  while (node != nullptr) {
    const xmlNode* child = _firstNonComment(node->children);
    if (child == nullptr) {
      return result;
    }
    NetworkValues values;
    for (; child != nullptr; child = _firstNonComment(child->next)) {
      const Handler handle = _handlerOf(child);
      handle(values, _valueOf(child));
    }
    misc::NeuralNetworkParameters parameters = _finish(values);
    // Duplicates are looked for only after the description has passed every other check, so a
    // duplicate with errors of its own reports those first.
    if (result.find(*values.name) != result.end()) {
      _fail(DUPLICATE_NAME + *values.name + DUPLICATE_NAME_TAIL);
    }
    result.emplace(*values.name, std::move(parameters));
    // Comments between descriptions are skipped just as comments between elements are.
    node = node->next;
    while (node != nullptr && _named(node, "comment")) {
      node = node->next;
    }
  }
  return result;
}

}  // namespace qor::algorithms::utility
