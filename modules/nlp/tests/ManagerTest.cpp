// The translator manager and the exported functions, on copies of the
// placeholder translator folder the build writes (its networks copy, so a
// text comes back unchanged). The manager is one per process: each test uses
// keys of its own.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "qor/nlp/Manager.hpp"
#include "qor/nlp/NLP.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

#ifndef QOR_TRANSLATOR_FOLDER
#error "QOR_TRANSLATOR_FOLDER must name the translator folder the build writes"
#endif

namespace qor::nlp {
namespace {

namespace fs = std::filesystem;
using error_handling::StatusCode;

// Several tests translate this text and expect it back unchanged, so it must stay something the
// placeholder networks pass through.
std::string const PROMPT = "Ein Hund am Strand";

// The order matters: TheFirstMissingFileIsNamed expects the manager to name the earliest absent
// file of this list, so it must follow the order in which creation checks the files.
std::vector<std::string> const FILES = {"source.spm",
                                        "target.spm",
                                        "config.json",
                                        "vocab.json",
                                        "special_tokens_map.json",
                                        "translation_encoder_coreml.mlmodel",
                                        "translation_decoder_coreml.mlmodel"};

// Each test gets a fresh temporary folder, but registered keys outlive it in the process-wide
// manager, so every test destroys what it created.
class ManagerTest : public ::testing::Test {
 protected:
  // directory/key as a copy of the built translator folder.
  std::string models(std::string const& key) {
    // All keys share one models directory. The returned path is that parent, and createTranslator
    // takes the key as the name of its subfolder (models/<key>/source.spm and so on).
    fs::path const directory = folder_.path() / "models";
    // create_directories does not fail when the folder exists, so models can be called again on a
    // key to restore files a test removed or damaged.
    fs::create_directories(directory / key);
    for (auto const& file : FILES) {
      // overwrite_existing lets a repeated call put back a file that was truncated or rewritten,
      // as the gaps and broken tests rely on.
      fs::copy_file(fs::path(QOR_TRANSLATOR_FOLDER) / file, directory / key / file,
                    fs::copy_options::overwrite_existing);
    }
    return directory.string();
  }

  // Searches the list of available keys linearly. A failed creation must leave its key out of this
  // list.
  static bool registered(std::string const& key) {
    auto const keys = getAvailableTranslators();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }

