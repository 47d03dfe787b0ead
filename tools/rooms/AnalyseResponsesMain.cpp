// loftmere-analyse-responses RESPONSES_DIR [PLOT_DIR]: measures the room responses, prints the
// table and exits non-zero when a check fails; with PLOT_DIR also draws the decay curves.

#include "DecayPlot.h"
#include "ResponseAnalysis.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: loftmere-analyse-responses RESPONSES_DIR [PLOT_DIR]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto report = loftmere::rooms::analyse_responses (cwd.getChildFile (argv[1]));
    std::cout << loftmere::rooms::format_report (report);

    if (argc == 3 && !loftmere::rooms::write_decay_plots (report, cwd.getChildFile (argv[2])))
    {
        std::cerr << "cannot write the decay plots\n";
        return 1;
    }
    return report.passed() ? 0 : 1;
}
