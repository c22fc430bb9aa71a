#pragma once

// The offline updates of an engine database of an older release (option -u).

#include <map>
#include <string>
#include <vector>

#include "Parameters.hpp"

namespace qor::lrplugin::update::database_update {

// The plug-in renames of the 1.2.6 step, old name to new name, in order.
std::vector<std::pair<std::string, std::string>> const& pluginRenames();
// The annotations of the three taggers that the 1.2.6 step relates to them.
std::map<std::string, std::vector<std::string>> const& annotationsByTagger();
// The feature-extractor plug-ins the Core ML step removes.
std::vector<std::string> const& coreMlRemovedFeatures();

// Renames the legacy plug-ins and relates the taggers' annotations to them
// (DatabaseUpdater). Throws the updater's TessivException.
void updateTo_1_2_6(std::string const& databaseFile);
// Migrates the file to the regions schema, keeping the old one at
// databaseFile + ".old" (DatabaseUpdater). Throws the updater's
// TessivException.
void updateTo_2_0(std::string const& databaseFile);
// Starts the engine on the file, removes the stored data of the networks'
// feature extractors and ends the engine. Throws std::runtime_error
// "database_update::updateToCoreML: api::initialize: " + the engine's text
// when the engine does not start, and "...: api::removePlugins: " + its text
// when the removal fails (the engine stays started then).
void updateToCoreML(std::string const& databaseFile, std::string const& apiLogFile);

}  // namespace qor::lrplugin::update::database_update

namespace qor::lrplugin::server {

// Runs the step of parameters.updateVersion on the database folder's
// "backend.db" and returns the exit code: 0 done, 11 an unknown step (error
// line "unknown version to update to: <text>"), 12 a failed step (error line
// with the failure's text; the updater leaves the files as they were). The
// updater's steps run with the engine's log stream "tessiv_log" registered
// as the engine registers it (log folder + "/tessiv_api").
int performUpdate(Parameters const& parameters);

}  // namespace qor::lrplugin::server
