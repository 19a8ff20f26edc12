# Builds the C++ core as one static library per layer, from the list that
# build.rs reads too.
#
# Each layer is compiled against an include folder that holds only itself and
# the layers before it in the list (links to their folders under src/), so an
# include of a later layer's header is a compile error: the layers stay a
# chain. `purgify_core` links them all and sees all of src/, for the CLI,
# the tests, the benchmarks and the fuzz targets.

function(purgify_core_layers list_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(layers "")
  set(listed "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    elseif(line MATCHES "^layer +([^ ]+)$")
      set(layer ${CMAKE_MATCH_1})
      list(APPEND layers ${layer})
      set(sources_${layer} "")
    elseif(line MATCHES "^([^ ]+\\.cpp)( +[0-9]+)?$")
      list(APPEND sources_${layer} ${CMAKE_SOURCE_DIR}/src/${CMAKE_MATCH_1})
      list(APPEND listed ${CMAKE_MATCH_1})
    else()
      message(FATAL_ERROR "${list_file}: cannot read the line `${line}`")
    endif()
  endforeach()

  # A source that the list misses would be left out of the Rust crate.
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src
       ${CMAKE_SOURCE_DIR}/src/*.cpp)
  foreach(source IN LISTS found)
    if(NOT source IN_LIST listed)
      message(FATAL_ERROR "src/${source} is not in ${list_file}")
    endif()
  endforeach()

  set(visible "")
  set(below "")
  foreach(layer IN LISTS layers)
    string(REPLACE "/" "_" name ${layer})
    list(APPEND visible ${layer})
    set(view ${CMAKE_BINARY_DIR}/layers/${name})
    set(linked TRUE)
    foreach(folder IN LISTS visible)
      get_filename_component(parent ${view}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      if(NOT EXISTS ${view}/${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${view}/${folder} SYMBOLIC
             RESULT failed)
        if(NOT failed EQUAL 0)
          set(linked FALSE)
        endif()
      endif()
    endforeach()
    add_library(purgify_core_${name} STATIC ${sources_${layer}})
    if(linked)
      target_include_directories(purgify_core_${name} PRIVATE ${view})
    else()
      message(WARNING "no symbolic links here: the layer ${layer} sees all of src/")
      target_include_directories(purgify_core_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    endif()
    if(below)
      target_link_libraries(purgify_core_${name} PUBLIC ${below})
    endif()
    set(below purgify_core_${name})
  endforeach()

  add_library(purgify_core INTERFACE)
  target_link_libraries(purgify_core INTERFACE ${below})
  target_include_directories(purgify_core INTERFACE ${CMAKE_SOURCE_DIR}/src)
  set(PURGIFY_LAYERS ${layers} PARENT_SCOPE)
endfunction()
