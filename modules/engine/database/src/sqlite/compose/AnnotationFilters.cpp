/*
 * Turns trees of annotation terms into SQLite conditions and the sub-selects built on them.
 * buildTermString flattens each run of ANDs or ORs with _chainOperands and tests its plain and
 * negated names in batches through _namesTest. It recurses only into operands of another kind and
 * joins the parts with _joinShallow to keep nesting shallow. filterImages and filterRegions wrap
 * the condition in common table expressions whose inner IN list binds every name the condition
 * uses a second time. The parameters and index passed through every builder keep parameter numbers
 * distinct across one statement.
 */
#include "AnnotationFilters.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"
#include "operations/InvalidArgument.hpp"

namespace qor::tessiv::engine::database::sqlite {

using operations::throwInvalidArgument;

namespace {

// Returns null for a null term or one of another kind, so callers test kinds by trying each in
// turn.
template <class Kind>
Kind const* _as(std::shared_ptr<AnnotationTerm> const& term) {
  return dynamic_cast<Kind const*>(term.get());
}

// The texts bound once more, as the list of an IN ( ... ).
std::string _placeholderList(std::list<std::string> const& annotations, QueryParameters& parameters,
                             int& index) {
  std::string list;
  for (std::string const& annotation : annotations) {
    if (!list.empty()) list += ", ";
    // Each text gets a fresh number even if the condition already bound it, and repeated texts are
    // bound again as well.
    list += bindParameter(_createQueryParameter(annotation), parameters, index);
  }
  return list;
}

// The operands of the run of one kind (AND or OR) that `term` heads, left to
// right: nested nodes of that kind are walked through without recursion, so
// a run of any length costs no stack.
std::vector<std::shared_ptr<AnnotationTerm>> _chainOperands(
    std::shared_ptr<AnnotationTerm> const& term, bool conjunction) {
  auto const sameKind = [&](std::shared_ptr<AnnotationTerm> const& node) {
    return conjunction ? _as<AnnotationTermAnd>(node) != nullptr
                       : _as<AnnotationTermOr>(node) != nullptr;
  };
  std::vector<std::shared_ptr<AnnotationTerm>> operands;
  // Pushing term2 before term1 pops term1 first, which keeps left-to-right order; e.g. And(And(a,
  // b), c) yields a, b, c. An OR inside an AND run stays a single operand for the caller to
  // handle.
  std::vector<std::shared_ptr<AnnotationTerm>> pending{term};
  while (!pending.empty()) {
    std::shared_ptr<AnnotationTerm> node = std::move(pending.back());
    pending.pop_back();
    if (!sameKind(node)) {
      operands.push_back(std::move(node));
      continue;
    }
    auto const& pair = static_cast<detail::AnnotationTermPair const&>(*node);
    pending.push_back(pair.annotationTerm2());
    pending.push_back(pair.annotationTerm1());
  }
  return operands;
}

// Joins the half-open range operands[first, end) with separator between neighbours.
std::string _join(std::vector<std::string> const& operands, std::size_t first, std::size_t end,
                  char const* separator) {
  std::string joined;
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) joined += separator;
    joined += operands[i];
  }
  return joined;
}

// SQLite nests "a AND b AND c ..." one level per operand and refuses more
// than 1000 levels; runs longer than this are split into parenthesised
// groups, which nest no deeper than their own runs.
constexpr std::size_t kOperandsPerGroup = 100;

// The operands joined by `separator`: a run of up to kOperandsPerGroup as a
// flat list, a longer one as groups of that many, joined the same way.
std::string _joinShallow(std::vector<std::string> operands, char const* separator) {
  // Each pass divides the count by 100, rounding up. For example, 250 operands become groups of
  // 100, 100 and 50, and 25000 operands take two passes to reach three groups.
  while (operands.size() > kOperandsPerGroup) {
    std::vector<std::string> groups;
    for (std::size_t first = 0; first < operands.size(); first += kOperandsPerGroup) {
      std::size_t const end = std::min(operands.size(), first + kOperandsPerGroup);
      groups.push_back("(" + _join(operands, first, end, separator) + ")");
    }
    operands = std::move(groups);
  }
  return _join(operands, /*first=*/0, operands.size(), separator);
}

