include_guard(GLOBAL)

# Each library sees only the headers of the libraries it links. A folder's
# headers are reached as "<folder>/<file>.h" through an include root of its
# own in the build folder, which holds nothing but a link to that folder; a
# library adds its root, and the roots of what it links arrive with the link.
# A header of a library that is not linked is then not found at all, so the
# layers are kept by the compiler rather than by habit.
#
# quillane_include_root(target PUBLIC|PRIVATE|INTERFACE folder...)
function(quillane_include_root target visibility)
  foreach(folder IN LISTS ARGN)
    string(REPLACE "/" "_" key "${folder}")
    set(root "${PROJECT_BINARY_DIR}/include/${key}")
    set(link "${root}/${folder}")
    if(NOT IS_SYMLINK "${link}")
      get_filename_component(parent "${link}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
    endif()
    target_include_directories(${target} ${visibility} "${root}")
  endforeach()
endfunction()
