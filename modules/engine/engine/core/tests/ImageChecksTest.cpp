// The checks of photos in the database that many handlers share.

#include "ImageChecks.hpp"

#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"

namespace qor::tessiv::testing {
namespace {

using engine::ImageBase;
using engine::RegisteredImage;

class ImageChecksTest : public EngineTest {
 protected:
  // 7 "file:///seven.jpg" analysed; "file:///plain.jpg" registered only; 9
  // "file:///nine.jpg" registered under its URI alone.
  void addPhotos() {
    // In the tests below, statuses 1 and 2 count as analysed and 0 does not; only seven has a
    // custom id.
    db().exec(
        "INSERT INTO images (file_uri, custom_id, analysis_status) VALUES "
        "('file:///seven.jpg', 7, 1), ('file:///plain.jpg', NULL, 0), ('file:///nine.jpg', NULL, "
        "2)");
  }
  // The pool the transaction binds reads the configuration installed first.
  bool installed = (installEngineSettings(settings()), true);
  // Members are initialized in declaration order, so installed, declared above, is set before this
  // transaction is built.
  engine::EngineTransaction transaction;
};

// An empty table fails the same way whichever flag is passed. One unanalysed photo then passes the
// plain check but fails the analysed-only one, and addPhotos supplies analysed photos.
TEST_F(ImageChecksTest, ALibraryWithoutAnalysedPhotosIsToldApart) {
  using engine::_checkHasRegisteredImages;
  for (bool const analyzedOnly : {false, true}) {
    auto const empty = thrown([&] { _checkHasRegisteredImages(analyzedOnly, transaction); });
    EXPECT_EQ(empty.statusCode(), error_handling::NO_IMAGES_REGISTERED);
    EXPECT_EQ(empty.description(), "No images are registered.");
  }
  db().exec("INSERT INTO images (file_uri, analysis_status) VALUES ('file:///a', 0)");
  _checkHasRegisteredImages(false, transaction);
  auto const none = thrown([&] { _checkHasRegisteredImages(true, transaction); });
  EXPECT_EQ(none.statusCode(), error_handling::NO_IMAGES_ANALYZED);
  EXPECT_EQ(none.description(), "No images are analyzed.");
  addPhotos();
  _checkHasRegisteredImages(true, transaction);
}

// With byFileUri false, a photo counts as registered if either its URI or its custom id is known.
// With true only the URI counts, so an id alone never matches.
TEST_F(ImageChecksTest, RegistrationIsByEitherIdentifierOrByTheUriAlone) {
  addPhotos();
  struct Case {
    ImageBase image;
    bool byFileUri;
    bool registered;
  };
  // clang-format off
  Case const cases[] = {
      {ImageBase("file:///nine.jpg", 9),  false, true},   // known by its URI only
      {ImageBase("file:///nine.jpg", 9),  true,  true},
      {ImageBase(7ULL),                   false, true},
      {ImageBase(7ULL),                   true,  false},  // no URI to decide by
      {ImageBase("file:///other.jpg", 7), false, true},   // the id is known
      {ImageBase("file:///other.jpg", 7), true,  false},
      {ImageBase("file:///other.jpg"),    false, false},
  };
  // clang-format on
  for (Case const& c : cases) {
    EXPECT_EQ(engine::_isImageRegistered(c.image, c.byFileUri, transaction), c.registered)
        << c.image.getName() << " " << c.byFileUri;
  }
  // Passes by URI even though id 9 is unknown.
  engine::_checkImageRegistered(ImageBase("file:///nine.jpg", 9), true, transaction);
  auto const unknown = thrown(
      [&] { engine::_checkImageRegistered(ImageBase("file:///x.jpg"), false, transaction); });
  EXPECT_EQ(unknown.statusCode(), error_handling::IMAGE_NOT_REGISTERED);
  // The message quotes the URI in double quotes.
  EXPECT_EQ(unknown.description(), "Image is not registered: \"file:///x.jpg\"");
}

TEST_F(ImageChecksTest, AnalysedMeansStatusOneOrTwo) {
  addPhotos();
  // seven (status 1) and nine (status 2) are analysed, while plain (status 0) is not.
  EXPECT_TRUE(engine::_isImageAnalyzed(ImageBase(7ULL), false, transaction));
  EXPECT_TRUE(engine::_isImageAnalyzed(ImageBase("file:///nine.jpg"), false, transaction));
  EXPECT_FALSE(engine::_isImageAnalyzed(ImageBase("file:///plain.jpg"), false, transaction));
  // Each identifier apart: the URI is analysed, id 9 is not known at all.
  EXPECT_EQ(thrown([&] {
              engine::_isImageAnalyzed(ImageBase("file:///nine.jpg", 9), true, transaction);
            }).description(),
            "Image not registered");

  auto const notAnalysed = thrown([&] {
    engine::_checkImageAnalyzed(RegisteredImage("file:///plain.jpg"), false, transaction);
  });
  EXPECT_EQ(notAnalysed.statusCode(), error_handling::IMAGE_NOT_ANALYZED);
  EXPECT_EQ(notAnalysed.description(), "Image is not analyzed: \"file:///plain.jpg\"");
  // An unknown custom id answers IMAGE_NOT_REGISTERED with a text that names no image, unlike the
  // message of _checkImageRegistered.
  auto const unknown =
      thrown([&] { engine::_checkImageAnalyzed(RegisteredImage(44ULL), false, transaction); });
  EXPECT_EQ(unknown.statusCode(), error_handling::IMAGE_NOT_REGISTERED);
  EXPECT_EQ(unknown.description(), "Image not registered");
}

}  // namespace
}  // namespace qor::tessiv::testing
