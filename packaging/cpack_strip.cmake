# Run by CPack on its staging tree: strip the program as dh_strip strips an executable (all symbols,
# and the .comment and .note sections, which hold the compiler's version and build notes).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/veldanox-edit")
if(NOT programs)
    message(FATAL_ERROR "cpack_strip.cmake: no bin/veldanox-edit below ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_VELDANOX_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
