# taviron_core_library(<folder> [DEPENDS <folder>...]) builds the static
# library taviron_<folder> from every .cpp of src/core/<folder>, linked PUBLIC
# with the libraries of the folders it depends on.
# taviron_core_borders(), called once all folders are added, gives each library
# a build step that checks every #include "<folder>/..." of its files against
# the folders it may see, and defines taviron_core, which links them all.

function(taviron_core_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target taviron_${folder})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src/core)
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(${target} PUBLIC taviron_${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TAVIRON_CORE_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY TAVIRON_DEPENDS_${folder} ${ARG_DEPENDS})
endfunction()

# The folder itself and every folder it depends on, directly or not.
function(taviron_visible_folders folder out)
  set(seen ${folder})
  set(queue ${folder})
  while(queue)
    list(POP_FRONT queue current)
    get_property(deps GLOBAL PROPERTY TAVIRON_DEPENDS_${current})
    foreach(dep ${deps})
      if(NOT dep IN_LIST seen)
        list(APPEND seen ${dep})
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(taviron_core_borders)
  get_property(folders GLOBAL PROPERTY TAVIRON_CORE_FOLDERS)
  add_library(taviron_core INTERFACE)
  foreach(folder ${folders})
    taviron_visible_folders(${folder} visible)
    set(dir ${CMAKE_SOURCE_DIR}/src/core/${folder})
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    set(stamp ${CMAKE_BINARY_DIR}/borders/${folder}.checked)
    string(REPLACE ";" "," visible_arg "${visible}")
    string(REPLACE ";" "," all_arg "${folders}")
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DVISIBLE=${visible_arg} -DFOLDERS=${all_arg}
              -DDIR=${dir} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
      DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
      COMMENT "Checking the includes of src/core/${folder}"
      VERBATIM)
    add_custom_target(taviron_${folder}_borders DEPENDS ${stamp})
    add_dependencies(taviron_${folder} taviron_${folder}_borders)
    target_link_libraries(taviron_core INTERFACE taviron_${folder})
  endforeach()
endfunction()
