# psp_add_subdirs(a b c): adds each listed subfolder. A listed folder without
# a CMakeLists.txt stops the configure step: a list that names what is not
# there would otherwise build less than it says, without a word.
function(psp_add_subdirs)
  foreach(dir ${ARGN})
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      message(FATAL_ERROR "psp_add_subdirs: ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()
