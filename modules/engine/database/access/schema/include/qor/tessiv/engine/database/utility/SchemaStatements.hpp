#pragma once

// The engine database's current schema: the statements that create it, and
// sqliteCreate, which makes a new file with it. Builders append to the list
// they are given and never clear or reorder it; they have no state and may
// run on any thread.

#include <string>
#include <vector>

namespace qor::tessiv::utility {

// Results of sqliteCreate.
inline constexpr int kSqliteCreateDone = 0;
inline constexpr int kSqliteCreateStatementFailed = 1;
inline constexpr int kSqliteCreateCannotOpen = 11;

// Creates (or opens) the file at `path` and gives it the complete current
// schema with every update marker, in WAL journal mode, as one transaction.
// Unless quiet, prints "Opened database successfully" and one line per
// statement that ran. Returns kSqliteCreateDone when every statement ran;
// kSqliteCreateCannotOpen (and prints "Can't open database: ...") when the file
// cannot be opened or created; kSqliteCreateStatementFailed (and prints
// "SQL error: ...") at the first failing statement, after rolling every change
// back and removing the file when this call created it. An existing file is
// never truncated: running it on a file that has the schema fails and leaves
// the file as it was.
int sqliteCreate(std::string const& path, bool quiet);

// The seventy statements of a new file, in the order sqliteCreate runs them.
std::vector<std::string> getQueriesCreateDatabase();

// Table-name arguments: empty selects images, plugins or region_relations;
// another name replaces the table in the CREATE TABLE statement (and, for
// images and plugins, in its index statements). Index names and markers never
// change with the table name.
void getQueriesCreateTableTessivInfo(std::vector<std::string>& list);
void getQueriesCreateTableImages(std::vector<std::string>& list, std::string const& tableName);
void getQueriesCreateTableAnnotations(std::vector<std::string>& list);
void getQueriesCreateTablePlugins(std::vector<std::string>& list, std::string const& tableName);
void getQueriesCreateTableAnnotationRelations(std::vector<std::string>& list);
void getQueriesCreateTableRegionRelations(std::vector<std::string>& list,
                                          std::string const& tableName);
void getQueriesCreateTableImagesPluginsRelations(std::vector<std::string>& list);
void getQueriesCreateTableAnnotationsPluginsRelations(std::vector<std::string>& list);
void getQueriesCreateTriggersAnnotations(std::vector<std::string>& list);
void getQueryCreateTableRegionsDetachments(std::vector<std::string>& list);
std::string getQueryCreateTableImageAnnotationsDetachments();
std::string getQueryCreateTableImageAnnotationsAttachments();

// The CREATE statement of a plug-in's descriptor ("<plug-in>_descriptors") or
// code ("<plug-in>_bitcodes") table; a non-empty schema name qualifies the
// table (the foreign key to region_relations stays unqualified).
std::string getQueryCreateDescriptorTable(std::string const& tableName,
                                          std::string const& schemaName);
std::string getQueryCreateBitcodeTable(std::string const& tableName, std::string const& schemaName);

// "INSERT INTO database_update_info(processed_update) VALUES('<marker>');"
std::string markerStatement(std::string const& marker);

}  // namespace qor::tessiv::utility
