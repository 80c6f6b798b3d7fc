# Replaces one anchor in the text held by text_var, failing the configure when JUCE's source no
# longer holds it (a patch must never silently not apply). `what` names the patch in the error.
function(kelvane_patch_text text_var anchor replacement what)
    string(FIND "${${text_var}}" "${anchor}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Patch of JUCE (${what}): anchor not found:\n${anchor}")
    endif()
    string(REPLACE "${anchor}" "${replacement}" patched "${${text_var}}")
    set(${text_var} "${patched}" PARENT_SCOPE)
endfunction()
