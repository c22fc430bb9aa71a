#include "qor/tessiv/engine/database/sqlite/DescriptorRanking.hpp"

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/database/sqlite/PreparedStatement.hpp"
#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"

namespace qor::tessiv::engine::database::sqlite {

namespace {

// ---- the held descriptors ----------------------------------------------------

// Floats in pages of their own, given back to the system when freed, on
// huge pages where the system has them. Held descriptors are read again
// after every commit, often by another thread than before: freed through
// malloc, each thread's arena would keep its own copy of the last matrix it
// read. Faulting in 300 MB a small page at a time costs more than reading
// them.
class MappedFloats {
 public:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  explicit MappedFloats(std::size_t count)
      : bytes_((count * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage) {
    // Mapped a huge page longer, then trimmed to a huge-page boundary.
    std::size_t const mapped = bytes_ + kHugePage;
    void* pages =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    auto* const start = static_cast<char*>(pages);
    std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(start);
    char* const aligned = start + (kHugePage - address % kHugePage) % kHugePage;
    if (aligned != start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    std::size_t const tail = mapped - static_cast<std::size_t>(aligned - start) - bytes_;
    if (tail != 0) ::munmap(aligned + bytes_, tail);
    ::madvise(aligned, bytes_, MADV_HUGEPAGE);
    floats_ = reinterpret_cast<float*>(aligned);
  }
  ~MappedFloats() { ::munmap(floats_, bytes_); }
  MappedFloats(MappedFloats const&) = delete;
  MappedFloats& operator=(MappedFloats const&) = delete;

  float* get() const { return floats_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_;
  float* floats_ = nullptr;
};

// The descriptors of one table and region, of one float count, in the
// table's order, in blocks of rows (a matrix grows without copying what it
// holds); a row whose blob holds another count is not comparable and ranks
// at the measure's largest distance.
class Matrix {
 public:
  using Blocks = std::vector<std::unique_ptr<MappedFloats>>;

  // `spare` are blocks of a matrix of the same float count that is read
  // again: filling pages the process already has costs a fraction of
  // faulting in fresh ones.
  explicit Matrix(std::size_t floats, Blocks spare = {})
      : floats_(floats),
        rowsPerBlock_(std::max<std::size_t>(
            1, kBlockBytes / (std::max<std::size_t>(floats, 1) * sizeof(float)))),
        spare_(std::move(spare)) {}

  // `descriptor` holds floats() floats, or is nullptr for a row that is not
  // comparable.
  void add(sqlite3_int64 imageId, sqlite3_int64 regionId, void const* descriptor) {
    std::size_t const at = imageIds_.size() % rowsPerBlock_;
    if (at == 0 && spare_.empty()) {
      blocks_.push_back(std::make_unique<MappedFloats>(rowsPerBlock_ * floats_));
    } else if (at == 0) {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
    if (at == 0) mappedBytes_ += blocks_.back()->bytes();
    if (descriptor != nullptr) {
      std::memcpy(blocks_.back()->get() + at * floats_, descriptor, floats_ * sizeof(float));
    }
    imageIds_.push_back(imageId);
    regionIds_.push_back(regionId);
    comparable_.push_back(descriptor != nullptr ? 1 : 0);
  }

  std::size_t floats() const { return floats_; }
  std::size_t rows() const { return imageIds_.size(); }
  std::vector<sqlite3_int64> const& imageIds() const { return imageIds_; }
  std::vector<sqlite3_int64> const& regionIds() const { return regionIds_; }
  bool comparable(std::size_t row) const { return comparable_[row] != 0; }
  float const* descriptor(std::size_t row) const {
    return blocks_[row / rowsPerBlock_]->get() + (row % rowsPerBlock_) * floats_;
  }

  std::size_t bytes() const {
    return mappedBytes_ + rows() * (2 * sizeof(sqlite3_int64) + sizeof(unsigned char));
  }

  // Once read: the spare blocks left over go.
  void dropSpare() { spare_.clear(); }

  Blocks takeBlocks() {
    mappedBytes_ = 0;
    return std::move(blocks_);
  }

 private:
  // Two huge pages.
  static constexpr std::size_t kBlockBytes = 2 * MappedFloats::kHugePage;

  std::size_t floats_;
  std::size_t rowsPerBlock_;
  std::vector<sqlite3_int64> imageIds_;
  std::vector<sqlite3_int64> regionIds_;
  std::vector<unsigned char> comparable_;
  Blocks blocks_;
  std::size_t mappedBytes_ = 0;  // of blocks_
  Blocks spare_;
};

struct MatrixKey {
  std::string database;
  std::string table;
  sqlite3_int64 region = 0;
  std::size_t floats = 0;

  bool operator==(MatrixKey const&) const = default;
};

// Which connection read a matrix, and at which data version.
struct ReadBy {
  std::uint64_t connection = 0;
  unsigned dataVersion = 0;

  bool operator==(ReadBy const&) const = default;
};

class HeldMatrices {
 public:
  static HeldMatrices& instance() {
    static HeldMatrices held;
    return held;
  }

  // The matrix of `key` that `reader`'s connection read at its data version
  // now, if held; it becomes the last one used.
  std::shared_ptr<Matrix const> find(MatrixKey const& key, ReadBy const& reader) {
    std::lock_guard lock(mutex_);
    auto const found = std::find_if(entries_.begin(), entries_.end(), [&](Entry const& entry) {
      return entry.key == key && entry.readBy == reader;
    });
    if (found == entries_.end()) return nullptr;
    std::rotate(found, found + 1, entries_.end());
    return entries_.back().matrix;
  }

  // Holds `matrix` in place of the one of its key that the same connection
  // read before, letting go of those used longest ago as far as the budget
  // needs. Connections that search at the same time each keep their own
  // while the budget allows.
  void hold(MatrixKey key, ReadBy const& reader, std::shared_ptr<Matrix> matrix) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](Entry const& entry) {
      return entry.key == key && entry.readBy.connection == reader.connection;
    });
    std::size_t held = matrix->bytes();
    auto kept = entries_.rbegin();
    for (; kept != entries_.rend() && held + kept->matrix->bytes() <= kHeldMatrixBudget; ++kept) {
      held += kept->matrix->bytes();
    }
    entries_.erase(entries_.begin(), kept.base());
    entries_.push_back(Entry{std::move(key), reader, std::move(matrix)});
    bytes_ = held;
  }

  // Lets go of the matrix of `key` the connection read before and hands it
  // over, for its memory; nullptr when none is held.
  std::shared_ptr<Matrix> takeOutdated(MatrixKey const& key, std::uint64_t connection) {
    std::lock_guard lock(mutex_);
    auto const found = std::find_if(entries_.begin(), entries_.end(), [&](Entry const& entry) {
      return entry.key == key && entry.readBy.connection == connection;
    });
    if (found == entries_.end()) return nullptr;
    std::shared_ptr<Matrix> matrix = std::move(found->matrix);
    entries_.erase(found);
    bytes_ -= matrix->bytes();
    return matrix;
  }

  void clear() {
    std::vector<Entry> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(entries_);
      bytes_ = 0;
    }
  }

