#pragma once

// The statements that store the results of a photo's analysis: shared by the
// composers that register, complete and update a photo and by the one that
// stores a photo's annotations.

#include <string>
#include <string_view>
#include <vector>

#include "ComposerStatements.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite {

// Appends the statements that fail the transaction when the photo id looked
// up into temp_variables is empty: a photo deregistered or renamed while it
// was analysed gets nothing written, rather than rows without a photo.
inline void _appendRequireStoredImage(TransactionQueries& queries) {
  for (std::string_view const statement :
       {texts::kCreateRequiredImage, texts::kRequireImageId, texts::kClearRequiredImage}) {
    queries.queries.emplace_back(std::string(statement), QueryParameters{});
  }
}

// Appends to queries, in this order: the photo's relation to every plug-in;
// per region of regionFeaturesMap its regions row and relation (or, when
// existingRegionsMap holds its key, just that stored id), its descriptors,
// codes, the move of user attachments from its exchanged region and its tags;
// then the additional regions. The caller must already have created the
// key/value table and recorded the photo's id under 'image_id'. With
// respectUserAnnotations a tag is not linked where the user attached the
// same annotation to the region or detached it from the photo.
//
// Segmenters and taggers are looked up by name among plugins (the first entry
// of a name wins); an unknown one, or a name that may not be written into
// SQL, throws TessivException 100 and queries must then be discarded.
void _createAddUpdateOrCompleteImageQueries(TransactionQueries& queries,
                                            bool respectUserAnnotations,
                                            operations::PluginVersionList const& plugins,
                                            operations::TaggingResultMap const& taggingResultMap,
                                            operations::RegionFeaturesMap const& regionFeaturesMap,
                                            std::vector<RegionInfo> const& additionalRegions,
                                            operations::RegionIdMap const& existingRegionsMap,
                                            operations::RegionIdMap const& exchangeRegionsMap);

}  // namespace qor::tessiv::engine::database::sqlite
