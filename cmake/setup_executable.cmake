enable_language(ASM)
enable_language(RC)

# Links one setup executable around a payload container ("NONE": no payload).
# The container becomes read-only data of the image through .incbin, so it is
# read in place and never copied.
set(KS_SETUP_RESOURCES ${CMAKE_SOURCE_DIR}/icons/setup.rc)
option(KS_LINK_MAP "Write a linker map (<setup>.map) beside each setup executable" OFF)
# ks_payload_blob(<out-var> <name> <container>): writes the assembly file that
# links the container (or, for "NONE", an empty block) into a program.
function(ks_payload_blob out_var name container)
  set(blob ${CMAKE_BINARY_DIR}/payload/${name}-payload.S)
  if(container STREQUAL "NONE")
    set(KS_INCBIN "")
  else()
    set(KS_INCBIN ".incbin \"${container}\"")
  endif()
  file(CONFIGURE OUTPUT ${blob} CONTENT [[
    .section .rdata,"dr"
    .p2align 4
    .globl ks_payload_begin
ks_payload_begin:
    @KS_INCBIN@
    .globl ks_payload_end
ks_payload_end:
]] @ONLY)
  if(NOT container STREQUAL "NONE")
    set_source_files_properties(${blob} PROPERTIES OBJECT_DEPENDS "${container}")
  endif()
  set(${out_var} ${blob} PARENT_SCOPE)
endfunction()

# The container must exist before a program that embeds it is linked.
function(ks_depend_on_container target container)
  if(container STREQUAL KS_SAMPLE_CONTAINER OR container MATCHES "/payload/.*\\.ksp$")
    add_dependencies(${target} ks_containers)
  endif()
endfunction()

function(ks_add_setup_executable name container)
  ks_payload_blob(blob ${name} "${container}")
  add_executable(${name} WIN32 ${CMAKE_SOURCE_DIR}/src/main/entry.cpp ${blob} ${KS_SETUP_RESOURCES})
  target_link_libraries(${name} PRIVATE ks_main)
  ks_link_standalone(${name})
  target_link_options(${name} PRIVATE -municode)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  ks_depend_on_container(${name} "${container}")
  # Sections start at page boundaries in the file too: Wine reads a section
  # that does not whole at every start (the payload, the uninstaller's and its
  # copy's start each took 0.05 s longer for a 48 MB application) and maps one
  # that does. Up to a page of padding per section; the demo keeps its size.
  if(NOT container STREQUAL "NONE")
    target_link_options(${name} PRIVATE -Wl,--file-alignment,4096)
  endif()
  if(KS_LINK_MAP)
    target_link_options(${name} PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/${name}.map)
  endif()
endfunction()

# One file to ship: no MinGW runtime DLLs beside it, and nothing unused in it.
# No link time in the header, so a rebuild of the same inputs is byte-identical.
function(ks_link_standalone target)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s
                      -Wl,--no-insert-timestamp)
endfunction()
