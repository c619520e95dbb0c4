# What the engine's tests need beyond the default build: a container whose
# executable spans several chunks, and a small drive that fills up.
# The executable is seven copies of the demo setup: several chunks, more than
# the small drive holds and more than the unpacking's buffers hold (4 MiB),
# however small the setup itself becomes.
set(KS_MULTI_CHUNK_APP ${CMAKE_BINARY_DIR}/fixtures/multi-chunk-app.exe)
add_custom_command(OUTPUT ${KS_MULTI_CHUNK_APP}
  COMMAND sh -c "cat \"$1\" \"$1\" \"$1\" \"$1\" \"$1\" \"$1\" \"$1\" > \"$2\"" sh $<TARGET_FILE:korvena-setup-demo> ${KS_MULTI_CHUNK_APP}
  DEPENDS korvena-setup-demo
  VERBATIM)
ks_add_container(${CMAKE_BINARY_DIR}/payload/ops-multi-chunk.ksp ${KS_MULTI_CHUNK_APP})

# T: is a 512 KiB tmpfs when the machine lets us mount one; the test skips
# the full-disk case otherwise and says why.
set(KS_SMALL_DRIVE_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/small-drive)
add_test(NAME win.small_drive.mount COMMAND ${KS_SMALL_DRIVE_SCRIPT} mount ${CMAKE_BINARY_DIR} t 512k)
add_test(NAME win.small_drive.unmount COMMAND ${KS_SMALL_DRIVE_SCRIPT} unmount ${CMAKE_BINARY_DIR} t)
set_tests_properties(win.small_drive.mount PROPERTIES FIXTURES_SETUP small_drive FIXTURES_REQUIRED wine)
set_tests_properties(win.small_drive.unmount PROPERTIES FIXTURES_CLEANUP small_drive)
if(TEST win.test_extract)
  set_tests_properties(win.test_extract PROPERTIES FIXTURES_REQUIRED "wine;small_drive")
endif()
