# The containers embedded into setups: the sample application's by default,
# and variants built by the tests (ks_add_container).
set(KS_SAMPLE_CONTAINER ${CMAKE_BINARY_DIR}/payload/sample.ksp)
set(KS_PAYLOAD "${KS_SAMPLE_CONTAINER}" CACHE STRING
    "Payload container that korvena-setup.exe carries; NONE makes it a copy of the demo")
add_custom_target(ks_containers)

# ks_add_container(<output> <application target or file> [ks-pack options...])
function(ks_add_container output app)
  if(TARGET ${app})
    set(app_file $<TARGET_FILE:${app}>)
  else()
    set(app_file ${app})
  endif()
  # A texts file is an input like the application.
  list(FIND ARGN --texts at)
  set(texts_file)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET ARGN ${at} texts_file)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${KS_PACK} --exe ${app_file} --output ${output} ${ARGN}
    DEPENDS ${app} ks_native_tools ${KS_PACK} ${texts_file}
    VERBATIM)
  get_filename_component(stem ${output} NAME_WE)
  add_custom_target(ks_container_${stem} DEPENDS ${output})
  add_dependencies(ks_containers ks_container_${stem})
endfunction()

ks_add_container(${KS_SAMPLE_CONTAINER} korvena-zari
  --name "Korvena Reza" --version ${PROJECT_VERSION} --exe-name korvena-zari.exe
  --identifier com.davozaroruz.zari --publisher DavozarOruz --url ${KS_PRODUCT_URL}
  --name-en "Korvena Dazed" --texts ${KS_OWN_PRODUCT_TEXTS})

# The demo setup, which is also the prebuilt setup every other one is packed
# from: without a container the page simulates every situation.
ks_add_prebuilt_setup(korvena-setup-demo)
ks_add_setup_executable(korvena-setup "${KS_PAYLOAD}")
