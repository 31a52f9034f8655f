#pragma once
// The built-in table of 91 bright alignment stars, with the text the star lists show and the
// coordinates in degrees that go to the unit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace align {

// One star. The numbers are kept as 32-bit floats on purpose: the degrees sent to the unit are
// computed from exactly these values, so widening the table would change the last printed digits.
struct StarEntry {
    const char* name;           // ASCII, shown in the lists
    const char* designation;    // UTF-8 (Greek letters), not shown
    const char* constellation;  // three-letter abbreviation, shown in the lists
    float magnitude;
    float raHours;
    float raMinutes;
    float raSeconds;
    int32_t decSign;  // +1 north, -1 south; the three declination parts below are magnitudes
    float decDegrees;
    float decMinutes;
    float decSeconds;
    const char* objectKind = "*";
    const char* note = "";
};

class StarCatalogue {
public:
    static constexpr int kRowCount = 91;

    // Every row, in list order. A row's index is the star's identity everywhere (list positions,
    // remembered choices, the row Align I and Align II read).
    static std::span<const StarEntry> Rows();

    // The row at `index`, or nullptr when the index lies outside the table (a remembered list choice
    // may be anything).
    static const StarEntry* Find(int index);

    // "Acamar,Eri :  2h:58'15.65", -40°:18'17.05"" as UTF-8. Formatted without the C locale, so a
    // process locale with a decimal comma cannot change it.
    static std::string ListText(const StarEntry& star);

    // Right ascension in degrees, 0 <= ra < 360.
    static double RaDegrees(const StarEntry& star);

    // Declination in degrees, -90 < dec < 90.
    static double DecDegrees(const StarEntry& star);
};

}  // namespace align
