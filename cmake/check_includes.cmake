# Run as a script: fails when a file of src/core/FOLDER includes a header of a
# core folder outside VISIBLE (its own folder and those it depends on).
# Arguments: FOLDER, VISIBLE and FOLDERS (comma-separated), DIR, STAMP.
cmake_minimum_required(VERSION 3.22)
string(REPLACE "," ";" visible "${VISIBLE}")
string(REPLACE "," ";" folders "${FOLDERS}")
list(APPEND folders cli gui)  # the programs above the core
file(GLOB files ${DIR}/*.cpp ${DIR}/*.h)
set(errors "")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][a-z_]+/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([a-z_]+)/.*$" "\\1" included "${line}")
    if(included IN_LIST folders AND NOT included IN_LIST visible)
      get_filename_component(name ${file} NAME)
      string(APPEND errors "  ${FOLDER}/${name}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "src/core/${FOLDER} may include only the folders ${VISIBLE}; "
                      "declare the dependency in its CMakeLists.txt or move the code:\n${errors}")
endif()
file(WRITE ${STAMP} "")
