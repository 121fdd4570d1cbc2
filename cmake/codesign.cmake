# The code signature of the .exe, optional: with TORVELUND_CODESIGN_PFX set,
# the build also writes signed/torvelund-launcher.exe, the .exe signed with
# that certificate by osslsigncode (Authenticode, SHA-256). The unsigned .exe
# stays where it is, so that a rebuild can still be compared with it byte for
# byte. The certificate's passphrase is read from the environment variable
# TORVELUND_CODESIGN_PASSPHRASE when the build signs: it never enters the
# cache or the build files.
set(TORVELUND_CODESIGN_PFX "" CACHE FILEPATH
  "Code-signing certificate with its key (PKCS#12, .pfx) that signs the .exe; empty: the .exe stays unsigned")
set(TORVELUND_CODESIGN_TIMESTAMP "" CACHE STRING
  "RFC 3161 time-stamp server that countersigns the code signature; empty: none")

if(TORVELUND_CODESIGN_PFX AND TARGET torvelund-launcher)
  if(NOT EXISTS "${TORVELUND_CODESIGN_PFX}")
    message(FATAL_ERROR "TORVELUND_CODESIGN_PFX: ${TORVELUND_CODESIGN_PFX} does not exist")
  endif()
  find_program(TORVELUND_OSSLSIGNCODE osslsigncode)
  if(NOT TORVELUND_OSSLSIGNCODE)
    message(FATAL_ERROR "TORVELUND_CODESIGN_PFX is set, but osslsigncode is missing (scripts/setup.sh installs it)")
  endif()
  set(signed ${CMAKE_BINARY_DIR}/signed/torvelund-launcher.exe)
  add_custom_command(
    OUTPUT ${signed}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/codesign.sh ${TORVELUND_OSSLSIGNCODE}
            $<TARGET_FILE:torvelund-launcher> ${signed} ${TORVELUND_CODESIGN_PFX}
            ${TORVELUND_SITE} "${TORVELUND_CODESIGN_TIMESTAMP}"
    DEPENDS torvelund-launcher ${TORVELUND_CODESIGN_PFX} ${CMAKE_CURRENT_LIST_DIR}/codesign.sh
    COMMENT "Signing torvelund-launcher.exe with ${TORVELUND_CODESIGN_PFX}"
    VERBATIM)
  add_custom_target(torvelund-codesign ALL DEPENDS ${signed})
endif()
