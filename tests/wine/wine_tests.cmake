# The Windows build's tests, run under Wine on the build machine: the unit
# tests, every end-to-end scenario against collection.exe, and a check that the
# executable needs no DLL beyond the system's. GoogleTest programs run through
# tests/wine/gtest.sh, which runs one again only when Wine ended before the
# program started.
find_program(WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
find_program(OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(WINE_ENV "WINEPREFIX=${WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")

add_test(NAME wine.prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/prefix.sh ${WINE} ${WINE_PREFIX})
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

set(WINE_GTEST bash ${CMAKE_CURRENT_LIST_DIR}/gtest.sh ${WINE})

add_test(NAME wine.unit_tests COMMAND ${WINE_GTEST} $<TARGET_FILE:collection_unit_tests>)
set_tests_properties(wine.unit_tests PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 300)

# The runner's faults that Wine never produces, through link-time doubles.
add_test(NAME wine.windows_runner COMMAND ${WINE_GTEST} $<TARGET_FILE:windows_runner_tests>)
set_tests_properties(wine.windows_runner PROPERTIES
  ENVIRONMENT "${WINE_ENV};E2E_STANDIN=Z:$<TARGET_FILE:fake_powershell>" FIXTURES_REQUIRED wine TIMEOUT 300)
# The same without a console: the runner looks for one once per process.
add_test(NAME wine.windows_runner_without_console
  COMMAND ${WINE_GTEST} $<TARGET_FILE:windows_runner_tests> --gtest_filter=*WithoutConsole*)
set_tests_properties(wine.windows_runner_without_console PROPERTIES
  ENVIRONMENT "${WINE_ENV};E2E_STANDIN=Z:$<TARGET_FILE:fake_powershell>;RUNNER_TEST_NO_CONSOLE=1"
  FIXTURES_REQUIRED wine TIMEOUT 300)

# The output file's refusals that Wine never shows, through link-time doubles.
add_test(NAME wine.output_file_doubles COMMAND ${WINE_GTEST} $<TARGET_FILE:windows_output_file_tests>)
set_tests_properties(wine.output_file_doubles PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 300)

# The folder reader's refusals that Wine never shows, the same way.
add_test(NAME wine.folder_doubles COMMAND ${WINE_GTEST} $<TARGET_FILE:windows_folder_tests>)
set_tests_properties(wine.folder_doubles PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 300)

# The data folder's security, which Wine does not keep, the same way.
add_test(NAME wine.data_folder_doubles COMMAND ${WINE_GTEST} $<TARGET_FILE:windows_data_folder_tests>)
set_tests_properties(wine.data_folder_doubles PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 300)

# The console path of the messages: a pseudo-terminal gives the command a
# console under Wine.
add_test(NAME wine.console_messages
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console-test.sh ${WINE} $<TARGET_FILE:collection>
          $<TARGET_FILE:fake_powershell> ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/message-with-non-ascii)
set_tests_properties(wine.console_messages PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)

# The console's code pages after a run: the stand-in sets them to 65001 as
# Windows PowerShell does, and a probe in the same console reads them before
# and after.
add_executable(console_probe e2e/console_probe.cpp)
target_link_options(console_probe PRIVATE -static)
add_test(NAME wine.console_code_pages
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console-code-pages-test.sh ${WINE} $<TARGET_FILE:collection>
          $<TARGET_FILE:fake_powershell> $<TARGET_FILE:console_probe>
          ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/console-code-pages-changed
          ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/console-code-pages-changed-query-fails)
set_tests_properties(wine.console_code_pages PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)

# A killed command takes its running query with it.
add_test(NAME wine.no_orphaned_query
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/orphan-test.sh ${WINE} $<TARGET_FILE:collection>
          $<TARGET_FILE:fake_powershell> ${CMAKE_CURRENT_SOURCE_DIR}/e2e/standalone/killed-during-query)
set_tests_properties(wine.no_orphaned_query PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)

# collection-report on a folder of files collection.exe wrote for the sample
# host with different stand-in answers, and files that are not documents.
add_test(NAME wine.report_e2e
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/report/report-e2e.sh $<TARGET_FILE:collection-report>
          $<TARGET_FILE:collection> $<TARGET_FILE:fake_powershell> ${PROJECT_SOURCE_DIR}/examples/host ${WINE})
set_tests_properties(wine.report_e2e PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 300)

# The version resource and the manifest, read back as Windows reads them.
add_executable(resource_probe resource_probe.cpp)
target_link_libraries(resource_probe PRIVATE version)
target_link_options(resource_probe PRIVATE -static -municode)
foreach(exe collection collection-report)
  add_test(NAME wine.version_resource_and_manifest.${exe}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/check-resources.sh ${WINE} $<TARGET_FILE:resource_probe>
            $<TARGET_FILE:${exe}> ${PROJECT_VERSION} ${COMMIT_HASH_TXT})
  set_tests_properties(wine.version_resource_and_manifest.${exe} PROPERTIES ENVIRONMENT "${WINE_ENV}"
    FIXTURES_REQUIRED wine TIMEOUT 120)
endforeach()

# The DLLs a whole run loads: what the command imports and what those need,
# from System32, and no cryptographic provider.
add_test(NAME wine.loaded_dlls
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/dll-test.sh ${WINE} $<TARGET_FILE:collection>
          $<TARGET_FILE:fake_powershell> ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/single-adapter)
set_tests_properties(wine.loaded_dlls PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)

# The command's own stack canary still stops an overrun: a probe linked with
# it overruns a buffer and must end with STATUS_STACK_BUFFER_OVERRUN (Wine
# hands back its low byte, 9) and the protector's message.
add_executable(stack_smash_probe stack_smash_probe.cpp)
target_link_libraries(stack_smash_probe PRIVATE platform)
target_link_options(stack_smash_probe PRIVATE -static)
add_test(NAME wine.stack_protector
  COMMAND sh -c "out=$(${WINE} '$<TARGET_FILE:stack_smash_probe>' 2>&1); status=$?; echo \"$out\"; \
                 [ $status -eq 9 ] && echo \"$out\" | grep -q 'stack smashing detected'")
set_tests_properties(wine.stack_protector PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 60)

# The canary is seeded in each run, and its lowest byte is zero: two runs
# print different canaries, each ending in 00.
add_test(NAME wine.stack_canary_seeded
  COMMAND sh -c "a=$(${WINE} '$<TARGET_FILE:stack_smash_probe>' canary | tr -d '\\r') && \
                 b=$(${WINE} '$<TARGET_FILE:stack_smash_probe>' canary | tr -d '\\r') && echo \"$a $b\" && \
                 [ \"$a\" != \"$b\" ] && echo \"$a\" | grep -q '^[0-9a-f]*00$' && echo \"$b\" | grep -q '^[0-9a-f]*00$'")
set_tests_properties(wine.stack_canary_seeded PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 60)

# Authenticode signing with a throwaway certificate.
add_test(NAME windows.signing COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/signing-test.sh $<TARGET_FILE:collection>)

# The release flow, unsigned and signed: what the folder holds, the zip, the
# package's tables, the SBOM against the CycloneDX schema, the notices
# against the linker map, SHA256SUMS.
add_test(NAME windows.release COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/release-test.sh $<TARGET_FILE_DIR:collection>
                                      ${COMMIT_HASH_TXT})

# collection-task as the Wine tests below run it: the product's code, with
# GetSecurityInfo doubled (wine/wine_security.cpp), since Wine keeps no
# security descriptor; the same name and version resource as the product's.
add_executable(wine_collection_task ${PROJECT_SOURCE_DIR}/cmd/collection-task/main.cpp wine/wine_security.cpp
               ${TASK_RC})
add_dependencies(wine_collection_task commit_hash)
target_link_libraries(wine_collection_task PRIVATE task_cmd)
target_include_directories(wine_collection_task PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_options(wine_collection_task PRIVATE -static -Wl,--wrap=__imp_GetSecurityInfo)
set_target_properties(wine_collection_task PROPERTIES OUTPUT_NAME collection-task
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wine-task)

# The package under Wine, in a prefix of its own: install, the task's
# action, repair, upgrade, a refused downgrade, uninstall; failures from a
# stand-in schtasks, and uninstall.cmd's msiexec line.
add_executable(fake_schtasks wine/fake_schtasks.cpp)
target_link_options(fake_schtasks PRIVATE -static)
add_executable(hold_file wine/hold_file.cpp)
target_link_options(hold_file PRIVATE -static -municode)
add_executable(hold_folder wine/hold_folder.cpp)
target_link_libraries(hold_folder PRIVATE ntdll)
target_include_directories(hold_folder PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_options(hold_folder PRIVATE -static -municode)
add_test(NAME wine.msi_install_upgrade_uninstall
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/msi-test.sh ${WINE} $<TARGET_FILE_DIR:collection> ${COMMIT_HASH_TXT}
          $<TARGET_FILE:fake_powershell>
          ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/single-adapter ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/adapter-query-fails
          $<TARGET_FILE:fake_schtasks> $<TARGET_FILE:hold_file> $<TARGET_FILE:wine_collection_task>
          $<TARGET_FILE:hold_folder>)
set_tests_properties(wine.msi_install_upgrade_uninstall PROPERTIES ENVIRONMENT "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
  TIMEOUT 600)

# collection-task, installed by hand, under Wine: its runs, records, own
# failures and the push to the share.
add_test(NAME wine.collection_task
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/task-test.sh ${WINE} $<TARGET_FILE_DIR:collection> ${COMMIT_HASH_TXT}
          $<TARGET_FILE:fake_powershell> ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/single-adapter
          ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/adapter-query-fails $<TARGET_FILE:wine_collection_task>
          $<TARGET_FILE:hold_file> ${CMAKE_BINARY_DIR}/e2e-driver/libpartial_write_fails.so)
set_tests_properties(wine.collection_task PROPERTIES ENVIRONMENT "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
  TIMEOUT 300)

# Exactly the two system DLLs the README names.
add_test(NAME windows.imports_only_system_dlls
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/check-imports.sh ${OBJDUMP} $<TARGET_FILE:collection>)
# The exploit mitigations, read from the PE header.
add_test(NAME windows.exploit_mitigations
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/check-mitigations.sh ${OBJDUMP} $<TARGET_FILE:collection>)

# Every scenario runs through the end-to-end driver built for Windows, as it
# would on a Windows host: a PE program under Wine that starts collection.exe
# with CreateProcessW. Paths reach it as Wine shows them (drive Z:).
set(E2E_DEFAULT_COLLECTION "")
set(E2E_DEFAULT_STANDIN "")
set(E2E_DEFAULT_VERSION_FILE "")
add_subdirectory(e2e)
add_dependencies(collection_e2e_tests collection fake_powershell)
set(E2E_ENV "${WINE_ENV};E2E_COLLECTION=Z:$<TARGET_FILE:collection>;E2E_STANDIN=Z:$<TARGET_FILE:fake_powershell>"
            ";E2E_VERSION_FILE=Z:${COMMIT_HASH_TXT};E2E_SCENARIOS=Z:${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios")
string(REPLACE ";;" ";" E2E_ENV "${E2E_ENV}")
file(GLOB scenario_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios/*)
set(e2e_filters "E2ELarge.*")
foreach(dir ${scenario_dirs})
  get_filename_component(name ${dir} NAME)
  string(REPLACE "-" "_" test_name ${name})
  list(APPEND e2e_filters "E2E/Scenario.Run/${test_name}")
endforeach()
foreach(filter ${e2e_filters})
  string(REGEX REPLACE "^.*[/.]" "" short "${filter}")
  if(short STREQUAL "*")
    set(short large)
  endif()
  add_test(NAME wine.e2e.${short} COMMAND ${WINE_GTEST} $<TARGET_FILE:collection_e2e_tests> --gtest_filter=${filter})
  set_tests_properties(wine.e2e.${short} PROPERTIES ENVIRONMENT "${E2E_ENV}" FIXTURES_REQUIRED wine TIMEOUT 180)
endforeach()

# The release signed as an organisation signs it: a key generated on a
# token (SoftHSM 2), a throw-away CA, a local time-stamp authority; the
# signed collection.exe through every scenario under Wine.
add_test(NAME windows.release_signed_on_a_token
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/pkcs11-signing-test.sh $<TARGET_FILE_DIR:collection> ${COMMIT_HASH_TXT}
          ${WINE} $<TARGET_FILE:collection_e2e_tests> $<TARGET_FILE:fake_powershell> ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenarios)
set_tests_properties(windows.release_signed_on_a_token PROPERTIES ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine
  TIMEOUT 900)

# A host in another language still gives the system's part of a message in
# English: a scenario whose message carries a system text, under a German
# locale (generated into the build tree, so nothing of the machine changes).
add_test(NAME wine.locale_de
  COMMAND sh -c "mkdir -p '${CMAKE_BINARY_DIR}/locales' && localedef -i de_DE -f UTF-8 '${CMAKE_BINARY_DIR}/locales/de_DE.UTF-8'")
set_tests_properties(wine.locale_de PROPERTIES FIXTURES_SETUP locale_de)
add_test(NAME wine.e2e.german_host.existing_file_held
  COMMAND ${WINE_GTEST} $<TARGET_FILE:collection_e2e_tests> --gtest_filter=E2E/Scenario.Run/existing_file_held)
set_tests_properties(wine.e2e.german_host.existing_file_held PROPERTIES
  ENVIRONMENT "${E2E_ENV};LANG=de_DE.UTF-8;LOCPATH=${CMAKE_BINARY_DIR}/locales"
  FIXTURES_REQUIRED "wine;locale_de" TIMEOUT 180)

# What only Linux can do to the Windows command: the same driver, built for
# the build machine, starts collection.exe under Wine with an interposer
# preloaded into Wine (a flush that fails), makes collection.txt immutable,
# which stops Wine even as root (the read-only attribute does not), or makes
# it a symbolic link to a folder, which Wine shows as a reparse point (Wine
# cannot make one itself). Only those scenarios run this way.
include(ExternalProject)
set(E2E_DRIVER_DIR ${CMAKE_BINARY_DIR}/e2e-driver)
ExternalProject_Add(e2e_driver
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e
  BINARY_DIR ${E2E_DRIVER_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOLLECTION_WERROR=${COLLECTION_WERROR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
add_dependencies(e2e_driver collection fake_powershell)
set(E2E_LINUX_ENV "${WINE_ENV};E2E_WINE=${WINE};E2E_COLLECTION=$<TARGET_FILE:collection>"
                  ";E2E_STANDIN=$<TARGET_FILE:fake_powershell>;E2E_VERSION_FILE=${COMMIT_HASH_TXT}")
string(REPLACE ";;" ";" E2E_LINUX_ENV "${E2E_LINUX_ENV}")
foreach(scenario flush_fails existing_file_unwritable link_symlink_to_directory)
  add_test(NAME wine.e2e.linux_driver.${scenario}
    COMMAND ${E2E_DRIVER_DIR}/collection_e2e_tests --gtest_filter=E2E/Scenario.Run/${scenario})
  set_tests_properties(wine.e2e.linux_driver.${scenario} PROPERTIES ENVIRONMENT "${E2E_LINUX_ENV}"
    FIXTURES_REQUIRED wine TIMEOUT 180)
endforeach()