  std::size_t bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  struct Entry {
    MatrixKey key;
    ReadBy readBy;
    std::shared_ptr<Matrix> matrix;  // handed out as const only
  };

  std::mutex mutex_;
  std::vector<Entry> entries_;  // the last used last
  std::size_t bytes_ = 0;
};

// ---- reading and ranking -------------------------------------------------------

struct Example {
  void const* floats = nullptr;
  std::size_t bytes = 0;
};

struct Ranked {
  sqlite3_int64 imageId = 0;
  sqlite3_int64 regionId = 0;
  float distance = 0.0F;
};

// What a ranking asks for, from the function's arguments.
struct Request {
  Example example;
  std::string table;
  sqlite3_int64 region = 0;
  DescriptorMeasure const* measure = nullptr;
  sqlite3_int64 limit = -1;
  double distanceLimit = -1.0;
  bool ordered = true;  // the statement reads the rows nearest first
};

std::string _quotedIdentifier(std::string const& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// Walks the region's rows of the table (every row for a negative region),
// handing each (image id, region id, blob, bytes) to `row`; an SQLite result
// code, with the message in `error`.
template <class Row>
int _walk(sqlite3* db, Request const& request, std::string& error, Row&& row) {
  PreparedStatement statement(db, "SELECT image_id, region_id, feature_data FROM " +
                                      _quotedIdentifier(request.table) +
                                      (request.region < 0 ? "" : " WHERE region_id = ?1"));
  if (statement.getErrorCode() != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return statement.getErrorCode();
  }
  sqlite3_bind_int64(statement(), 1, request.region);
  int code;
  while ((code = sqlite3_step(statement())) == SQLITE_ROW) {
    void const* blob = sqlite3_column_blob(statement(), 2);
    auto const bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement(), 2));
    row(sqlite3_column_int64(statement(), 0), sqlite3_column_int64(statement(), 1), blob, bytes);
  }
  if (code != SQLITE_DONE) {
    error = sqlite3_errmsg(db);
    return code;
  }
  return SQLITE_OK;
}

// The distances of every row, in the table's order, read from a matrix.
std::vector<float> _distancesOf(Matrix const& matrix, Request const& request) {
  std::vector<float> distances(matrix.rows(), request.measure->largest);
  for (std::size_t row = 0; row < distances.size(); ++row) {
    if (!matrix.comparable(row)) continue;
    distances[row] =
        request.measure->distance(request.example.floats, matrix.descriptor(row), matrix.floats());
  }
  return distances;
}

// The rows of a region with their distances, in the table's order.
struct Measured {
  std::vector<sqlite3_int64> imageIds;
  std::vector<sqlite3_int64> regionIds;
  std::vector<float> distances;
};

// The rows within the distance limit, at most `limit` of them, nearest first
// with equal distances in the table's order; without a limit, a statement
// that does not read them by distance (a count) takes them in the table's
// order.
class Ranking {
 public:
  Ranking() = default;

