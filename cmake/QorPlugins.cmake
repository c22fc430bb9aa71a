# add_analysis_plugin: the one way to build an analysis plug-in.
#
#   add_analysis_plugin(NAME <Name>
#                       KIND <segmentation|feature|encoder|bitcode|tagging>
#                       SOURCES <file> ...
#                       [LIBS <target> ...]
#                       [OUTPUT_DIRECTORY <plug-in base folder>])
#
# Builds three targets from one compilation of the sources:
#   <Name>-objects  the object files, compiled with hidden visibility;
#   <Name>          the plug-in "lib<Name>.so" in "<base>/<kind folder>/",
#                   by default beside the executables, where the engine looks
#                   when its plug-in path is empty;
#   <Name>-static   the same objects as a static library the tests and tools
#                   can link, with the plug-in's folder as an include path.
# The plug-in exports only the factory alias "create_plugin_object": its copy
# of the framework classes stays local, so it never clashes with the engine's
# copy or another plug-in's. The framework is a static library compiled
# without hidden visibility, so a linker version script does the hiding.
include_guard(GLOBAL)

# Kind -> folder the engine loads that kind from. Kept inside functions (not
# directory variables) so that the include guard cannot hide them from a
# folder that includes this file later.
function(_qor_plugin_folder kind out)
  set(folder "")
  if(kind STREQUAL "segmentation")
    set(folder "segmentationPlugins")
  elseif(kind STREQUAL "feature")
    set(folder "featurePlugins")
  elseif(kind STREQUAL "encoder")
    set(folder "encoderPlugins")
  elseif(kind STREQUAL "bitcode")
    set(folder "bitcodePlugins")
  elseif(kind STREQUAL "tagging")
    set(folder "taggingPlugins")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

function(add_analysis_plugin)
  cmake_parse_arguments(ARG "" "NAME;KIND;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_analysis_plugin: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_NAME)
    message(FATAL_ERROR "add_analysis_plugin: NAME is required")
  endif()
  if(NOT ARG_NAME MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "add_analysis_plugin(${ARG_NAME}): NAME must be letters and digits only")
  endif()
  _qor_plugin_folder("${ARG_KIND}" folder)
  if(NOT folder)
    message(FATAL_ERROR "add_analysis_plugin(${ARG_NAME}): KIND must be one of segmentation, "
                        "feature, encoder, bitcode, tagging, not '${ARG_KIND}'")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "add_analysis_plugin(${ARG_NAME}): SOURCES is required")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
      set(ARG_OUTPUT_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    else()
      set(ARG_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    endif()
  endif()
  # Only the factory alias stays global in the plug-in's symbol table.
  set(version_script "${CMAKE_BINARY_DIR}/qor-plugin-exports.map")
  file(CONFIGURE OUTPUT "${version_script}"
       CONTENT "{\n  global:\n    create_plugin_object;\n  local:\n    *;\n};\n")

  add_library(${ARG_NAME}-objects OBJECT ${ARG_SOURCES})
  set_target_properties(${ARG_NAME}-objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${ARG_NAME}-objects PUBLIC qor-algorithms-framework ${ARG_LIBS})
  target_include_directories(${ARG_NAME}-objects PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  qor_set_warnings(${ARG_NAME}-objects)

  add_library(${ARG_NAME} MODULE $<TARGET_OBJECTS:${ARG_NAME}-objects>)
  target_link_libraries(${ARG_NAME} PRIVATE qor-algorithms-framework ${ARG_LIBS})
  target_link_options(${ARG_NAME} PRIVATE
    "LINKER:--version-script=${version_script}"
    "LINKER:--exclude-libs,ALL"
    "LINKER:--no-undefined")
  set_target_properties(${ARG_NAME} PROPERTIES
    PREFIX "lib"
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}/${folder}"
    LINK_DEPENDS "${version_script}")

  add_library(${ARG_NAME}-static STATIC $<TARGET_OBJECTS:${ARG_NAME}-objects>)
  target_link_libraries(${ARG_NAME}-static PUBLIC qor-algorithms-framework ${ARG_LIBS})
  target_include_directories(${ARG_NAME}-static PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()
