# Run after JUCE writes the LV2 bundle's description, to say what JUCE leaves out:
# - JUCE files every effect under the generic lv2:Plugin class; lv2:ReverbPlugin makes hosts
#   list LOFTMERE with reverbs.
# - JUCE writes the maker's e-mail address as it is, which a description can only hold as a
#   mailto: link.
# - The parameters that hosts read in a unit of their own (dB, %) get it, so generic controls
#   show it; Pre Delay, Low Cut and High Cut are positions from 0 to 1 there, with no unit.
#   cmake -Dttl=<bundle>/dsp.ttl -Demail=<address> -P FinishLv2Description.cmake
# Running it again on a finished description changes nothing.
file(READ "${ttl}" text)

function(replace_once from to)
    string(FIND "${text}" "${to}" done)
    if(NOT done EQUAL -1)
        return()
    endif()
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${ttl} does not hold '${from}' where expected")
    endif()
    string(REPLACE "${from}" "${to}" replaced "${text}")
    set(text "${replaced}" PARENT_SCOPE)
endfunction()

replace_once("\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:ReverbPlugin ;\n")
replace_once("foaf:mbox <${email}>" "foaf:mbox <mailto:${email}>")
foreach(parameter_and_unit "Input;db" "Mix;pc" "Size;pc" "Drive;pc" "Output;db")
    list(GET parameter_and_unit 0 parameter)
    list(GET parameter_and_unit 1 unit)
    replace_once("\trdfs:label \"${parameter}\" ;\n"
                 "\trdfs:label \"${parameter}\" ;\n\tunits:unit units:${unit} ;\n")
endforeach()

file(WRITE "${ttl}" "${text}")