  // `owner` keeps the ids alive; the rows' distances are in `distances`.
  Ranking(std::shared_ptr<void const> owner, std::vector<sqlite3_int64> const& imageIds,
          std::vector<sqlite3_int64> const& regionIds, std::vector<float> distances,
          Request const& request)
      : owner_(std::move(owner)),
        imageIds_(&imageIds),
        regionIds_(&regionIds),
        distances_(std::move(distances)) {
    order_.reserve(distances_.size());
    for (std::uint32_t i = 0; i < distances_.size(); ++i) {
      if (request.distanceLimit < 0 ||
          static_cast<double>(distances_[i]) <= request.distanceLimit) {
        order_.push_back(i);
      }
    }
    auto const nearer = [this](std::uint32_t a, std::uint32_t b) {
      return distances_[a] < distances_[b] || (distances_[a] == distances_[b] && a < b);
    };
    bool const limited = request.limit >= 0;
    if (limited && static_cast<std::uint64_t>(request.limit) < order_.size()) {
      auto const last = order_.begin() + static_cast<std::ptrdiff_t>(request.limit);
      std::nth_element(order_.begin(), last, order_.end(), nearer);
      order_.erase(last, order_.end());
    }
    if (limited || request.ordered) std::sort(order_.begin(), order_.end(), nearer);
  }

  std::size_t size() const { return order_.size(); }

  Ranked at(std::size_t row) const {
    std::uint32_t const i = order_[row];
    return {(*imageIds_)[i], (*regionIds_)[i], distances_[i]};
  }

 private:
  std::shared_ptr<void const> owner_;
  std::vector<sqlite3_int64> const* imageIds_ = nullptr;
  std::vector<sqlite3_int64> const* regionIds_ = nullptr;
  std::vector<float> distances_;
  std::vector<std::uint32_t> order_;
};

// Reads and measures the region's rows of the table; with `matrix`, keeps
// the descriptors there too, or resets it once they exceed the budget.
int _readAndMeasure(sqlite3* db, Request const& request, std::shared_ptr<Matrix>* matrix,
                    Measured& measured, std::string& error) {
  Example const& example = request.example;
  return _walk(
      db, request, error,
      [&](sqlite3_int64 image, sqlite3_int64 region, void const* blob, std::size_t bytes) {
        std::size_t const floats = comparableFloatCount(example.floats, example.bytes, blob, bytes);
        measured.imageIds.push_back(image);
        measured.regionIds.push_back(region);
        measured.distances.push_back(floats != 0
                                         ? request.measure->distance(example.floats, blob, floats)
                                         : request.measure->largest);
        if (matrix == nullptr || *matrix == nullptr) return;
        (*matrix)->add(image, region, floats != 0 ? blob : nullptr);
        if ((*matrix)->bytes() > kHeldMatrixBudget) matrix->reset();
      });
}

// Reads and measures the region's rows as _readAndMeasure does, and ranks
// them.
int _readAndRank(sqlite3* db, Request const& request, std::shared_ptr<Matrix>* matrix,
                 Ranking& ranking, std::string& error) {
  auto measured = std::make_shared<Measured>();
  int const code = _readAndMeasure(db, request, matrix, *measured, error);
  if (code != SQLITE_OK) return code;
  std::vector<float> distances = std::move(measured->distances);
  Measured const& rows = *measured;
  ranking =
      Ranking(std::move(measured), rows.imageIds, rows.regionIds, std::move(distances), request);
  return SQLITE_OK;
}

int _rank(sqlite3* db, std::uint64_t connection, Request const& request, Ranking& ranking,
          std::string& error) {
  std::size_t const floats = request.example.bytes / sizeof(float);
  unsigned dataVersion = 0;
  // Only a statement in a read transaction sees exactly the committed state
  // its data version names; an example without floats compares to nothing.
  if (floats == 0 || sqlite3_txn_state(db, "main") != SQLITE_TXN_READ ||
      sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &dataVersion) != SQLITE_OK) {
    return _readAndRank(db, request, nullptr, ranking, error);
  }
  char const* file = sqlite3_db_filename(db, "main");
  MatrixKey key{file == nullptr ? "" : file, request.table, request.region, floats};
  ReadBy const reader{connection, dataVersion};
  HeldMatrices& held = HeldMatrices::instance();
  if (std::shared_ptr<Matrix const> matrix = held.find(key, reader)) {
    std::vector<float> distances = _distancesOf(*matrix, request);
    Matrix const& rows = *matrix;
    ranking = Ranking(std::move(matrix), rows.imageIds(), rows.regionIds(), std::move(distances),
                      request);
    return SQLITE_OK;
  }
  Matrix::Blocks spare;
  // Still in use by a search of another statement on this connection, the
  // outdated matrix keeps its memory.
  if (std::shared_ptr<Matrix> outdated = held.takeOutdated(key, connection);
      outdated != nullptr && outdated.use_count() == 1) {
    spare = outdated->takeBlocks();
  }
  auto matrix = std::make_shared<Matrix>(floats, std::move(spare));
  int const code = _readAndRank(db, request, &matrix, ranking, error);
  if (code != SQLITE_OK) return code;
  if (matrix != nullptr) {
    matrix->dropSpare();
    held.hold(std::move(key), reader, std::move(matrix));
  }
  return SQLITE_OK;
}

