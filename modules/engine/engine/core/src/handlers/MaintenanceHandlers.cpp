// Keeping the database in shape on the client's demand (compacting, backing
// up, checking), the client's own update steps and the library summary.

#include <filesystem>
#include <string>
#include <system_error>

#include "HandlerConvention.hpp"
#include "qor/independent/DatabaseFiles.hpp"
#include "qor/independent/WriteTarget.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/AddUserUpdateStepOperation.hpp"
#include "qor/tessiv/engine/database/operations/BackupDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckDatabaseIntegrityOperation.hpp"
#include "qor/tessiv/engine/database/operations/CleanupDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsImagesCount.hpp"
#include "qor/tessiv/engine/database/operations/GetImageCountOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetUserUpdateStepsOperation.hpp"
#include "qor/tessiv/engine/database/operations/OptimizeDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/VacuumDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/DatabaseIntegrityResult.hpp"
#include "qor/tessiv/engine/database/results/NamedCountResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/results/StringListResult.hpp"
#include "qor/tessiv/engine/database/sqlite/PrivateCopy.hpp"
#include "qor/tessiv/engine/messages/replies/DatabaseIntegrityReply.hpp"
#include "qor/tessiv/engine/messages/replies/TessivInfoReply.hpp"
#include "qor/tessiv/engine/messages/replies/UpdateStepsReply.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CheckDatabaseIntegrityRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetUpdateStepsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/OptimizeDatabaseRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
namespace fs = std::filesystem;

namespace {

// Removes the temporary copy unless it has become the backup.
struct TemporaryFile {
  // This holds the path of the temporary copy written by the backup.
  std::string path;
  // This is set only after the rename has moved the copy onto the destination.
  bool kept = false;
  // The destructor also runs while an exception unwinds, so any failure after the copy is created
  // removes it. The error_code overload keeps remove from throwing inside a destructor.
  ~TemporaryFile() {
    std::error_code ignored;
    if (!kept) fs::remove(path, ignored);
  }
};

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::OptimizeDatabaseRequest const& /*request*/)
    -> Reply {
  // Vacuum, optimize and cleanup run in this order within one transaction. Their status results
  // are not read, and the reply is the plain success reply.
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<messages::OptimizeDatabaseRequest>,
                [&]() -> Reply {
                  ops::StatusResult vacuumed;
                  run(transaction_, typeid(messages::OptimizeDatabaseRequest),
                      ops::VacuumDatabaseOperation(), vacuumed);
                  ops::StatusResult analysed;
                  run(transaction_, typeid(messages::OptimizeDatabaseRequest),
                      ops::OptimizeDatabaseOperation(), analysed);
                  ops::StatusResult cleaned;
                  run(transaction_, typeid(messages::OptimizeDatabaseRequest),
                      ops::CleanupDatabaseOperation(), cleaned);
                  return succeeded<messages::OptimizeDatabaseRequest>();
                });
}