// The rows of `lookup` whose annotation matches `condition`.
std::string _rows(LeafLookup const& lookup, std::string const& condition) {
  // condition is spliced in as is, so it must already carry its own bound placeholders.
  return "SELECT " + lookup.columns + " FROM " + lookup.table + " WHERE annotation " + condition;
}

// Tests whether lookup.key is (or, when negated, is not) among the selected rows.
std::string _membership(LeafLookup const& lookup, bool negated, std::string const& rows) {
  return lookup.key + (negated ? " NOT IN (" : " IN (") + rows + ")";
}

// One test of a run's names: whether the row carries (or, negated, lacks)
// all of them or any of them. A lone name is looked up by itself; several
// by one IN list, so that a run of any length costs one sub-select.
std::string _namesTest(LeafLookup const& lookup, std::vector<std::string> const& names, bool all,
                       bool negated, QueryParameters& parameters, int& index) {
  if (names.size() == 1) {
    return _membership(
        lookup, negated,
        _rows(lookup, "= " + bindParameter(_createQueryParameter(names[0]), parameters, index)));
  }
  // The set drops repeats, so the count in HAVING matches the distinct names; e.g. x, y, x with
  // all gives IN (?, ?) grouped and counted to 2. Names are bound in the set's sorted order, not
  // the run's order.
  std::set<std::string> const distinct(names.begin(), names.end());
  std::string list;
  for (std::string const& name : distinct) {
    if (!list.empty()) list += ", ";
    list += bindParameter(_createQueryParameter(name), parameters, index);
  }
  std::string rows = _rows(lookup, "IN (" + list + ")");
  // Without all, any one matching row puts the key in the set; grouping keeps only keys whose rows
  // carry every listed name.
  if (all) {
    rows += " GROUP BY " + lookup.columns +
            " HAVING count(DISTINCT annotation) = " + std::to_string(distinct.size());
  }
  return _membership(lookup, negated, rows);
}

}  // namespace

std::pair<std::string, std::list<std::string>> buildTermString(
    std::shared_ptr<AnnotationTerm> const& term, LeafLookup const& lookup,
    QueryParameters& parameters, int& index) {
  // A null term throws before any name is bound.
  if (!term) throwInvalidArgument(texts::kEmptyTerm);
  if (auto const* simple = _as<AnnotationTermSimple>(term)) {
    return {_namesTest(lookup, {simple->annotation()}, /*all=*/true, /*negated=*/false, parameters,
                       index),
            {simple->annotation()}};
  }
  // A NOT over a single name becomes NOT IN; any other NOT recurses and wraps the built condition
  // in NOT ( ... ).
  if (auto const* negation = _as<AnnotationTermNot>(term)) {
    if (auto const* simple = _as<AnnotationTermSimple>(negation->annotationTerm())) {
      return {_namesTest(lookup, {simple->annotation()}, /*all=*/true, /*negated=*/true, parameters,
                         index),
              {simple->annotation()}};
    }
    auto inner = buildTermString(negation->annotationTerm(), lookup, parameters, index);
    return {"NOT (" + inner.first + ")", std::move(inner.second)};
  }
  // From here the term must be an AND or an OR. A whole flattened run is handled in one call, so
  // recursion deepens only where the kind changes or a NOT wraps a compound term.
  bool const conjunction = _as<AnnotationTermAnd>(term) != nullptr;
  if (!conjunction && _as<AnnotationTermOr>(term) == nullptr)
    throwInvalidArgument(texts::kTermKindUnknown);
  // The run's plain names and negated names each become one test; a run of
  // negations holds when the row lacks any (OR) or all (AND) of them.
  std::vector<std::string> names;
  std::vector<std::string> negatedNames;
  std::vector<std::shared_ptr<AnnotationTerm>> others;
  for (std::shared_ptr<AnnotationTerm>& operand : _chainOperands(term, conjunction)) {
    auto const* negation = _as<AnnotationTermNot>(operand);
    // negated is set only for a NOT directly over a single name.
    auto const* negated =
        negation ? _as<AnnotationTermSimple>(negation->annotationTerm()) : nullptr;
    if (auto const* simple = _as<AnnotationTermSimple>(operand)) {
      names.push_back(simple->annotation());
    } else if (negated != nullptr) {
      negatedNames.push_back(negated->annotation());
    } else {
      others.push_back(std::move(operand));
    }
  }
  std::vector<std::string> operands;
  // Annotation texts keep repeats and follow the order of the tests: plain names, negated names,
  // then nested operands.
  std::list<std::string> annotations;
  // Name tests come first and other operands after, so the condition's order can differ from the
  // term's; AND and OR do not depend on operand order.
  if (!names.empty()) {
    operands.push_back(
        "(" + _namesTest(lookup, names, conjunction, /*negated=*/false, parameters, index) + ")");
    annotations.insert(annotations.end(), names.begin(), names.end());
  }
  if (!negatedNames.empty()) {
    // Passing !conjunction means that for an AND the key must be NOT IN the rows carrying any of
    // the names, and for an OR it must be NOT IN the rows carrying all of them.
    operands.push_back(
        "(" + _namesTest(lookup, negatedNames, !conjunction, /*negated=*/true, parameters, index) +
        ")");
    annotations.insert(annotations.end(), negatedNames.begin(), negatedNames.end());
  }
  for (std::shared_ptr<AnnotationTerm> const& operand : others) {
    auto built = buildTermString(operand, lookup, parameters, index);
    operands.push_back("(" + built.first + ")");
    // splice moves the nested texts into annotations without copying them.
    annotations.splice(annotations.end(), built.second);
  }
  return {_joinShallow(std::move(operands), conjunction ? " AND " : " OR "),
          std::move(annotations)};
}