  qor::testing::TempFolder folder_;
};

// The exported translate and Manager::instance().translate are used side by side and must agree.
// The created status must carry an empty message on success.
TEST_F(ManagerTest, TheBuiltTranslatorReturnsGermanPromptsAsTyped) {
  std::string const directory = models("de_en");
  auto const created = Manager::instance().createTranslator("de_en", directory);
  ASSERT_EQ(created.code, StatusCode::SUCCESS) << created.message;
  EXPECT_EQ(created.message, "");
  // Umlauts, an ß, punctuation and the empty string must all survive encoding and decoding
  // unchanged.
  for (std::string const& text : {PROMPT, std::string("Größe 42, Äpfel & Öl!"), std::string()}) {
    auto const [status, translation] = translate("de_en", text);
    EXPECT_EQ(status.code, StatusCode::SUCCESS) << status.message;
    EXPECT_EQ(translation, text);
  }
  // 300 characters are more than the 256-token maximum. The call fails with EXCEPTION and an empty
  // translation instead of cutting the input.
  auto const [status, translation] = Manager::instance().translate("de_en", std::string(300, 'x'));
  EXPECT_EQ(status.code, StatusCode::EXCEPTION);
  EXPECT_EQ(status.message, "Input length exceeds the maximum of 256 tokens!");
  EXPECT_EQ(translation, "");
  // The manager is process-wide, so the key is destroyed here or it would stay registered for
  // later tests.
  EXPECT_EQ(destroyTranslator("de_en").code, StatusCode::SUCCESS);
}

// A max_length beyond the sequence length the networks declare was taken,
// and every translation padded its tensors to it; such a folder is refused.
TEST_F(ManagerTest, AMaxLengthBeyondTheNetworksIsRefused) {
  std::string const directory = models("long");
  fs::path const config = fs::path(directory) / "long" / "config.json";
  std::string text = qor::testing::readFile(config);
  // The exact text is searched so that the ASSERT below stops the test if the built config ever
  // writes max_length differently, instead of passing without a change.
  std::string const declared = "\"max_length\": 256";
  std::size_t const at = text.find(declared);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, declared.size(), "\"max_length\": 257");
  qor::testing::writeFile(config, text);
  auto const status = createTranslator("long", directory);
  EXPECT_EQ(status.code, StatusCode::EXCEPTION);
  // The message names the limit the encoder declares for its input_ids, 256, and the configured
  // value, 257.
  EXPECT_EQ(status.message,
            "Seq2SeqTranslator: max_length 257 exceeds the 256 positions of the input input_ids "
            "of the encoder");
  EXPECT_FALSE(registered("long"));
}

TEST_F(ManagerTest, KeysAreCreatedOnceTranslatedAndDestroyed) {
  std::string const directory = models("k1");
  // Called only for its copy: k2 lives in the same parent directory that the first call returned.
  models("k2");
  EXPECT_FALSE(registered("k1"));
  EXPECT_EQ(createTranslator("k1", directory).code, StatusCode::SUCCESS);
  // A second creation under a live key is refused with TRANSLATOR_EXISTS and leaves the first
  // translator in place.
  auto const again = createTranslator("k1", directory);
  EXPECT_EQ(again.code, StatusCode::TRANSLATOR_EXISTS);
  EXPECT_EQ(again.message, "Translator with key k1 already exists!");
  EXPECT_EQ(translate("k1", PROMPT).second, PROMPT);

  EXPECT_EQ(createTranslator("k2", directory).code, StatusCode::SUCCESS);
  EXPECT_TRUE(registered("k1") && registered("k2"));
  // Destroying one key leaves any other key registered.
  EXPECT_EQ(destroyTranslator("k1").code, StatusCode::SUCCESS);
  EXPECT_FALSE(registered("k1"));
  EXPECT_TRUE(registered("k2"));

  auto const [status, translation] = translate("k1", PROMPT);
  EXPECT_EQ(status.code, StatusCode::TRANSLATOR_NOT_FOUND);
  EXPECT_EQ(status.message, "Translator with key k1 does not exist!");
  EXPECT_EQ(translation, "");
  // Destroying a key that was never made is reported as SUCCESS, not as an error.
  EXPECT_EQ(destroyTranslator("never-made").code, StatusCode::SUCCESS);
  EXPECT_EQ(destroyTranslator("k2").code, StatusCode::SUCCESS);
  // A key can be made again after it was destroyed.
  EXPECT_EQ(createTranslator("k1", directory).code, StatusCode::SUCCESS);
  EXPECT_EQ(destroyTranslator("k1").code, StatusCode::SUCCESS);
}

// An empty key folder fails on source.spm, the first entry of FILES.
TEST_F(ManagerTest, TheFirstMissingFileIsNamed) {
  fs::path const empty = folder_.path() / "models";
  fs::create_directories(empty / "de");
  auto const status = createTranslator("de", empty.string());
  EXPECT_EQ(status.code, StatusCode::FILE_NOT_FOUND);
  EXPECT_EQ(status.message, (empty / "de" / "source.spm").string() + " does not exist!");

  // With the networks missing too, the first missing file of the list.
  std::string const directory = models("gaps");
  // Each round removes FILES[index] and also the last file, so two files are missing when index is
  // below the last. The earlier of the two must be named. For example, index 0 removes source.spm
  // and the decoder network, and source.spm is reported. models("gaps") then restores every file
  // for the next round.
  for (std::size_t index = 0; index < FILES.size(); ++index) {
    fs::remove(fs::path(directory) / "gaps" / FILES[index]);
    fs::remove(fs::path(directory) / "gaps" / FILES.back());
    auto const missing = createTranslator("gaps", directory);
    EXPECT_EQ(missing.code, StatusCode::FILE_NOT_FOUND);
    // The expected path is built by string concatenation with '/', so it matches only on paths
    // joined with that separator.
    EXPECT_EQ(missing.message, directory + "/gaps/" + FILES[index] + " does not exist!");
    models("gaps");
  }
  EXPECT_FALSE(registered("gaps"));
}

// The config is rewritten without max_length. Creation must fail with EXCEPTION and name the
// missing setting.
TEST_F(ManagerTest, AFailedCreationRegistersNothing) {
  std::string const directory = models("broken");
  fs::path const config = fs::path(directory) / "broken" / "config.json";
  // The temporary ofstream truncates the copied config before writing, and it is closed at the end
  // of the statement, before createTranslator reads the file.
  std::ofstream(config) << "{\"bos_token_id\": 0, \"decoder_start_token_id\": 0, "
                           "\"pad_token_id\": 0, \"eos_token_id\": 1}";
  auto const status = createTranslator("broken", directory);
  EXPECT_EQ(status.code, StatusCode::EXCEPTION);
  EXPECT_NE(status.message.find("max_length"), std::string::npos) << status.message;
  EXPECT_FALSE(registered("broken"));

  // Restoring the files shows that a failed creation leaves the key free for a later successful
  // one.
  models("broken");
  EXPECT_EQ(createTranslator("broken", directory).code, StatusCode::SUCCESS);
  EXPECT_EQ(destroyTranslator("broken").code, StatusCode::SUCCESS);

  // The decoder file still exists but holds text. Creation fails while loading the network with
  // EXCEPTION, not FILE_NOT_FOUND, and registers nothing.
  fs::path const model = fs::path(directory) / "broken" / "translation_decoder_coreml.mlmodel";
  std::ofstream(model, std::ios::trunc) << "not a network";
  auto const badModel = createTranslator("broken", directory);
  EXPECT_EQ(badModel.code, StatusCode::EXCEPTION);
  EXPECT_FALSE(registered("broken"));
}

// Four threads translate in a loop while the main thread destroys and recreates the key 20 times.
// Every result must be either the unchanged prompt with SUCCESS, or TRANSLATOR_NOT_FOUND with an
// empty text. Anything else, such as an exception or a partial result, counts as wrong.
TEST_F(ManagerTest, TranslationsRunWhileAnotherThreadDestroysAndRecreates) {
  std::string const directory = models("busy");
  ASSERT_EQ(createTranslator("busy", directory).code, StatusCode::SUCCESS);
  std::atomic<bool> done{false};
  std::atomic<int> translated{0};
  std::atomic<int> missing{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> translators;
  for (int t = 0; t < 4; ++t) {
    // The lambdas capture the atomics and done by reference. The threads are joined before the
    // counters are read, so the counters outlive every thread.
    translators.emplace_back([&] {
      while (!done) {
        auto const [status, translation] = translate("busy", PROMPT);
        if (status.code == StatusCode::SUCCESS && translation == PROMPT) {
          ++translated;
        } else if (status.code == StatusCode::TRANSLATOR_NOT_FOUND && translation.empty()) {
          ++missing;
        } else {
          ++wrong;
        }
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(destroyTranslator("busy").code, StatusCode::SUCCESS);
    EXPECT_EQ(createTranslator("busy", directory).code, StatusCode::SUCCESS);
  }
  // Threads stop at their next check of done. Joining them before the counters are compared makes
  // all increments visible.
  done = true;
  for (auto& thread : translators) thread.join();
  EXPECT_EQ(wrong, 0);
  // At least one translation must have succeeded, so the threads did not only ever see the key
  // missing.
  EXPECT_GT(translated, 0);
  EXPECT_EQ(destroyTranslator("busy").code, StatusCode::SUCCESS);
}

// assertFileExistence accepts a directory as well as a regular file. For a missing path it throws
// std::runtime_error with "<path> does not exist!".
TEST(AssertFileExistenceTest, AcceptsAnyEntryAndNamesAMissingOne) {
  qor::testing::TempFolder folder;
  EXPECT_NO_THROW(assertFileExistence(folder.path()));
  std::ofstream(folder.file("file")) << "x";
  EXPECT_NO_THROW(assertFileExistence(folder.file("file")));
  std::string const missing = folder.file("missing");
  try {
    assertFileExistence(missing);
    // Reached only when the call returns normally, so a missing path that is not reported fails
    // the test.
    FAIL() << "nothing thrown";
  } catch (std::runtime_error const& error) {
    EXPECT_EQ(std::string(error.what()), missing + " does not exist!");
  }
}

}  // namespace
}  // namespace qor::nlp
