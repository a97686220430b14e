# The layers of the shell. Each folder is a library whose link dependencies
# are the layers it may use; its include directory holds a link to its own
# folder only, so a source sees its own folder and, through the include
# directories its dependencies pass on, the folders below it. An include of a
# folder above does not build. tests/layers/check_layers.py holds the same
# table as data and names the include that breaks it.

# Adds `target`'s own folder (a path under the source root) to what the
# targets that link it may include.
function(crvn_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