// ---- the virtual table ---------------------------------------------------------

enum Column {
  kImageId,
  kRegionId,
  kDistance,
  kExample,
  kTable,
  kRegion,
  kMeasure,
  kLimit,
  kDistanceLimit,
  kColumns
};
constexpr int kArguments = kColumns - kExample;

char const kSchema[] =
    "CREATE TABLE x(image_id INTEGER, region_id INTEGER, distance REAL, example HIDDEN, "
    "descriptor_table HIDDEN, region HIDDEN, measure HIDDEN, row_limit HIDDEN, "
    "distance_limit HIDDEN)";

struct RankingTable : sqlite3_vtab {
  sqlite3* db = nullptr;
  std::uint64_t connection = 0;
};

struct RankingCursor : sqlite3_vtab_cursor {
  Ranking ranking;
  std::size_t at = 0;
};

std::atomic<std::uint64_t> gConnections{0};

int _connect(sqlite3* db, void* connection, int, char const* const*, sqlite3_vtab** table, char**) {
  int const code = sqlite3_declare_vtab(db, kSchema);
  if (code != SQLITE_OK) return code;
  auto* ranking = new (std::nothrow) RankingTable();
  if (ranking == nullptr) return SQLITE_NOMEM;
  ranking->db = db;
  ranking->connection = *static_cast<std::uint64_t const*>(connection);
  *table = ranking;
  return SQLITE_OK;
}

int _disconnect(sqlite3_vtab* table) {
  delete static_cast<RankingTable*>(table);
  return SQLITE_OK;
}

// Every argument is needed: a plan that cannot give them all is refused.
int _bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  unsigned given = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    auto const& constraint = info->aConstraint[i];
    if (constraint.iColumn < kExample || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (!constraint.usable) return SQLITE_CONSTRAINT;
    int const argument = constraint.iColumn - kExample;
    info->aConstraintUsage[i].argvIndex = argument + 1;
    info->aConstraintUsage[i].omit = 1;
    given |= 1u << argument;
  }
  if (given != (1u << kArguments) - 1) return SQLITE_CONSTRAINT;
  info->orderByConsumed =
      info->nOrderBy == 1 && info->aOrderBy[0].iColumn == kDistance && info->aOrderBy[0].desc == 0;
  info->idxNum = info->orderByConsumed;
  info->estimatedCost = 1000.0;
  info->estimatedRows = 100;
  return SQLITE_OK;
}

int _open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
  auto* opened = new (std::nothrow) RankingCursor();
  if (opened == nullptr) return SQLITE_NOMEM;
  *cursor = opened;
  return SQLITE_OK;
}

int _close(sqlite3_vtab_cursor* cursor) {
  delete static_cast<RankingCursor*>(cursor);
  return SQLITE_OK;
}

int _fail(sqlite3_vtab* table, int code, std::string const& message) {
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = sqlite3_mprintf("%s", message.c_str());
  return code;
}

