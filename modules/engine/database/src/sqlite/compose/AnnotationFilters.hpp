#pragma once

// Keyword terms as SQL: the condition of a term tree, its annotation texts,
// and the sub-selects of the photos, or of the (photo, region) pairs of a
// segmenter, that satisfy a term. Every annotation text is bound as a text
// parameter under the next number of the statement being built.

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite {

// (condition, annotation texts left to right). A simple term becomes
// simplePrefix + "?N" + simpleSuffix, a NOT of a simple term notPrefix + "?N"
// + notSuffix, any other NOT "NOT (...)"; AND and OR operands are
// parenthesised unless they are of the same kind. A null term or an unknown
// kind throws TessivException 100.
std::pair<std::string, std::list<std::string>> buildTermString(
    std::shared_ptr<AnnotationTerm> const& term, std::string const& simplePrefix,
    std::string const& simpleSuffix, std::string const& notPrefix, std::string const& notSuffix,
    QueryParameters& parameters, int& index);

// The annotation texts of the term left to right, without the negated ones
// when skipNegated. A null term or an unknown kind throws TessivException 100.
std::list<std::string> buildPlainAnnotationList(std::shared_ptr<AnnotationTerm> const& term,
                                                bool skipNegated);

// A SELECT of image_id: the photos that satisfy term (any photo when it is
// null; only photos with tag relations otherwise), among customIds when not
// empty, and with at least minRegionCount regions of the segmenter when both
// are given.
std::string filterImages(std::shared_ptr<AnnotationTerm> const& term,
                         std::deque<unsigned long long> const& customIds, unsigned minRegionCount,
                         std::string const& segmenter, QueryParameters& parameters, int& index);

// A SELECT of (image_id, region_id): the regions of the segmenter whose photo
// passes filterImages(imageTerm, ...) and which, when regionTerm is not null,
// satisfy regionTerm by their own tag relations.
std::string filterRegions(std::string const& segmenter,
                          std::shared_ptr<AnnotationTerm> const& regionTerm,
                          std::shared_ptr<AnnotationTerm> const& imageTerm,
                          std::deque<unsigned long long> const& customIds, unsigned minRegionCount,
                          std::string const& minRegionSegmenter, QueryParameters& parameters,
                          int& index);

}  // namespace qor::tessiv::engine::database::sqlite
