// stars: the built-in alignment catalogue, filtered by a text.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "align/StarCatalogue.h"
#include "cli/Cli.h"

namespace cli {

namespace {

std::string Lower(std::string text) {
    // Each character is cast to unsigned char first, because tolower is only defined for values an
    // unsigned char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Degrees with six decimals, as they go to the unit, whatever the locale says about commas.
std::string Degrees(double value) {
    // Thirty-two bytes hold any degree value printed with six decimals.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    // A locale that uses a comma as the decimal separator would print "12,500000"; the comma is
    // turned back into a point here.
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

// Prints straight to stdout rather than through a unit report, since no unit is contacted, and
// returns success even when nothing matched.
int Stars(const Context& context, const std::string& filter) {
    const std::string wanted = Lower(filter);
    int shown = 0;
    const auto rows = align::StarCatalogue::Rows();
    // The number is the star's index in the full catalogue, counted before filtering, so a
    // filtered list keeps each star's own number and can show gaps.
    for (size_t i = 0; i < rows.size(); ++i) {
        const align::StarEntry& star = rows[i];
        const std::string text = align::StarCatalogue::ListText(star);
        // An empty filter shows every star; otherwise the lowercased list text or designation must
        // contain the lowercased filter.
        if (!wanted.empty() && Lower(text).find(wanted) == std::string::npos &&
            Lower(star.designation).find(wanted) == std::string::npos)
            continue;
        const double ra = align::StarCatalogue::RaDegrees(star), dec = align::StarCatalogue::DecDegrees(star);
        std::string line;
        if (context.global.json) {
            line = Json{{"number", i}, {"text", text}, {"name", star.name}, {"constellation", star.constellation},
                        {"raDegrees", ra}, {"decDegrees", dec}}
                       .dump();
        } else {
            char number[32];
            std::snprintf(number, sizeof number, "%2zu  ", i);
            std::string padded = text;
            // Pad by characters, not bytes: the list text holds a degree sign.
            size_t width = 0;
            // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte
            // character counts as one column.
            for (unsigned char c : text) width += (c & 0xC0) != 0x80;
            // Pads to 40 columns; a longer text is left whole, and its RA column starts further
            // right.
            if (width < 40) padded.append(40 - width, ' ');
            line = number + padded + "  RA " + Degrees(ra) + "  Dec " + Degrees(dec);
        }
        std::printf("%s\n", line.c_str());
        ++shown;
    }
    // The note is the only sign of an empty result, since the exit code stays kExitOk.
    if (shown == 0) Note("no star matches \"" + filter + "\"");
    return kExitOk;
}

}  // namespace

void AddStarsCommand(CLI::App& app, Context& context) {
    auto filter = std::make_shared<std::string>();
    CLI::App* stars = app.add_subcommand("stars", "list the alignment stars: number, list text, RA and Dec in degrees");
    stars->add_option("text", *filter, "show only stars whose name, constellation or designation holds TEXT")
        ->type_name("TEXT");
    stars->footer("Example:\n  vantorctl stars Lyr\nThe number is the star's place in the Align page's lists.");
    stars->callback([&context, filter] { context.run = [filter](Context& c) { return Stars(c, *filter); }; });
}

}  // namespace cli
