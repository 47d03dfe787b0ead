# Run after JUCE writes the LV2 bundle's description: JUCE files every effect under the
# generic lv2:Plugin class; this adds lv2:ReverbPlugin, so hosts list LOFTMERE with reverbs.
#   cmake -Dttl=<bundle>/dsp.ttl -P MarkLv2Reverb.cmake
file(READ "${ttl}" text)
string(FIND "${text}" "lv2:ReverbPlugin" already)
if(already EQUAL -1)
    string(FIND "${text}" "\ta lv2:Plugin ;\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${ttl} does not declare the plug-in as lv2:Plugin where expected")
    endif()
    string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:ReverbPlugin ;\n" text "${text}")
    file(WRITE "${ttl}" "${text}")
endif()
