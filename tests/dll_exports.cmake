# dll_exports.cmake: Veltra.dll exports the nineteen functions of veltra.def under their bare
# names and imports only what every Windows has; its import library offers each under the
# stdcall name a host's compiler asks for.

# Runs a binutils command (its arguments after out) and sets out to what it printed.
function(run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets out to the sorted matches of pattern in text, each without what matches prefix.
function(matches out text pattern prefix)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  set(names "")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "^${prefix}" "" name "${match}")
    list(APPEND names "${name}")
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(expect what found expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${what}: ${found}\nexpected: ${expected}")
  endif()
endfunction()

file(READ ${EXPECTED} def)
matches(decorated "${def}" "\n +V[A-Za-z]+@[0-9]+" "\n +")
list(LENGTH decorated n)
if(NOT n EQUAL 19)
  message(FATAL_ERROR "veltra.def lists ${n} functions, not 19")
endif()
string(REGEX REPLACE "@[0-9]+" "" bare "${decorated}")

# The export name table: "[   0] VCommitUpdatedUnit" lines after its heading.
run_tool(dump ${OBJDUMP} -p ${LIBRARY})
string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table\n" "" names_part "${dump}")
matches(exported "${names_part}" "\t\\[ *[0-9]+\\] [^\n]+" "\t\\[ *[0-9]+\\] ")
expect("exported" "${exported}" "${bare}")

# Only system DLLs: the C++ runtime is linked in, so a host needs Veltra.dll alone.
matches(imports "${dump}" "DLL Name: [^\n]+" "DLL Name: ")
foreach(dll IN LISTS imports)
  string(TOUPPER "${dll}" dll)
  if(NOT dll MATCHES "^(KERNEL32|MSVCRT)\\.DLL$")
    message(FATAL_ERROR "Veltra.dll needs ${dll}, which not every Windows has")
  endif()
endforeach()

list(TRANSFORM decorated PREPEND "_")
run_tool(symbols ${NM} ${IMPORT_LIBRARY})
matches(linked "${symbols}" "[0-9a-f]+ T _V[A-Za-z]+@[0-9]+" "[0-9a-f]+ T ")
expect("import library" "${linked}" "${decorated}")
message(STATUS "exported exactly: ${exported}; imports: ${imports}")
