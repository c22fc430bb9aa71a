# Runs create-engine-db as a person would and checks the file it leaves:
#   cmake -DTOOL=<tool> -DSQLITE3=<sqlite3 shell> -DWORK=<scratch folder> -P CheckTool.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(db "${WORK}/backend.db")

execute_process(COMMAND "${TOOL}" "${db}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "create-engine-db exited with ${rc}")
endif()
set(expected "Opened database successfully\n")
foreach(id RANGE 0 69)
  string(APPEND expected "Table or index created successfully, ID: ${id}\n")
endforeach()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "unexpected console lines:\n${out}")
endif()

execute_process(
  COMMAND "${SQLITE3}" "${db}"
    "PRAGMA journal_mode;"
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence';"
    "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL;"
    "SELECT count(*) FROM sqlite_master WHERE type = 'trigger';"
    "SELECT count(*), count(DISTINCT processed_update) FROM database_update_info;"
    "SELECT processed_update FROM database_user_update_info;"
  OUTPUT_VARIABLE facts RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT facts STREQUAL "wal\n18\n19\n4\n26|25\nupdate-ai-zk4\n")
  message(FATAL_ERROR "unexpected schema facts (${rc}):\n${facts}")
endif()

# An existing file is never touched.
file(SIZE "${db}" sizeBefore)
execute_process(COMMAND "${TOOL}" --quiet "${db}" RESULT_VARIABLE rc ERROR_QUIET)
file(SIZE "${db}" sizeAfter)
if(NOT rc EQUAL 3 OR NOT sizeBefore EQUAL sizeAfter)
  message(FATAL_ERROR "second run on an existing file: exit ${rc}, size ${sizeBefore} -> ${sizeAfter}")
endif()
file(REMOVE_RECURSE "${WORK}")
