# Lays out the tests' plug-in folder TARGET from the build's plug-in folder
# SOURCE: links to every entry of SOURCE and of SOURCE/data, except that the
# networks MODELS (paths below data/; the networks' manifest among them) are
# links into NETWORKS, the placeholder networks, and the folders on their way
# are real folders:
#   cmake -DSOURCE=<bin> -DTARGET=<folder> -DNETWORKS=<placeholders> "-DMODELS=<paths>"
#         -P TestPluginFolder.cmake
# Run on every build; an existing right link is left alone.
cmake_minimum_required(VERSION 3.25)

# Links `link` to `target` unless it already is that link.
function(_link target link)
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" current)
    if(current STREQUAL target)
      return()
    endif()
  endif()
  file(REMOVE_RECURSE "${link}")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endfunction()

# Mirrors the folder `from` into `to` (relative path `relative` below data/).
function(_mirror from to relative)
  if(IS_SYMLINK "${to}")
    file(REMOVE "${to}")
  endif()
  file(MAKE_DIRECTORY "${to}")
  file(GLOB entries RELATIVE "${from}" "${from}/*")
  foreach(entry IN LISTS entries)
    set(path "${relative}${entry}")
    if(path IN_LIST MODELS)
      _link("${NETWORKS}/${path}" "${to}/${entry}")
      continue()
    endif()
    set(holds_networks OFF)
    foreach(model IN LISTS MODELS)
      string(FIND "${model}" "${path}/" at)
      if(at EQUAL 0)
        set(holds_networks ON)
      endif()
    endforeach()
    if(holds_networks)
      _mirror("${from}/${entry}" "${to}/${entry}" "${path}/")
    else()
      _link("${from}/${entry}" "${to}/${entry}")
    endif()
  endforeach()
endfunction()

file(MAKE_DIRECTORY "${TARGET}")
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*")
# The plug-in kind folders are linked even before the first plug-in of their
# kind is built.
list(APPEND entries segmentationPlugins featurePlugins encoderPlugins bitcodePlugins taggingPlugins)
list(REMOVE_DUPLICATES entries)
foreach(entry IN LISTS entries)
  if(NOT entry STREQUAL "data")
    _link("${SOURCE}/${entry}" "${TARGET}/${entry}")
  endif()
endforeach()
_mirror("${SOURCE}/data" "${TARGET}/data" "")
foreach(model IN LISTS MODELS)
  if(NOT EXISTS "${TARGET}/data/${model}")
    get_filename_component(folder "${TARGET}/data/${model}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    _link("${NETWORKS}/${model}" "${TARGET}/data/${model}")
  endif()
endforeach()
