/*
 * A byte-level BPE tokenizer. The constructor builds the vocabulary from 512 byte symbols, one
 * merged symbol per merge line and the start and end tokens, and ranks each merge by its line.
 * tokenize trims and lowercases the text, splits it into words with detail::nextWord and maps
 * every byte through the byte encoder. It then merges symbols by rank in mergeSymbols and looks
 * each resulting symbol up in the vocabulary. bpe runs the same merging on one already encoded
 * token and returns the symbols joined by spaces.
 */
#include "qor/nlp/SimpleTokenizer.hpp"

#include <cstdint>
#include <limits>
#include <queue>
#include <stdexcept>

#include "NlpTexts.hpp"
#include "TextScanning.hpp"
#include "qor/independent/Ascii.hpp"

namespace qor::nlp {

namespace {

// Marks the end of the linked symbol list and a missing neighbour.
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// A pair of adjacent symbols waiting to be merged: the left symbol is the
// node `left`, and the pair is still current while the left symbol ends at
// `leftEnd` and its right neighbour at `rightEnd` (symbols only ever grow).
struct Candidate {
  // The merge's index among the merge lines; lower ranks merge first.
  int rank;
  std::size_t left;
  std::size_t leftEnd;
  std::size_t rightEnd;

  // Lowest rank first, then leftmost: the order of a left-to-right pass.
  bool operator>(Candidate const& other) const {
    return rank != other.rank ? rank > other.rank : left > other.left;
  }
};

using CandidateQueue =
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>>;

}  // namespace

SimpleTokenizer::SimpleTokenizer(std::string const& mergesPath) {
  std::vector<std::string> const lines = loadCompressedBpe(mergesPath);
  if (lines.size() < MERGE_COUNT + 1) {
    throw std::runtime_error(texts::tokenizerFileTooShort(mergesPath, MERGE_COUNT + 1));
  }
  auto const& encoder = detail::byteEncoder();
  std::vector<std::string> entries;
  // An entry's index is its id: 0-255 are the bytes in byteOrder, 256-511 the same bytes with the
  // end-of-word marker, then the merges, then start and end.
  entries.reserve(512 + MERGE_COUNT + 2);
  for (unsigned char const byte : detail::byteOrder()) entries.push_back(encoder[byte]);
  for (unsigned char const byte : detail::byteOrder()) {
    entries.push_back(encoder[byte] + std::string(texts::kEndOfWord));
  }
  mergeRanks_.reserve(MERGE_COUNT);
  for (std::size_t rank = 0; rank < MERGE_COUNT; ++rank) {
    auto pair = splitToPair(lines[rank + 1]);
    entries.push_back(pair.first + pair.second);
    // A pair repeated in the file keeps the rank of its last occurrence, while entries still gets
    // one string per line.
    mergeRanks_.insert_or_assign(std::move(pair), static_cast<int>(rank));
  }
  entries.emplace_back(texts::kStartToken);
  entries.emplace_back(texts::kEndToken);
  vocabulary_.reserve(entries.size());
  for (std::size_t id = 0; id < entries.size(); ++id) {
    // A string appearing twice in entries ends with the id of its later position, so the earlier
    // id is never produced by tokenize.
    vocabulary_.insert_or_assign(std::move(entries[id]), static_cast<int>(id));
  }
  // Start and end are inserted last, so their ids are always 512 + MERGE_COUNT and 513 +
  // MERGE_COUNT.
  startId_ = vocabulary_.find(std::string(texts::kStartToken))->second;
  endId_ = vocabulary_.find(std::string(texts::kEndToken))->second;
}

SimpleTokenizer::~SimpleTokenizer() = default;

std::string SimpleTokenizer::encodeBytes(std::string const& token) const {
  auto const& encoder = detail::byteEncoder();
  std::string encoded;
  // Each byte becomes one or two UTF-8 bytes, hence the doubled reservation.
  encoded.reserve(token.size() * 2);
  for (char const c : token) encoded += encoder[static_cast<unsigned char>(c)];
  return encoded;
}

void SimpleTokenizer::mergeSymbols(std::string_view word, std::size_t tokenBytes,
                                   std::vector<Span>& spans) const {
  // The symbols as a list linked through arrays, indexed by the position of
  // their first character; begin_ is fixed, end grows as symbols merge.
  std::vector<std::size_t> begin;
  for (std::size_t at = 0; at < tokenBytes; ++at) {
    // Initial symbols are whole UTF-8 characters; a byte of the form 10xxxxxx continues the
    // previous one. Only the first tokenBytes bytes are scanned, so the end-of-word marker stays
    // inside the last symbol.
    if (at == 0 || (static_cast<unsigned char>(word[at]) & 0xC0) != 0x80) begin.push_back(at);
  }
  std::size_t const count = begin.size();
  spans.clear();
  // One character, or an empty token, is the whole word with its marker and has nothing to merge.
  if (count < 2) {
    spans.emplace_back(0, word.size());
    return;
  }
  std::vector<std::size_t> end(count), next(count), previous(count);
  std::vector<bool> alive(count, true);
  for (std::size_t i = 0; i < count; ++i) {
    end[i] = i + 1 < count ? begin[i + 1] : word.size();
    next[i] = i + 1 < count ? i + 1 : NONE;
    previous[i] = i > 0 ? i - 1 : NONE;
  }
  CandidateQueue queue;
  // Queues the pair of `left` and its right neighbour together with both current ends. A later
  // merge that grows either symbol therefore makes this entry stale.
  auto const offer = [&](std::size_t left) {
    if (left == NONE || next[left] == NONE) return;
    std::size_t const right = next[left];
    std::string_view const a = word.substr(begin[left], end[left] - begin[left]);
    std::string_view const b = word.substr(begin[right], end[right] - begin[right]);
    auto const found = mergeRanks_.find(std::pair<std::string_view, std::string_view>(a, b));
    if (found != mergeRanks_.end()) queue.push({found->second, left, end[left], end[right]});
  };
  for (std::size_t i = 0; i + 1 < count; ++i) offer(i);

  std::size_t symbols = count;
  std::vector<Candidate> round;
  while (!queue.empty() && symbols > 1) {
    // One round: every candidate of the lowest rank, leftmost first. Merging
    // makes only pairs with the merged symbol, never another of this rank.
    int const rank = queue.top().rank;
    round.clear();
    while (!queue.empty() && queue.top().rank == rank) {
      round.push_back(queue.top());
      queue.pop();
    }
    for (Candidate const& candidate : round) {
      std::size_t const left = candidate.left;
      // Skips stale entries: `left` was absorbed, or either symbol has grown since the pair was
      // offered.
      if (!alive[left] || end[left] != candidate.leftEnd) continue;
      std::size_t const right = next[left];
      if (right == NONE || end[right] != candidate.rightEnd) continue;
      // The right symbol is absorbed; `left` keeps its begin and takes the right symbol's end, and
      // the list skips the right node.
      end[left] = end[right];
      alive[right] = false;
      next[left] = next[right];
      if (next[right] != NONE) previous[next[right]] = left;
      --symbols;
      // Only pairs touching the new symbol can change. With merges (a,b) at rank 0 and (ab,c) at
      // rank 1, "abc" merges a+b in one round, offers (ab,c) here, and becomes "abc" in the next
      // round.
      offer(previous[left]);
      offer(left);
    }
  }
  // The walk starts at node 0, which is never removed, because a merge always absorbs the right
  // symbol.
  for (std::size_t i = 0; i != NONE; i = next[i]) spans.emplace_back(begin[i], end[i]);
}

std::string SimpleTokenizer::bpe(std::string const& encodedToken) const {
  // Worked case: encoded "hi" becomes "hi</w>"; if no merge applies, the result is "h i</w>".
  std::string const word = encodedToken + std::string(texts::kEndOfWord);
  std::vector<Span> spans;
  mergeSymbols(word, encodedToken.size(), spans);
  std::string joined;
  joined.reserve(word.size() + spans.size());
  for (Span const& span : spans) {
    if (!joined.empty()) joined.push_back(' ');
    joined.append(word, span.first, span.second - span.first);
  }
  return joined;
}

std::vector<int> SimpleTokenizer::tokenize(std::string const& text,
                                           unsigned int const& contextLength,
                                           bool const& truncate) const {
  // Runs of spaces collapse and ASCII letters are lowercased before words are found.
  std::string const cleaned = independent::toLowerAscii(removeExtraWhitespace(text));
  auto const limit = static_cast<std::int32_t>(contextLength);
  std::vector<int> ids{startId_};
  std::string word;
  std::vector<Span> spans;
  for (auto found = detail::nextWord(cleaned, /*from=*/0); found.first != std::string_view::npos;
       found = detail::nextWord(cleaned, found.second)) {
    // From here on the result is the first limit - 1 ids or the refusal.
    if (limit >= 1 && ids.size() >= static_cast<std::size_t>(limit)) break;
    word.clear();
    for (std::size_t at = found.first; at < found.second; ++at) {
      // The bytes are encoded the same way the constructor encoded its entries, so the lookups
      // below compare like strings.
      word += detail::byteEncoder()[static_cast<unsigned char>(cleaned[at])];
    }
    std::size_t const tokenBytes = word.size();
    word += texts::kEndOfWord;
    mergeSymbols(word, tokenBytes, spans);
    for (Span const& span : spans) {
      auto const id =
          vocabulary_.find(std::string_view(word).substr(span.first, span.second - span.first));
      // Symbols missing from the vocabulary are dropped.
      if (id != vocabulary_.end()) ids.push_back(id->second);
    }
  }
  // Worked case: limit 4 with ids {s, 5, 6} gets end appended to give {s, 5, 6, e}. A limit of 0
  // skips this step, and so does contextLength above INT32_MAX, which the cast makes negative;
  // then no end id is added and the word loop never stops early.
  enforceContextLength(ids, limit, truncate, endId_, 0);
  return ids;
}

}  // namespace qor::nlp
