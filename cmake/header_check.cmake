# Compiles every header under include/ alone in a translation unit of its
# own, searching include/ only: a header that forgets an include, or reaches
# for one of the server's private headers, fails the build here instead of
# in a host's build.
file(GLOB_RECURSE ofs_public_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/include
  ${CMAKE_SOURCE_DIR}/include/*.h)
set(header_check_dir ${CMAKE_BINARY_DIR}/header_check)
set(header_check_sources "")
foreach(header IN LISTS ofs_public_headers)
  string(MAKE_C_IDENTIFIER ${header} stem)
  set(source ${header_check_dir}/${stem}.cpp)
  set(text "#include <${header}>\n#include <${header}>\n")
  # Rewritten only when the text changes, so a reconfigure rebuilds nothing.
  if(EXISTS ${source})
    file(READ ${source} old_text)
  else()
    set(old_text "")
  endif()
  if(NOT old_text STREQUAL text)
    file(WRITE ${source} "${text}")
  endif()
  list(APPEND header_check_sources ${source})
endforeach()
add_library(ofs_header_check OBJECT ${header_check_sources})
target_include_directories(ofs_header_check PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_options(ofs_header_check PRIVATE -Wall -Wextra)
