#include "AnnotationFilters.hpp"

#include "../../operations/InvalidArgument.hpp"
#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"

namespace qor::tessiv::engine::database::sqlite {

using operations::throwInvalidArgument;

namespace {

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
    list += bindParameter(_createQueryParameter(annotation), parameters, index);
  }
  return list;
}

}  // namespace

std::pair<std::string, std::list<std::string>> buildTermString(
    std::shared_ptr<AnnotationTerm> const& term, std::string const& simplePrefix,
    std::string const& simpleSuffix, std::string const& notPrefix, std::string const& notSuffix,
    QueryParameters& parameters, int& index) {
  if (!term) throwInvalidArgument(texts::kEmptyTerm);
  auto recurse = [&](std::shared_ptr<AnnotationTerm> const& inner) {
    return buildTermString(inner, simplePrefix, simpleSuffix, notPrefix, notSuffix, parameters,
                           index);
  };
  if (auto const* simple = _as<AnnotationTermSimple>(term)) {
    std::string const placeholder =
        bindParameter(_createQueryParameter(simple->annotation()), parameters, index);
    return {simplePrefix + placeholder + simpleSuffix, {simple->annotation()}};
  }
  if (auto const* negation = _as<AnnotationTermNot>(term)) {
    if (auto const* simple = _as<AnnotationTermSimple>(negation->annotationTerm())) {
      std::string const placeholder =
          bindParameter(_createQueryParameter(simple->annotation()), parameters, index);
      return {notPrefix + placeholder + notSuffix, {simple->annotation()}};
    }
    auto inner = recurse(negation->annotationTerm());
    return {"NOT (" + inner.first + ")", std::move(inner.second)};
  }
  auto const* conjunction = _as<AnnotationTermAnd>(term);
  auto const* disjunction = _as<AnnotationTermOr>(term);
  if (conjunction == nullptr && disjunction == nullptr)
    throwInvalidArgument(texts::kTermKindUnknown);
  auto const& pair = conjunction != nullptr
                         ? static_cast<detail::AnnotationTermPair const&>(*conjunction)
                         : static_cast<detail::AnnotationTermPair const&>(*disjunction);
  auto sameKind = [&](std::shared_ptr<AnnotationTerm> const& operand) {
    return conjunction != nullptr ? _as<AnnotationTermAnd>(operand) != nullptr
                                  : _as<AnnotationTermOr>(operand) != nullptr;
  };
  auto left = recurse(pair.annotationTerm1());
  auto right = recurse(pair.annotationTerm2());
  std::string const leftText =
      sameKind(pair.annotationTerm1()) ? left.first : "(" + left.first + ")";
  std::string const rightText =
      sameKind(pair.annotationTerm2()) ? right.first : "(" + right.first + ")";
  left.second.splice(left.second.end(), right.second);
  return {leftText + (conjunction != nullptr ? " AND " : " OR ") + rightText,
          std::move(left.second)};
}

std::list<std::string> buildPlainAnnotationList(std::shared_ptr<AnnotationTerm> const& term,
                                                bool skipNegated) {
  if (!term) throwInvalidArgument(texts::kEmptyTerm);
  if (auto const* simple = _as<AnnotationTermSimple>(term)) return {simple->annotation()};
  if (auto const* negation = _as<AnnotationTermNot>(term)) {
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
  std::string const customIdClause =
      customIds.empty() ? std::string()
                        : " WHERE custom_id IN (" + joinCustomIds(customIds, ", ") + ")";
  std::string condition;
  std::string placeholders;
  if (term) {
    auto built = buildTermString(
        term, "image_id IN (SELECT image_id FROM images_annotations WHERE annotation = ", ")",
        "image_id NOT IN (SELECT image_id FROM images_annotations WHERE annotation = ", ")",
        parameters, index);
    condition = std::move(built.first);
    placeholders = _placeholderList(built.second, parameters, index);
  }
  std::string regionClause;
  if (minRegionCount > 0 && !segmenter.empty()) {
    regionClause =
        "image_id IN ( SELECT image_id FROM ( SELECT DISTINCT image_id, region_id FROM "
        "region_relations JOIN plugins on region_relations.plugin_id = plugins.id WHERE "
        "plugin_name = '" +
        checkedIdentifier(segmenter) +
        "' GROUP BY image_id HAVING count(region_id) >= " + std::to_string(minRegionCount) + "))";
  }
  std::string const regionWhere = regionClause.empty() ? "" : " WHERE " + regionClause;
  std::string const regionAnd = regionClause.empty() ? "" : " AND " + regionClause;
  if (!term) {
    return "SELECT id AS image_id FROM images" +
           (customIds.empty() ? regionWhere : customIdClause + regionAnd);
  }
  std::string const relations =
      customIds.empty()
          ? "SELECT * FROM annotation_relations " + regionWhere
          : "SELECT * FROM annotation_relations JOIN (SELECT id as image_id, custom_id from "
            "images" +
                customIdClause + regionAnd +
                ") as inner_filtered_images ON "
                "annotation_relations.image_id=inner_filtered_images.image_id";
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
  std::string const images =
      filterImages(imageTerm, customIds, minRegionCount, minRegionSegmenter, parameters, index);
  std::string regionJoin;
  if (regionTerm) {
    // A region passes by the tags of that region, not by those of its photo.
    auto built = buildTermString(
        regionTerm,
        "(image_id, region_id) IN (SELECT image_id, region_id FROM images_regions_annotations "
        "WHERE annotation = ",
        ")",
        "(image_id, region_id) NOT IN (SELECT image_id, region_id FROM "
        "images_regions_annotations WHERE annotation = ",
        ")", parameters, index);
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
  return "SELECT segmenter_regions.image_id, segmenter_regions.region_id FROM (" +
         segmenterRegions + ") as segmenter_regions JOIN (" + images +
         ") as filtered_images ON segmenter_regions.image_id = filtered_images.image_id" +
         regionJoin;
}

}  // namespace qor::tessiv::engine::database::sqlite
