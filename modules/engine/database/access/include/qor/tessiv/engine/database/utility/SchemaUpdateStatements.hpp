#pragma once

// The statements of each schema step that brings an engine database of an
// older release closer to the current schema. Each builder appends its
// statements (the last of which records its update marker) to `list`; it runs
// nothing. The three builders that drop and recreate a table that others
// reference set `disableForeignKeys` to true: their transaction must run with
// foreign-key enforcement off, or dropping the table would cascade. Plug-in
// names and versions are written into the text as given, without escaping;
// callers pass only names of loaded plug-ins. The rebuild steps end by
// creating the final table's indexes again (IF NOT EXISTS), so indexes of the
// old table never get lost with it.

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace qor::tessiv::utility {

void getUpdateQueriesImageAnnotationsDetachments(std::vector<std::string>& list);  // step 1
void getUpdateQueriesImageAnnotationsAttachments(std::vector<std::string>& list);  // step 2
void getUpdateQueriesPluginsVersions(                                              // step 3
    std::vector<std::string>& list, bool& disableForeignKeys,
    std::deque<std::pair<std::string, std::pair<int, int>>> const& pluginVersions);
void getUpdateQueriesRegionRelationsForeignKey(std::vector<std::string>& list,  // step 4
                                               bool& disableForeignKeys);
void getUpdateQueriesAnnotationRelationsPluginIdIndex(std::vector<std::string>& list);  // step 5
void getUpdateQueriesImagesAnnotationsAttachmentsRegionIdIndex(                         // step 6
    std::vector<std::string>& list);
void getUpdateQueriesAnnotationRelationsAnnotationIdIndex(  // step 7
    std::vector<std::string>& list);
// Step 8: rebuilds images without its former hash columns. Every photo keeps
// its id, URI and custom id and gets analysis status 2 when it has a plug-in
// relation, else 0 (what step 14 gives an older file).
void getUpdateQueriesImagesTableRemoveHashKeys(std::vector<std::string>& list,
                                               bool& disableForeignKeys);
void getUpdateQueriesRemoveForeignKeysAttachments(std::vector<std::string>& list);  // step 9
void getUpdateQueriesRemoveForeignKeysDetachments(std::vector<std::string>& list);  // step 10
void getUpdateQueriesCreateTableTessivInfo(std::vector<std::string>& list);         // step 11
void getUpdateQueriesAddColumnImagesCountToTableAnnotations(                        // step 12
    std::vector<std::string>& list);
void getUpdateQueriesRegionRelationsCoveringIndex(std::vector<std::string>& list);  // step 13
void getUpdateQueriesAddColumnAnalysisStatusToTableImages(                          // step 14
    std::vector<std::string>& list);
void getUpdateQueriesRemoveTessivInfoInferenceEngine(std::vector<std::string>& list);  // step 15
void getUpdateQueriesCorrectAnnotationConfidences(                                     // step 16
    std::vector<std::string>& list, std::string const& customTaggerName,
    std::string const& pictureTraitTaggerName);
void getUpdateQueriesImagesAnnotationsAttachmentsIndex(std::vector<std::string>& list);  // 17
void getUpdateQueriesImagesAnnotationsAttachmentsAnnotationIdIndex(                      // 18
    std::vector<std::string>& list);
void getUpdateQueriesRepairImagesCountInAnnotations(std::vector<std::string>& list);  // step 21
void getUpdateQueriesInitializeRepairBitcodes(                                        // step 22
    std::vector<std::string>& list, std::vector<std::string> pluginNames,
    std::string const& updateIdentifier, bool const& fillTable);
void getUpdateQueriesCreateTableDatabaseUserUpdateInfo(std::vector<std::string>& list);  // 23
void getUpdateQueriesRegionRelationsImageIdIndex(std::vector<std::string>& list);        // step 24
void getUpdateQueriesRegionsDetachments(std::vector<std::string>& list);                 // step 25

}  // namespace qor::tessiv::utility
