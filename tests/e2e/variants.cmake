# Setups whose payload is damaged in one way each: start-up must refuse them
# with status 2 before it touches anything. The packer's options that damage
# a container come after --test-damage.
set(KS_E2E_MEMBERS --name "Korvena Reza" --version ${PROJECT_VERSION} --exe-name korvena-zari.exe
    --publisher DavozarOruz --url ${KS_PRODUCT_URL})
set(KS_E2E_PAYLOADS ${CMAKE_BINARY_DIR}/payload)

ks_add_container(${KS_E2E_PAYLOADS}/e2e-syntax.ksp korvena-zari --test-damage --manifest "{\"name\": \"Korvena Reza\", \"version\": ")
ks_add_container(${KS_E2E_PAYLOADS}/e2e-no-digest.ksp korvena-zari ${KS_E2E_MEMBERS}
  --identifier com.davozaroruz.zari --test-damage --omit sha256)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-parent-identifier.ksp korvena-zari ${KS_E2E_MEMBERS} --identifier ..)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-bad-magic.ksp korvena-zari ${KS_E2E_MEMBERS}
  --identifier com.davozaroruz.zari --test-damage --magic KSP2)

foreach(variant syntax no-digest parent-identifier bad-magic)
  ks_add_setup_executable(korvena-setup-e2e-${variant} ${KS_E2E_PAYLOADS}/e2e-${variant}.ksp)
endforeach()

# Setups whose manifest is sound but whose application is not: the install must
# fail with status 1 and leave the previous installation as it was.
set(KS_E2E_SOUND_MANIFEST ${KS_E2E_MEMBERS} --identifier com.davozaroruz.zari)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-flipped-stream.ksp korvena-zari ${KS_E2E_SOUND_MANIFEST} --test-damage --flip-byte 100)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-cut-stream.ksp korvena-zari ${KS_E2E_SOUND_MANIFEST} --test-damage --stream-bytes 1000)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-wrong-digest.ksp korvena-zari ${KS_E2E_SOUND_MANIFEST}
  --test-damage --sha256 0000000000000000000000000000000000000000000000000000000000000000)
foreach(variant flipped-stream cut-stream wrong-digest)
  ks_add_setup_executable(korvena-setup-e2e-${variant} ${KS_E2E_PAYLOADS}/e2e-${variant}.ksp)
endforeach()

# An update large enough to be caught half-way through its unpacking: the
# sample application followed by copies of the demo setup.
set(KS_E2E_LARGE_APP ${CMAKE_BINARY_DIR}/fixtures/e2e-large-app.exe)
add_custom_command(OUTPUT ${KS_E2E_LARGE_APP}
  COMMAND sh -c "cat \"$1\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" \"$2\" > \"$3\""
          sh $<TARGET_FILE:korvena-zari> $<TARGET_FILE:korvena-setup-demo> ${KS_E2E_LARGE_APP}
  DEPENDS korvena-zari korvena-setup-demo
  VERBATIM)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-large.ksp ${KS_E2E_LARGE_APP} ${KS_E2E_SOUND_MANIFEST})
ks_add_setup_executable(korvena-setup-e2e-large ${KS_E2E_PAYLOADS}/e2e-large.ksp)

# A vendor's product in two releases, the second with its executable renamed:
# its setups share no name with ours, and its update leaves no old executable.
set(KS_E2E_VENDOR --name "Tarla Defteri" --name-en "Field Book" --identifier com.example.defter
    --publisher "Tarla Works" --url https://defter.example/ --texts ${CMAKE_SOURCE_DIR}/tests/fixtures/vendor/texts.json)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-defter.ksp korvena-zari ${KS_E2E_VENDOR} --version 1.0.0 --exe-name defter.exe)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-tarla-defter.ksp korvena-zari ${KS_E2E_VENDOR} --version 1.1.0
  --exe-name tarla-defter.exe)
foreach(variant defter tarla-defter)
  ks_add_setup_executable(korvena-setup-e2e-${variant} ${KS_E2E_PAYLOADS}/e2e-${variant}.ksp)
endforeach()

# Our own product packed from a manifest with only the members every product
# has (no English name, no texts): its setup still speaks with our names and texts.
ks_add_container(${KS_E2E_PAYLOADS}/e2e-plain.ksp korvena-zari ${KS_E2E_SOUND_MANIFEST})
ks_add_setup_executable(korvena-setup-e2e-plain ${KS_E2E_PAYLOADS}/e2e-plain.ksp)
