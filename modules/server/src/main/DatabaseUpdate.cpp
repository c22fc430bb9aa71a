/*
 * Runs one named database migration and reports the result as a process exit code. performUpdate
 * maps the version string to one step. "1.2.6" renames legacy tagger plugins and adds their
 * annotation relations. "2.0" migrates the database to regions, passing the file name with .old
 * appended. "coreml" starts the engine, removes two feature plugins and terminates it. The first
 * two steps run with the engine's log stream registered. A TessivException or std::exception
 * becomes INTERNAL_ERROR, and an unknown version becomes BAD_PARAMETERS.
 */
#include "DatabaseUpdate.hpp"

#include <cstdint>
#include <stdexcept>

#include "EngineStart.hpp"
#include "MainTexts.hpp"
#include "ProcessExit.hpp"
#include "ServerLog.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/engine/EngineCalls.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/tessiv/tools/DatabaseUpdater.hpp"

namespace qor::lrplugin::update::database_update {

// clang-format off
std::vector<std::pair<std::string, std::string>> const& pluginRenames() {
  // Each pair is old plugin name, then new name, applied in this order.
  static std::vector<std::pair<std::string, std::string>> const renames = {
    {"PortraitLegacyTagger",     "PortraitTagger"},
    {"SceneContentLegacyTagger", "SceneContentTagger"}};
  return renames;
}

std::map<std::string, std::vector<std::string>> const& annotationsByTagger() {
  // Annotation names per tagger plugin. The keys use the names after the renames above, so these
  // relations must be added after renamePlugin has run.
  static std::map<std::string, std::vector<std::string>> const annotations = {
    {"ColorPaletteTagger", {
      "Red", "Orange", "Yellow", "Brown", "Green", "Gray", "LightBlue", "Blue", "Purple", "Pink",
      "White", "Black", "Dark", "Bright", "LowContrast", "HighContrast", "Colorful", "Dull",
      "Grayscale", "Color", "Sepia"}},
    {"PortraitTagger", {
      "Face", "No Face", "Male", "Female", "Smile", "No Smile", "Portrait Face", "Solo", "Duo",
      "Trio", "Group", "Crowd", "Baby", "Child", "Teenager", "Adult", "Elderly"}},
    {"SceneContentTagger", {
      "building", "temple", "window", "road", "playground", "windmill", "church_outdoor",
      "pyramid", "house", "stadium", "colloseum", "bridge", "street", "city_aerial", "castle",
      "tunnel", "skyscraper", "lighthouse", "sign", "church", "mosque", "door", "tower", "stairs",
      "bread", "pasta", "meat", "salad", "burger", "cake", "cheese", "sandwich", "tractor",
      "motorcycle", "bicycle", "helicopter", "car", "train", "airplane", "bus", "hotair_balloon",
      "ship", "tank", "crane", "beach", "tree", "flower", "desert", "field", "palm", "cave",
      "forest", "reef", "moon", "sky", "sun", "mushroom", "cactus", "canyon", "meadow", "ocean",
      "waterfall", "mountain", "lake", "fire", "statue", "fireworks", "snow", "text", "flag",
      "portrait_man", "portrait_child", "portrait_baby", "group_picture", "portrait_woman",
      "portrait_elderly", "human", "shark", "zebra", "kangaroo", "whale", "snake", "dog", "bird",
      "gorilla", "giraffe", "cow", "polar_bear", "elephant", "fish", "butterfly", "crocodile",
      "squirrel", "raccoon", "cat", "tiger", "monkey", "mouse", "rabbit", "turtle", "lion", "rat",
      "pig", "brown_black_bear", "hippo", "sheep", "dolphin", "panda", "frog", "horse"}}};
  return annotations;
}

std::vector<std::string> const& coreMlRemovedFeatures() {
  // Feature plugins removed by the coreml step.
  static std::vector<std::string> const features = {"SceneEmbeddingExtractor",
                                                    "FaceIdentityExtractor"};
  return features;
}
// clang-format on

void updateTo_1_2_6(std::string const& databaseFile) {
  qor::tessiv::tools::DatabaseUpdater updater(databaseFile);
  for (auto const& [oldName, newName] : pluginRenames()) updater.renamePlugin(oldName, newName);
  // Runs after the renames, because the map's keys PortraitTagger and SceneContentTagger only
  // exist once the renames are done.
  updater.addTableAnnotationsPluginsRelations(annotationsByTagger());
}

void updateTo_2_0(std::string const& databaseFile) {
  // The database path is both the first argument and the base of the second; for example,
  // /data/x.db and /data/x.db.old.
  qor::tessiv::tools::DatabaseUpdater::migrateToRegionsUpdate(databaseFile, databaseFile + ".old",
                                                              PLUGIN_PATH);
}

void updateToCoreML(std::string const& databaseFile, std::string const& apiLogFile) {
  // Starts the engine on the same database and API log; a failed start throws before any plugin is
  // removed.
  engine::EngineStatus const started =
      engine::initialize(engine::engineInitializationData(databaseFile, apiLogFile));
  if (started.code != engine::StatusCodes::SUCCESS) {
    throw std::runtime_error(std::string(server::texts::kCoreMlInitialize) + started.description);
  }
  engine::EngineStatus const removed = engine::removeFeaturePlugins(coreMlRemovedFeatures());
  // A failed removal throws with the engine's description appended to kCoreMlRemove.
  if (removed.code != engine::StatusCodes::SUCCESS) {
    throw std::runtime_error(std::string(server::texts::kCoreMlRemove) + removed.description);
  }
  engine::terminate();
}

}  // namespace qor::lrplugin::update::database_update

