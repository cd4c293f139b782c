# One library target per source folder: every .cpp, .h and .ui file of the folder
# (not of its subfolders) belongs to it.
function(plsqled_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY PLSQLED_SRC_TARGETS ${name})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _sources INCLUDE REGEX "\\.(cpp|h|ui|qrc)$")
  file(GLOB _cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_cpp)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    # A folder whose units are still to come: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# One test program per test folder, linked with the shared test main and the
# libraries it tests; every GoogleTest case becomes a ctest test.
function(plsqled_test name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE testsupport ${ARG_LINKS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PLSQLED_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               TIMEOUT 120)
endfunction()

# The layer table (src/layers.txt) as global properties: PLSQLED_LAYERS names the
# libraries; PLSQLED_LAYER_<name>_FOLDER, _UNITS and _USES hold each one's line.
function(plsqled_read_layers)
  set(_table ${CMAKE_SOURCE_DIR}/src/layers.txt)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_table})
  file(STRINGS ${_table} _lines REGEX "^[^#]")
  set(_names)
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
    list(POP_FRONT _fields _name _folder _units)
    string(REPLACE "," ";" _units "${_units}")
    list(APPEND _names ${_name})
    set_property(GLOBAL PROPERTY PLSQLED_LAYER_${_name}_FOLDER ${_folder})
    set_property(GLOBAL PROPERTY PLSQLED_LAYER_${_name}_UNITS ${_units})
    set_property(GLOBAL PROPERTY PLSQLED_LAYER_${_name}_USES ${_fields})
  endforeach()
  set_property(GLOBAL PROPERTY PLSQLED_LAYERS ${_names})
endfunction()

# The layers the build enforces: every library of src/ is a line of the table, and
# everything it links (directly; the libraries it links are checked in their turn) is
# something its line may use, by name or through what it names. Fails the
# configuration otherwise.
function(plsqled_check_layers)
  get_property(_layers GLOBAL PROPERTY PLSQLED_LAYERS)
  get_property(_built GLOBAL PROPERTY PLSQLED_SRC_TARGETS)
  foreach(_target IN LISTS _built)
    if(NOT _target IN_LIST _layers)
      message(FATAL_ERROR "Layers: ${_target} is not a line of src/layers.txt")
    endif()
  endforeach()
  foreach(_layer IN LISTS _layers)
    if(NOT TARGET ${_layer})
      message(FATAL_ERROR "Layers: src/layers.txt names ${_layer}, which the build does not make")
    endif()
    get_property(_todo GLOBAL PROPERTY PLSQLED_LAYER_${_layer}_USES)
    set(_allowed)
    while(_todo)
      list(POP_FRONT _todo _use)
      if(_use IN_LIST _allowed)
        continue()
      endif()
      list(APPEND _allowed ${_use})
      if(_use IN_LIST _layers)
        get_property(_more GLOBAL PROPERTY PLSQLED_LAYER_${_use}_USES)
        list(APPEND _todo ${_more})
      endif()
    endwhile()
    get_target_property(_type ${_layer} TYPE)
    set(_links)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_layer} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_layer} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _links ${_interface})
    endif()
    foreach(_link IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(NOT _link IN_LIST _allowed)
        message(FATAL_ERROR "Layers: ${_layer} must not link ${_link} (src/layers.txt)")
      endif()
    endforeach()
  endforeach()
endfunction()
