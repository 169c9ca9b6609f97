# Shared build settings and helpers for the subsystem folders.

add_library(vexlor_warnings INTERFACE)
if(MSVC)
  target_compile_options(vexlor_warnings INTERFACE /W4 $<$<BOOL:${VEXLOR_WERROR}>:/WX>)
else()
  target_compile_options(vexlor_warnings INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${VEXLOR_WERROR}>:-Werror>)
endif()

if(VEXLOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Sources of a folder: every *.cpp, where files ending in _win.cpp build only on
# Windows and files ending in _posix.cpp only elsewhere.
function(vexlor_sources out dir)
  file(GLOB files CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(kept)
  foreach(f IN LISTS files)
    if(f MATCHES "_win\\.cpp$" AND NOT WIN32)
      continue()
    endif()
    if(f MATCHES "_posix\\.cpp$" AND WIN32)
      continue()
    endif()
    list(APPEND kept "${f}")
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# A toolkit-free core library made of every source of the calling folder.
function(vexlor_core_library name)
  vexlor_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT srcs)  # a folder whose code is still to come
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARGN} PRIVATE vexlor_warnings)
endfunction()