namespace qor::lrplugin::server {

namespace {

namespace update = qor::lrplugin::update::database_update;

// The engine's own log stream, registered as the engine registers it, while
// an updater step runs: the updater writes to it and registers none itself.
class EngineLogStream {
 public:
  // Drops any stream already under that name before registering, so exactly one stream of that
  // name exists while the step runs.
  explicit EngineLogStream(std::string const& baseName) {
    qor::logging::unregisterStreams(kStream);
    qor::logging::registerOfstream(kStream, baseName, /*append=*/true, kFileSize, kFileCount,
                                   kTypeMask);
  }
  // Unregistered on scope exit, also when the step throws.
  ~EngineLogStream() { qor::logging::unregisterStreams(kStream); }
  EngineLogStream(EngineLogStream const&) = delete;
  EngineLogStream& operator=(EngineLogStream const&) = delete;

 private:
  static constexpr char kStream[] = "tessiv_log";
  // As the engine's own: files of 4,096,000 bytes, 5 in rotation, errors only.
  static constexpr std::uint32_t kFileSize = 4096000;
  static constexpr std::uint32_t kFileCount = 5;
  static constexpr std::uint32_t kTypeMask = 1;
};

}  // namespace

int performUpdate(Parameters const& parameters) {
  std::string const& version = parameters.updateVersion;
  detail::logInfo(std::string(texts::kPerformUpdate) + version);
  // Both paths are built from the parameters; for example, databasePath /data gives /data/
  // followed by ENGINE_DATABASE_FILE.
  std::string const databaseFile = parameters.databasePath + "/" + ENGINE_DATABASE_FILE;
  std::string const apiLogFile = parameters.logPath + "/" + API_LOG_FILE_BASE;
  try {
    if (version == "1.2.6") {
      // Registered only for the duration of this step. The coreml step registers none here; it
      // passes the log file to the engine's initialization instead.
      EngineLogStream const stream(apiLogFile);
      update::updateTo_1_2_6(databaseFile);
    } else if (version == "2.0") {
      EngineLogStream const stream(apiLogFile);
      update::updateTo_2_0(databaseFile);
    } else if (version == "coreml") {
      update::updateToCoreML(databaseFile, apiLogFile);
    } else {
      detail::logError("main", "main", __LINE__, texts::kUnknownVersion, version);
      return BAD_PARAMETERS;
    }
  } catch (qor::tessiv::error_handling::TessivException const& e) {
    detail::logError(
        "main", "main", __LINE__,
        std::string(texts::kPerformUpdate) + version + std::string(texts::kUpdateFailed),
        e.description());
    return INTERNAL_ERROR;
  } catch (std::exception const& e) {
    detail::logError(
        "main", "main", __LINE__,
        std::string(texts::kPerformUpdate) + version + std::string(texts::kUpdateFailed), e.what());
    return INTERNAL_ERROR;
  }
  return OK;
}

}  // namespace qor::lrplugin::server
