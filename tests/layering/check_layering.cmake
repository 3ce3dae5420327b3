# Checks the layering of src/ and convert/ against the README's Layout section.
#
#   cmake -DSOURCE_DIR=<repository> -P check_layering.cmake
#
# Each folder has one README line of the form
#   - `src/nodes/` (may include `codec/`) — ...
# naming the folders (`codec/`) or single headers (`codec/tags.h`) that its
# files may include besides themselves. A quoted include with a folder
# ("tables/counters.h") must name the file's own folder or an allowed entry;
# an include without one (a neighbour, "Orvel.h") is always allowed. Every
# folder of src/ and convert/ needs its line, so a new folder cannot slip
# past the rule.
cmake_minimum_required(VERSION 3.16)

# A line may wrap: the README is read as one string, its line breaks as spaces.
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX REPLACE "[\r\n]+ *" " " readme "${readme}")
string(REGEX MATCHALL "- `(src|convert)/[a-z_]+/` \\(may include [^)]*\\)" readme_lines "${readme}")
set(known_folders)
foreach(line IN LISTS readme_lines)
  string(REGEX MATCH "`((src|convert)/[a-z_]+)/` \\(may include ([^)]*)\\)" matched "${line}")
  set(folder "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "`[^`]+`" entries "${CMAKE_MATCH_3}")
  set(allowed)
  foreach(entry IN LISTS entries)
    string(REPLACE "`" "" entry "${entry}")
    list(APPEND allowed "${entry}")
  endforeach()
  set("allowed_${folder}" "${allowed}")
  list(APPEND known_folders "${folder}")
endforeach()

set(failures 0)
foreach(tree src convert)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${tree}/*")
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
      continue()
    endif()
    if(NOT folder IN_LIST known_folders)
      message("layering: ${folder}/ has no line \"- `${folder}/` (may include ...)\" in README.md")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
    get_filename_component(own "${folder}" NAME)
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS files)
      file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
      foreach(include_line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" included "${include_line}")
        string(REGEX REPLACE "/.*" "/" included_folder "${included}")
        if(included_folder STREQUAL "${own}/")
          continue()
        endif()
        if(included_folder IN_LIST "allowed_${folder}" OR included IN_LIST "allowed_${folder}")
          continue()
        endif()
        message("layering: ${source} includes \"${included}\", which ${folder}/ may not include")
        math(EXPR failures "${failures} + 1")
      endforeach()
    endforeach()
  endforeach()
endforeach()

list(LENGTH known_folders folder_count)
if(folder_count EQUAL 0)
  message(FATAL_ERROR "layering: no folder lines found in README.md")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "layering: ${failures} include(s) break the layering")
endif()
message("layering: ${folder_count} folders, every include allowed")
