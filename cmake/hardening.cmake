# orvan_hardening: the hardening that Debian builds its packages with, as
# the usage requirements of an interface target: checked memory and string
# functions, stack protector, stack clash and control-flow protection,
# position-independent executables, relocations read-only and bound at start.
# Each flag is used only where the compiler or linker takes it; the ELF-only
# ones (PIE, -z relro, -z now) not for Windows, so its cross build keeps
# building. The sanitizer presets turn this off (the target is then empty):
# they check every memory access themselves, more closely than the checked
# functions do, and are builds for finding faults, not for shipping.
option(ORVAN_HARDENING "Build with Debian's hardening flags" ON)
add_library(orvan_hardening INTERFACE)
if(NOT ORVAN_HARDENING)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# The checked functions need optimisation (glibc warns without it), so only
# the optimised configurations get them; -U first, as some compilers define
# a level of their own.
target_compile_options(orvan_hardening INTERFACE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

# The stack protector goes to the link too: where the C library lacks its
# functions, the compiler driver then adds its own library of them.
check_cxx_compiler_flag(-fstack-protector-strong ORVAN_HAS_STACK_PROTECTOR)
if(ORVAN_HAS_STACK_PROTECTOR)
    target_compile_options(orvan_hardening INTERFACE -fstack-protector-strong)
    target_link_options(orvan_hardening INTERFACE -fstack-protector-strong)
endif()
# Windows probes every large stack frame itself (__chkstk), and MinGW-w64's
# GCC 12 fails on -fstack-clash-protection beside its unwind tables.
set(orvan_protection_flags -fcf-protection)
if(NOT WIN32)
    list(PREPEND orvan_protection_flags -fstack-clash-protection)
endif()
foreach(flag IN LISTS orvan_protection_flags)
    string(MAKE_C_IDENTIFIER "ORVAN_HAS${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
        target_compile_options(orvan_hardening INTERFACE ${flag})
    endif()
endforeach()

if(NOT WIN32)
    # -fPIE for the libraries too, not the -fPIC that CMake would give them:
    # in this build they only ever go into the programs, and -fPIC would keep
    # the compiler from inlining their functions into each other.
    check_cxx_compiler_flag(-fPIE ORVAN_HAS_PIE_CODE)
    check_linker_flag(CXX -pie ORVAN_HAS_PIE_LINK)
    if(ORVAN_HAS_PIE_CODE AND ORVAN_HAS_PIE_LINK)
        target_compile_options(orvan_hardening INTERFACE -fPIE)
        target_link_options(orvan_hardening INTERFACE -pie)
    endif()
    check_linker_flag(CXX "LINKER:-z,relro,-z,now" ORVAN_HAS_RELRO_NOW)
    if(ORVAN_HAS_RELRO_NOW)
        target_link_options(orvan_hardening INTERFACE "LINKER:-z,relro,-z,now")
    endif()
endif()
