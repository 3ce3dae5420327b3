# Installs orvel.pc. Runs at install time (install(CODE) in OrvelInstall.cmake),
# so the prefix written into the file is the one the library is really
# installed under: that of `cmake --install --prefix DIR`, or /usr inside a
# Debian package, not the one guessed at configure time.
#
# Expects: ORVEL_PC_TEMPLATE, ORVEL_PC_WORKDIR, ORVEL_PC_VERSION,
# ORVEL_PC_LIBNAME, ORVEL_PC_LIBDIR_REL, ORVEL_PC_INCLUDEDIR_REL.

# The value for the .pc file (relative to ${prefix} where possible) and the
# absolute directory.
function(orvel_pc_dir pc_out abs_out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${pc_out} "${dir}" PARENT_SCOPE)
        set(${abs_out} "${dir}" PARENT_SCOPE)
    else()
        set(${pc_out} "\${prefix}/${dir}" PARENT_SCOPE)
        set(${abs_out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

set(ORVEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
orvel_pc_dir(ORVEL_PC_LIBDIR libdir_abs "${ORVEL_PC_LIBDIR_REL}")
orvel_pc_dir(ORVEL_PC_INCLUDEDIR includedir_abs "${ORVEL_PC_INCLUDEDIR_REL}")

# One work file per destination, so that installs into different prefixes
# may run at the same time.
string(MD5 destination_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(generated "${ORVEL_PC_WORKDIR}/${destination_key}/orvel.pc")
configure_file("${ORVEL_PC_TEMPLATE}" "${generated}" @ONLY)
file(INSTALL DESTINATION "${libdir_abs}/pkgconfig" TYPE FILE FILES "${generated}")