// The copy is written to a new file beside the destination, readable by this
// user only, through the descriptor that made it (never by its name, which
// another user may take in a shared folder), and renamed over the destination
// once complete, unless something else has taken its name meanwhile; a failed
// backup leaves the previous one in place. The open database's own files are
// never a destination, nor anything but a regular file of this user (a
// folder, link, FIFO or device node is refused before anything is written).
template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::BackupDatabaseRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<messages::BackupDatabaseRequest>, [&]() -> Reply {
        std::string const& destination = request.destinationPath();
        // The live database files are refused before any other check, so a backup can never
        // overwrite the open database.
        if (independent::isLiveDatabaseFile(utility::Configuration::instance().databaseName(),
                                            destination)) {
          throw TessivException(error_handling::DATABASE_IO_ERROR,
                                std::string(texts::kBackupRefused) + destination);
        }
        // The destination is checked before the copy is created, so a refused target leaves
        // nothing behind.
        if (!independent::mayReplaceWith(destination)) {
          throw TessivException(error_handling::DATABASE_IO_ERROR,
                                std::string(texts::kBackupTargetRefused) + destination);
        }
        // The copy sits in the destination's directory, so the final rename stays on one
        // filesystem, where std::filesystem::rename can replace the target.
        database::sqlite::PrivateCopy const copy(independent::temporaryBeside(destination));
        if (!copy.isOpen()) {
          throw TessivException(error_handling::DATABASE_IO_ERROR,
                                std::string(texts::kBackupCannotCreate) + copy.path());
        }
        // The guard is set up immediately after the open succeeds, so every later throw, from the
        // backup run through the rename, removes the partial copy.
        TemporaryFile temporary{copy.path()};
        ops::StatusResult written;
        // The database is written into the copy's own target and not reopened by path.
        run(transaction_, typeid(messages::BackupDatabaseRequest),
            ops::BackupDatabaseOperation(copy.vacuumTarget()), written);
        // After writing, the copy's path is checked again to be this user's regular file, before
        // it is renamed over the destination.
        if (!independent::isOwnRegularFile(copy.path())) {
          throw TessivException(error_handling::DATABASE_IO_ERROR,
                                std::string(texts::kBackupCopyReplaced) + copy.path());
        }
        // This overload throws std::filesystem::filesystem_error on failure. In that case kept
        // stays false, the copy is removed and the old backup is untouched.
        fs::rename(copy.path(), destination);
        temporary.kept = true;
        return succeeded<messages::BackupDatabaseRequest>();
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::CheckDatabaseIntegrityRequest const& /*request*/)
    -> Reply {
  // This handler uses the same shared hold and guards as the others in the file.
  return answer(*this, sharedHold(gate_, mutex_),
                kGuardsOf<messages::CheckDatabaseIntegrityRequest>, [&]() -> Reply {
                  ops::DatabaseIntegrityResult checked;
                  // If the operation does not succeed, runOrThrow raises an error with the
                  // kIntegrityFailed text instead of returning.
                  runOrThrow(transaction_, ops::CheckDatabaseIntegrityOperation(), checked,
                             std::string(texts::kIntegrityFailed));
                  // The reply reports a sound database only when the check listed no integrity
                  // errors at all.
                  return std::make_unique<messages::DatabaseIntegrityReply>(
                      checked.integrityErrors().empty());
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::GetUpdateStepsRequest const& /*request*/)
    -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<messages::GetUpdateStepsRequest>,
                [&]() -> Reply {
                  ops::StringListResult steps;
                  // This runs under the same hold and guard convention as the other maintenance
                  // handlers.
                  run(transaction_, typeid(messages::GetUpdateStepsRequest),
                      ops::GetUserUpdateStepsOperation(), steps);
                  // The step list is moved out of the result into the reply.
                  return std::make_unique<messages::UpdateStepsReply>(std::move(steps.elements()));
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::AddUpdateStepRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<messages::AddUpdateStepRequest>,
                [&]() -> Reply {
                  ops::StatusResult added;
                  // Only the step identifier from the request is stored; the reply is the plain
                  // success reply.
                  run(transaction_, typeid(messages::AddUpdateStepRequest),
                      ops::AddUserUpdateStepOperation(request.updateStepIdentifier()), added);
                  return succeeded<messages::AddUpdateStepRequest>();
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::GetTessivInfoRequest const& /*request*/)
    -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<messages::GetTessivInfoRequest>, [&]() -> Reply {
        // The photo count and the per-annotation counts are read in two separate operations within
        // the same transaction.
        ops::CountResult images;
        run(transaction_, typeid(messages::GetTessivInfoRequest), ops::GetImageCountOperation(),
            images);
        ops::NamedCountResult annotations;
        run(transaction_, typeid(messages::GetTessivInfoRequest), ops::GetAnnotationsImagesCount(),
            annotations);
        messages::TessivInfoReply::AnnotationStatistics statistics;
        for (auto const& [annotation, count] : annotations.elements()) {
          // Annotations with a count of 0 are left out of the statistics.
          if (count != 0) statistics.emplace_back(annotation, count);
        }
        return std::make_unique<messages::TessivInfoReply>(images.count(), std::move(statistics));
      });
}

// These explicit instantiations let the handler templates defined here be called with
// EngineTransaction from other translation units.
template auto RequestHandler<EngineTransaction>::handle(messages::OptimizeDatabaseRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::BackupDatabaseRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(
    messages::CheckDatabaseIntegrityRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::GetUpdateStepsRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::AddUpdateStepRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::GetTessivInfoRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