std::list<std::string> buildPlainAnnotationList(std::shared_ptr<AnnotationTerm> const& term,
                                                bool skipNegated) {
  // Unlike buildTermString, this recurses on both sides of every AND or OR and keeps repeated
  // names.
  if (!term) throwInvalidArgument(texts::kEmptyTerm);
  if (auto const* simple = _as<AnnotationTermSimple>(term)) return {simple->annotation()};
  if (auto const* negation = _as<AnnotationTermNot>(term)) {
    // skipNegated drops the whole subtree under a NOT, including any AND or OR inside it.
    if (skipNegated) return {};
    return buildPlainAnnotationList(negation->annotationTerm(), skipNegated);
  }
  auto const* pair = _as<detail::AnnotationTermPair>(term);
  if (pair == nullptr ||
      (_as<AnnotationTermAnd>(term) == nullptr && _as<AnnotationTermOr>(term) == nullptr)) {
    throwInvalidArgument(texts::kPlainListKindUnknown);
  }
  auto list = buildPlainAnnotationList(pair->annotationTerm1(), skipNegated);
  list.splice(list.end(), buildPlainAnnotationList(pair->annotationTerm2(), skipNegated));
  return list;
}

std::string filterImages(std::shared_ptr<AnnotationTerm> const& term,
                         std::deque<unsigned long long> const& customIds, unsigned minRegionCount,
                         std::string const& segmenter, QueryParameters& parameters, int& index) {
  // Custom ids are written into the SQL text rather than bound as parameters.
  std::string const customIdClause =
      customIds.empty() ? std::string()
                        : " WHERE custom_id IN (" + joinCustomIds(customIds, ", ") + ")";
  std::string condition;
  std::string placeholders;
  if (term) {
    // Leaves look up images_annotations, the common table expression built below, by image_id.
    auto built =
        buildTermString(term, {"image_id", "image_id", "images_annotations"}, parameters, index);
    condition = std::move(built.first);
    // Bound after the condition, so these numbers follow its numbers. The IN list limits
    // images_annotations to the names the condition tests, which is why buildTermString returns
    // those names.
    placeholders = _placeholderList(built.second, parameters, index);
  }
  std::string regionClause;
  // Applied only when both a positive count and a segmenter are given. The segmenter name is
  // quoted into the text after checkedIdentifier rather than bound.
  if (minRegionCount > 0 && !segmenter.empty()) {
    regionClause =
        "image_id IN ( SELECT image_id FROM ( SELECT DISTINCT image_id, region_id FROM "
        "region_relations JOIN plugins on region_relations.plugin_id = plugins.id WHERE "
        "plugin_name = '" +
        checkedIdentifier(segmenter) +
        "' GROUP BY image_id HAVING count(region_id) >= " + std::to_string(minRegionCount) + "))";
  }
  // Two spellings of the region clause: WHERE when it stands alone, AND when the custom-id WHERE
  // precedes it.
  std::string const regionWhere = regionClause.empty() ? "" : " WHERE " + regionClause;
  std::string const regionAnd = regionClause.empty() ? "" : " AND " + regionClause;
  // With no term, photos come straight from images, so no tag relation is needed.
  if (!term) {
    return "SELECT id AS image_id FROM images" +
           (customIds.empty() ? regionWhere : customIdClause + regionAnd);
  }
  // With custom ids, relations are joined to the photos that pass those ids and the region clause;
  // otherwise only the region clause filters them.
  std::string const relations =
      customIds.empty()
          ? "SELECT * FROM annotation_relations " + regionWhere
          : "SELECT * FROM annotation_relations JOIN (SELECT id as image_id, custom_id from "
            "images" +
                customIdClause + regionAnd +
                ") as inner_filtered_images ON "
                "annotation_relations.image_id=inner_filtered_images.image_id";
  // The final condition is tested on each row of filtered_annotation_relations by its image_id, so
  // a photo without tag relations never appears.
  return "WITH filtered_annotation_relations AS ( " + relations +
         " ), images_annotations AS ( SELECT DISTINCT image_id, filtered_annotations.annotation "
         "FROM filtered_annotation_relations JOIN ( SELECT id, annotation FROM annotations WHERE "
         "annotation IN (" +
         placeholders +
         ") ) AS filtered_annotations ON annotation_id=filtered_annotations.id ) SELECT DISTINCT "
         "image_id FROM filtered_annotation_relations WHERE " +
         condition;
}