int _filter(sqlite3_vtab_cursor* opened, int ordered, char const*, int argumentCount,
            sqlite3_value** arguments) {
  auto* cursor = static_cast<RankingCursor*>(opened);
  auto* table = static_cast<RankingTable*>(cursor->pVtab);
  cursor->ranking = Ranking();
  cursor->at = 0;
  if (argumentCount != kArguments)
    return _fail(table, SQLITE_ERROR, "rankedDescriptors: arguments");
  auto const text = [](sqlite3_value* value) {
    auto const* chars = sqlite3_value_text(value);
    return chars == nullptr ? std::string() : std::string(reinterpret_cast<char const*>(chars));
  };
  Request request;
  request.example.floats = sqlite3_value_blob(arguments[kExample - kExample]);
  request.example.bytes = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]));
  if (request.example.floats == nullptr) request.example.bytes = 0;
  request.table = text(arguments[kTable - kExample]);
  request.region = sqlite3_value_int64(arguments[kRegion - kExample]);
  std::string const measure = text(arguments[kMeasure - kExample]);
  request.measure = descriptorMeasureNamed(measure);
  if (request.measure == nullptr) {
    return _fail(table, SQLITE_ERROR, "rankedDescriptors: no descriptor measure " + measure);
  }
  request.limit = sqlite3_value_int64(arguments[kLimit - kExample]);
  request.distanceLimit = sqlite3_value_double(arguments[kDistanceLimit - kExample]);
  request.ordered = ordered != 0;
  std::string error;
  int code;
  try {
    code = _rank(table->db, table->connection, request, cursor->ranking, error);
  } catch (std::bad_alloc const&) {
    return SQLITE_NOMEM;
  }
  return code == SQLITE_OK ? SQLITE_OK : _fail(table, code, error);
}

int _next(sqlite3_vtab_cursor* cursor) {
  ++static_cast<RankingCursor*>(cursor)->at;
  return SQLITE_OK;
}

int _eof(sqlite3_vtab_cursor* opened) {
  auto const* cursor = static_cast<RankingCursor const*>(opened);
  return cursor->at >= cursor->ranking.size() ? 1 : 0;
}

int _column(sqlite3_vtab_cursor* opened, sqlite3_context* context, int column) {
  auto* cursor = static_cast<RankingCursor*>(opened);
  Ranked const row = cursor->ranking.at(cursor->at);
  switch (column) {
    case kImageId:
      sqlite3_result_int64(context, row.imageId);
      break;
    case kRegionId:
      sqlite3_result_int64(context, row.regionId);
      break;
    case kDistance:
      sqlite3_result_double(context, static_cast<double>(row.distance));
      break;
    default:
      sqlite3_result_null(context);
  }
  return SQLITE_OK;
}

int _rowid(sqlite3_vtab_cursor* opened, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(static_cast<RankingCursor const*>(opened)->at);
  return SQLITE_OK;
}

sqlite3_module const kModule = {
    /*iVersion=*/0,
    /*xCreate=*/nullptr,  // eponymous only: a function, never a stored table
    /*xConnect=*/_connect,
    /*xBestIndex=*/_bestIndex,
    /*xDisconnect=*/_disconnect,
    /*xDestroy=*/nullptr,
    /*xOpen=*/_open,
    /*xClose=*/_close,
    /*xFilter=*/_filter,
    /*xNext=*/_next,
    /*xEof=*/_eof,
    /*xColumn=*/_column,
    /*xRowid=*/_rowid,
    /*xUpdate=*/nullptr,
    /*xBegin=*/nullptr,
    /*xSync=*/nullptr,
    /*xCommit=*/nullptr,
    /*xRollback=*/nullptr,
    /*xFindFunction=*/nullptr,
    /*xRename=*/nullptr,
    /*xSavepoint=*/nullptr,
    /*xRelease=*/nullptr,
    /*xRollbackTo=*/nullptr,
    /*xShadowName=*/nullptr,
};

void _forgetConnection(void* connection) { delete static_cast<std::uint64_t*>(connection); }

}  // namespace

int registerDescriptorRanking(sqlite3* db) {
  // Numbers, not addresses, name connections: a connection opened later may
  // get the address of a closed one, never its number.
  auto* connection = new (std::nothrow) std::uint64_t(++gConnections);
  if (connection == nullptr) return SQLITE_NOMEM;
  return sqlite3_create_module_v2(db, "rankedDescriptors", &kModule, connection,
                                  &_forgetConnection);
}

void releaseDescriptorMatrices() { HeldMatrices::instance().clear(); }

std::size_t heldDescriptorMatrixBytes() { return HeldMatrices::instance().bytes(); }

}  // namespace qor::tessiv::engine::database::sqlite
