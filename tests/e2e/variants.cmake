# Setups whose payload is damaged in one way each: start-up must refuse them
# with status 2 before it touches anything.
set(KS_E2E_MEMBERS --name "Korvena Reza" --version ${PROJECT_VERSION} --exe-name korvena-zari.exe
    --publisher DavozarOruz --url ${KS_PRODUCT_URL})
set(KS_E2E_PAYLOADS ${CMAKE_BINARY_DIR}/payload)

ks_add_container(${KS_E2E_PAYLOADS}/e2e-syntax.ksp korvena-zari --manifest "{\"name\": \"Korvena Reza\", \"version\": ")
ks_add_container(${KS_E2E_PAYLOADS}/e2e-no-digest.ksp korvena-zari ${KS_E2E_MEMBERS}
  --identifier com.davozaroruz.zari --omit sha256)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-parent-identifier.ksp korvena-zari ${KS_E2E_MEMBERS} --identifier ..)
ks_add_container(${KS_E2E_PAYLOADS}/e2e-bad-magic.ksp korvena-zari ${KS_E2E_MEMBERS}
  --identifier com.davozaroruz.zari --magic KSP2)

foreach(variant syntax no-digest parent-identifier bad-magic)
  ks_add_setup_executable(korvena-setup-e2e-${variant} ${KS_E2E_PAYLOADS}/e2e-${variant}.ksp)
endforeach()