std::string filterRegions(std::string const& segmenter,
                          std::shared_ptr<AnnotationTerm> const& regionTerm,
                          std::shared_ptr<AnnotationTerm> const& imageTerm,
                          std::deque<unsigned long long> const& customIds, unsigned minRegionCount,
                          std::string const& minRegionSegmenter, QueryParameters& parameters,
                          int& index) {
  std::string const segmenterRegions =
      "SELECT region_relations.image_id, region_relations.region_id FROM plugins JOIN "
      "region_relations ON region_relations.plugin_id = plugins.id WHERE plugins.plugin_name = '" +
      checkedIdentifier(segmenter) + "'";
  // filterImages runs before the region term is built, so the photo term's parameters take the
  // lower numbers.
  std::string const images =
      filterImages(imageTerm, customIds, minRegionCount, minRegionSegmenter, parameters, index);
  std::string regionJoin;
  if (regionTerm) {
    // A region passes by the tags of that region, not by those of its photo.
    auto built = buildTermString(
        regionTerm, {"(image_id, region_id)", "image_id, region_id", "images_regions_annotations"},
        parameters, index);
    std::string const placeholders = _placeholderList(built.second, parameters, index);
    regionJoin =
        " JOIN ( WITH images_regions_annotations AS ( SELECT DISTINCT image_id, region_id, "
        "filtered_annotations.annotation FROM annotation_relations JOIN ( SELECT id, annotation "
        "FROM annotations WHERE annotation IN (" +
        placeholders +
        ")) AS filtered_annotations ON annotation_id=filtered_annotations.id) SELECT DISTINCT "
        "image_id, region_id FROM annotation_relations WHERE " +
        built.first +
        ") AS filtered_regions ON segmenter_regions.image_id = filtered_regions.image_id AND "
        "segmenter_regions.region_id = filtered_regions.region_id";
  }
  // Regions are matched on both ids. Without regionTerm, every segmenter region of a passing photo
  // is returned.
  return "SELECT segmenter_regions.image_id, segmenter_regions.region_id FROM (" +
         segmenterRegions + ") as segmenter_regions JOIN (" + images +
         ") as filtered_images ON segmenter_regions.image_id = filtered_images.image_id" +
         regionJoin;
}

}  // namespace qor::tessiv::engine::database::sqlite
