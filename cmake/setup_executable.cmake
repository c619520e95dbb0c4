enable_language(RC)

# One setup is linked: the prebuilt setup, which runs as the demo. Every other
# setup is a copy of it that the packer gives a container section and the
# product's resources, as a vendor's kit does.
set(KS_SETUP_RESOURCES ${CMAKE_SOURCE_DIR}/icons/setup.rc)
option(KS_LINK_MAP "Write a linker map (<setup>.map) beside each setup executable" OFF)

# The container must exist before a setup that carries it is packed.
function(ks_depend_on_container target container)
  if(container STREQUAL KS_SAMPLE_CONTAINER OR container MATCHES "/payload/.*\\.ksp$")
    add_dependencies(${target} ks_containers)
  endif()
endfunction()

# ks_add_prebuilt_setup(<name>): links the setup program without an application.
function(ks_add_prebuilt_setup name)
  add_executable(${name} WIN32 ${CMAKE_SOURCE_DIR}/src/main/entry.cpp ${KS_SETUP_RESOURCES})
  target_link_libraries(${name} PRIVATE ks_main)
  ks_link_standalone(${name})
  ks_failures_as_values(${name})
  target_link_options(${name} PRIVATE -municode)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # A setup run from a share or a stick reads its container in place; the
  # loader copies such an image first only when it asks for that, and the
  # linker has no switch for it.
  add_dependencies(${name} ks_native_tools)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${KS_TOOLS_DIR}/ks-run-from-swap $<TARGET_FILE:${name}> VERBATIM)
  if(KS_LINK_MAP)
    target_link_options(${name} PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/${name}.map)
  endif()
  set(KS_PREBUILT_SETUP ${name} PARENT_SCOPE)
endfunction()

# ks_pack_executable(<name> <program target> <container> [ICON <file.ico> | ICON NONE] [DIRECTORY <dir>]
#                    [EXCLUDE_FROM_ALL]):
# <dir>/<name>.exe, the program packed with the container ("NONE": a plain copy).
# Without ICON the setup keeps our own product's icon (every setup of this tree
# carries our product or a damaged copy of it); ICON NONE keeps the program's
# resources as they are, for test programs that are no setup.
function(ks_pack_executable name program container)
  cmake_parse_arguments(arg "EXCLUDE_FROM_ALL" "ICON;DIRECTORY" "" ${ARGN})
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  set(output ${arg_DIRECTORY}/${name}.exe)
  if(container STREQUAL "NONE")
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${output}
      DEPENDS ${program} VERBATIM)
  else()
    set(icon_args --plain)
    set(own_icon)
    if(NOT arg_ICON STREQUAL "NONE")
      if(NOT arg_ICON)
        set(arg_ICON ${KS_ICON})
      endif()
      set(icon_args --icon ${arg_ICON})
      set(own_icon ${arg_ICON})
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ${KS_PACK} --setup $<TARGET_FILE:${program}> --container ${container} ${icon_args} --output ${output}
      DEPENDS ${program} ks_native_tools ${KS_PACK} ${container} ${own_icon}
      VERBATIM)
  endif()
  if(arg_EXCLUDE_FROM_ALL)
    add_custom_target(${name} DEPENDS ${output})
  else()
    add_custom_target(${name} ALL DEPENDS ${output})
  endif()
  if(own_icon STREQUAL KS_ICON)
    add_dependencies(${name} ks_icon)
  endif()
  ks_depend_on_container(${name} "${container}")
endfunction()

# ks_add_setup_executable(<name> <container> [ICON <file.ico>] [DIRECTORY <dir>])
function(ks_add_setup_executable name container)
  ks_pack_executable(${name} ${KS_PREBUILT_SETUP} "${container}" ${ARGN})
endfunction()

# One file to ship: no MinGW runtime DLLs beside it, and nothing unused in it.
# No link time in the header, so a rebuild of the same inputs is byte-identical.
function(ks_link_standalone target)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s
                      -Wl,--no-insert-timestamp)
endfunction()
