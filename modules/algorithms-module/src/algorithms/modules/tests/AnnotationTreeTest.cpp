// The vocabulary tree and its lookups.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "PluginTestSupport.hpp"
#include "TaggingTestSupport.hpp"

namespace qor::algorithms {
namespace annotation_tree_test {

using testing::vocabulary;

// The map lists every node breadth-first, root excluded. A repeated name or index resolves to the
// node listed last, here the nested twin with threshold 0.2.
TEST(AnnotationMapTest, LaterNodesBreadthFirstWinRepeatedNamesAndIndices) {
  // "twin" is a leaf under the root and, one level down, a leaf in group a:
  // breadth-first the nested one comes later. Index 5 likewise.
  auto const map = vocabulary(R"(
      <group name="a" index="1">
        <leaf name="twin" index="5" threshold="0.2"/>
        <leaf name="plain"/>
      </group>
      <leaf name="twin" index="5" threshold="0.1"/>
      <leaf name="old" index="7" deprecated="true"/>)");
  EXPECT_FLOAT_EQ(map.getNode("twin").threshold, 0.2f);
  EXPECT_FLOAT_EQ(map.getNode(5).threshold, 0.2f);
  EXPECT_EQ(map.nodes().size(), 5u);
  EXPECT_EQ(map.nodes()[0]->name, "a");
  EXPECT_EQ(map.nodes()[1]->name, "twin");
  EXPECT_EQ(map.nodes()[2]->name, "old");
  EXPECT_EQ(map.nodes()[3]->name, "twin");
  EXPECT_EQ(map.nodes()[4]->name, "plain");

  EXPECT_TRUE(map.hasName("plain"));
  // Nodes without an index hold -1, but that value is never looked up as an index.
  EXPECT_FALSE(map.hasId(-1)) << "a node without index holds -1 but is not indexed";
  // Passing true keeps deprecated names; passing false drops "old".
  EXPECT_EQ(map.getAllAssignableNodesNames(true),
            (std::set<std::string>{"a", "old", "plain", "twin"}));
  EXPECT_EQ(map.getAllAssignableNodesNames(false), (std::set<std::string>{"a", "plain", "twin"}));
  EXPECT_EQ(testing::errorText([&] { map.getNode(4); }),
            "AnnotationMap::getNode - Could not find node with id '4'");
  EXPECT_EQ(testing::errorText([&] { map.getNode("none"); }),
            "AnnotationMap::getNode - Could not find node with name 'none'");
}

// An unassignable group's own name is left out, while the names it associates are listed.
TEST(AnnotationMapTest, UnassignableGroupsListOnlyWhatTheyAssociate) {
  auto const map = vocabulary(R"(
      <group name="g" unassignable="true" associated="x y">
        <leaf name="x"/>
        <leaf name="y"/>
      </group>)");
  EXPECT_EQ(map.getAllAssignableNodesNames(true), (std::set<std::string>{"x", "y"}));
}

// isInSubtreeOf tests strict ancestors: a node is not in its own subtree.
TEST(AnnotationNodeTest, SubtreesAndSearchOrder) {
  auto const map = vocabulary(R"(
      <group name="h">
        <group name="g">
          <leaf name="a"/>
        </group>
        <leaf name="same"/>
      </group>
      <group name="same">
        <leaf name="b"/>
      </group>)");
  auto const& a = map.getNode("a");
  EXPECT_TRUE(a.isInSubtreeOf("g"));
  EXPECT_TRUE(a.isInSubtreeOf("h"));
  EXPECT_FALSE(a.isInSubtreeOf("a"));
  EXPECT_FALSE(map.getNode("h").isInSubtreeOf("h"));

  // Parsing directly yields the root, whose findNode is searched depth-first.
  utility::XmlAnnotationsParser const parser(true);
  auto const root = parser.parse(testing::definitionFile(R"(
      <group name="h"><leaf name="same" index="1"/></group>
      <group name="same" index="2"><leaf name="b"/></group>)"),
                                 "t.xml");
  // The leaf under h is found first depth-first, before the later top-level group, whereas the
  // map's rule picks the later node.
  EXPECT_EQ(root->findNode("same", false)->index, 1) << "depth-first: the leaf inside h";
  // With true, a missing name gives nullptr; with false, it throws.
  EXPECT_EQ(root->findNode("missing", true), nullptr);
  EXPECT_EQ(testing::errorText([&] { root->findNode("missing", false); }),
            "AnnotationRoot::findNode: annotation node not found: missing");
}

}  // namespace annotation_tree_test
}  // namespace qor::algorithms
