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

// Where the leaves of a term look their names up: rows whose `key` (a
// column or a row value) is among `columns` of `table` rows of that
// annotation.
struct LeafLookup {
  std::string key;
  std::string columns;
  std::string table;
};

// (condition, annotation texts of the leaves). A name is tested as
// "<key> IN (SELECT <columns> FROM <table> WHERE annotation = ?N)", a NOT of
// a name with NOT IN, any other NOT as "NOT (...)". The plain names of a run
// of ANDs or ORs are tested together by one IN list (all of them: grouped by
// <columns> and counted), its negated names likewise; other operands are
// parenthesised, and more than 100 of them split into groups of 100, so that
// SQLite takes conditions of any length. Names are bound as text under the
// next numbers. A null term or an unknown kind throws TessivException 100.
std::pair<std::string, std::list<std::string>> buildTermString(
    std::shared_ptr<AnnotationTerm> const& term, LeafLookup const& lookup,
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
