find_program(MSGFMT msgfmt REQUIRED)

# orvalen_compile_catalogues(TARGET PO MO [PO MO ...])
# Compiles each gettext catalogue PO into the binary catalogue MO (an absolute path; its
# folder is made) at build time, and makes TARGET depend on all of them.
function(orvalen_compile_catalogues target)
    set(pairs ${ARGN})
    set(outputs)
    while(pairs)
        list(POP_FRONT pairs po mo)
        get_filename_component(mo_dir "${mo}" DIRECTORY)
        add_custom_command(OUTPUT "${mo}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${mo_dir}"
            COMMAND ${MSGFMT} --check -o "${mo}" "${po}"
            DEPENDS "${po}"
            VERBATIM)
        list(APPEND outputs "${mo}")
    endwhile()
    add_custom_target(${target}Catalogues DEPENDS ${outputs})
    add_dependencies(${target} ${target}Catalogues)
endfunction()
