#include "align/StarCatalogue.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace align {

namespace {

// Kept in ascending order of name without regard to case: the Star I list sorts its items and
// its selection index is used directly as the row index, so a row out of order would align on
// the wrong star.
constexpr std::array<StarEntry, StarCatalogue::kRowCount> kStars{{
    // name, designation, constellation, magnitude, RA h m s, Dec sign, Dec d m s
    {"Acamar", "θ", "Eri", 3.22f, 2.0f, 58.0f, 15.6468f, -1, 40.0f, 18.0f, 17.045f},
    {"Achernar", "α", "Eri", 0.54f, 1.0f, 37.0f, 42.8435f, -1, 57.0f, 14.0f, 12.3f},
    {"Acrux", "α", "Cru", 1.28f, 12.0f, 26.0f, 35.8949f, -1, 63.0f, 5.0f, 56.57f},
    {"Adara", "ε, Adhara", "CMa", 1.53f, 6.0f, 58.0f, 37.5458f, -1, 28.0f, 58.0f, 19.517f},
    {"Albireo", "β", "Cyg", 3.08f, 19.0f, 30.0f, 43.2879f, 1, 27.0f, 57.0f, 34.817f},
    {"Alcor", "80", "UMa", 4.0f, 13.0f, 25.0f, 13.5371f, 1, 54.0f, 59.0f, 16.614f},
    {"Alcyone", "η", "Tau", 2.88f, 3.0f, 47.0f, 29.0755f, 1, 24.0f, 6.0f, 18.503f},
    {"Aldebaran", "α", "Tau", 0.99f, 4.0f, 35.0f, 55.2417f, 1, 16.0f, 30.0f, 33.444f},
    {"Alderamin", "α", "Cep", 2.47f, 21.0f, 18.0f, 34.7737f, 1, 62.0f, 35.0f, 8.067f},
    {"Algenib", "α", "Peg", 2.84f, 0.0f, 13.0f, 14.1516f, 1, 15.0f, 11.0f, 0.933f},
    {"Algieba", "γ", "Leo", 2.23f, 10.0f, 19.0f, 58.1346f, 1, 19.0f, 50.0f, 30.925f},
    {"Algol", "β", "Per", 2.11f, 3.0f, 8.0f, 10.1123f, 1, 40.0f, 57.0f, 20.501f},
    {"Alhena", "γ", "Gem", 2.02f, 6.0f, 37.0f, 42.7283f, 1, 16.0f, 23.0f, 57.381f},
    {"Alioth", "ε", "UMa", 1.76f, 12.0f, 54.0f, 1.7469f, 1, 55.0f, 57.0f, 35.37f},
    {"Alkaid", "η", "UMa", 1.86f, 13.0f, 47.0f, 32.4385f, 1, 49.0f, 18.0f, 47.708f},
    {"Almaak", "γ", "And", 2.17f, 2.0f, 3.0f, 53.9551f, 1, 42.0f, 19.0f, 47.033f},
    {"Alnair", "α", "Gru", 1.77f, 22.0f, 8.0f, 13.9881f, -1, 46.0f, 57.0f, 39.784f},
    {"Alnath", "β", "Tau", 1.68f, 5.0f, 26.0f, 17.5162f, 1, 28.0f, 36.0f, 26.838f},
    {"Alnilam", "ε", "Ori", 1.72f, 5.0f, 36.0f, 12.8117f, -1, 1.0f, 12.0f, 6.924f},
    {"Alnitak", "ζ", "Ori", 1.9f, 5.0f, 40.0f, 45.5243f, -1, 1.0f, 56.0f, 33.277f},
    {"AlphaCentauri", "α,Rigil Kentaurus", "Cen", 1.3f, 14.0f, 39.0f, 36.5f, -1, 60.0f, 50.0f, 2.0f},
    {"Alphard", "α", "Hya", 1.99f, 9.0f, 27.0f, 35.2433f, -1, 8.0f, 39.0f, 30.97f},
    {"Alphekka", "Alphecca", "CrB", 2.22f, 15.0f, 34.0f, 41.2728f, 1, 26.0f, 42.0f, 52.872f},
    {"Alpheratz", "α", "And", 2.06f, 0.0f, 8.0f, 23.2562f, 1, 29.0f, 5.0f, 25.541f},
    {"Alshain", "β", "Aql", 3.72f, 19.0f, 55.0f, 18.7967f, 1, 6.0f, 24.0f, 24.39f},
    {"Altair", "α", "Aql", 0.93f, 19.0f, 50.0f, 46.9994f, 1, 8.0f, 52.0f, 5.98f},
    {"Aludra", "η", "CMa", 2.5f, 7.0f, 24.0f, 5.7f, -1, 29.0f, 18.0f, 11.0f},
    {"Ankaa", "α", "Phe", 2.4f, 0.0f, 26.0f, 17.0192f, -1, 42.0f, 18.0f, 21.969f},
    {"Antares", "α", "Sco", 1.07f, 16.0f, 29.0f, 24.4586f, -1, 26.0f, 25.0f, 55.213f},
    {"Arcturus", "α", "Boo", 0.16f, 14.0f, 15.0f, 39.6698f, 1, 19.0f, 10.0f, 56.706f},
    {"Arneb", "α", "Lep", 2.59f, 5.0f, 32.0f, 43.8168f, -1, 17.0f, 49.0f, 20.219f},
    {"Becrux", "β, Mimosa", "Cru", 1.3f, 12.0f, 47.0f, 43.2f, -1, 59.0f, 41.0f, 19.0f},
    {"Bellatrix", "γ", "Ori", 1.66f, 5.0f, 25.0f, 7.8613f, 1, 6.0f, 20.0f, 58.929f},
    {"Betelgeuse", "α", "Ori", 0.57f, 5.0f, 55.0f, 10.3009f, 1, 7.0f, 24.0f, 25.42f},
    {"Canopus", "α", "Car", -0.63f, 6.0f, 23.0f, 57.0985f, -1, 52.0f, 41.0f, 44.19f},
    {"Capella", "α", "Aur", 0.08f, 5.0f, 16.0f, 41.3591f, 1, 45.0f, 59.0f, 52.768f},
    {"Castor", "α", "Gem", 1.58f, 7.0f, 34.0f, 36.147f, 1, 31.0f, 53.0f, 18.825f},
    {"Cor Caroli", "α", "CVn", 2.89f, 12.0f, 56.0f, 1.6658f, 1, 38.0f, 19.0f, 6.182f},
    {"Deneb", "α", "Cyg", 1.33f, 20.0f, 41.0f, 25.9137f, 1, 45.0f, 16.0f, 49.218f},
    {"Denebola", "β", "Leo", 2.13f, 11.0f, 49.0f, 3.5961f, 1, 14.0f, 34.0f, 19.352f},
    {"Diphda", "β", "Cet", 2.05f, 0.0f, 43.0f, 35.3699f, -1, 17.0f, 59.0f, 11.679f},
    {"Dschubba", "δ", "Sco", 2.3f, 16.0f, 0.0f, 20.0f, -1, 22.0f, 37.0f, 18.0f},
    {"Dubhe", "α", "UMa", 1.82f, 11.0f, 3.0f, 43.6659f, 1, 61.0f, 45.0f, 3.693f},
    {"El Nath", "β", "Tau", 1.65f, 5.0f, 26.0f, 17.5f, 1, 28.0f, 36.0f, 27.0f},
    {"Enif", "ε", "Peg", 2.39f, 21.0f, 44.0f, 11.1539f, 1, 9.0f, 52.0f, 30.044f},
    {"Etamin", "γ", "Dra", 2.23f, 17.0f, 56.0f, 36.3702f, 1, 51.0f, 29.0f, 19.998f},
    {"Fomalhaut", "α", "PsA", 1.23f, 22.0f, 57.0f, 39.0459f, -1, 29.0f, 37.0f, 20.046f},
    {"Gacrux", "γ", "Cru", 1.59f, 12.0f, 31.0f, 9.9f, -1, 57.0f, 6.0f, 48.0f},
    {"Gienah", "γ", "Crv", 2.6f, 20.0f, 46.0f, 12.7f, 1, 33.0f, 58.0f, 13.0f},
    {"Hadar", "β", "Cen", 0.64f, 14.0f, 3.0f, 49.3987f, -1, 60.0f, 22.0f, 23.006f},
    {"Hamal", "α", "Ari", 2.02f, 2.0f, 7.0f, 10.4026f, 1, 23.0f, 27.0f, 44.709f},
    {"Izar", "ε", "Boo", 2.5f, 14.0f, 44.0f, 59.2219f, 1, 27.0f, 4.0f, 27.17f},
    {"Kaus Australis", "ε", "Sgr", 1.81f, 18.0f, 24.0f, 10.3154f, -1, 34.0f, 23.0f, 4.604f},
    {"Kochab", "β", "UMi", 2.06f, 14.0f, 50.0f, 42.3281f, 1, 74.0f, 9.0f, 19.798f},
    {"Markab", "α", "Peg", 2.49f, 23.0f, 4.0f, 45.6531f, 1, 15.0f, 12.0f, 18.947f},
    {"Megrez", "δ", "UMa", 3.3f, 12.0f, 15.0f, 25.5571f, 1, 57.0f, 1.0f, 57.432f},
    {"Menkar", "α", "Cet", 2.55f, 3.0f, 2.0f, 16.7733f, 1, 4.0f, 5.0f, 23.093f},
    {"Menkent", "θ", "Cen", 2.1f, 14.0f, 6.0f, 41.0f, -1, 36.0f, 22.0f, 12.0f},
    {"Merak", "β", "UMa", 2.35f, 11.0f, 1.0f, 50.4799f, 1, 56.0f, 22.0f, 56.73f},
    {"Miaplacidus", "β", "Car", 1.67f, 9.0f, 13.0f, 12.0f, -1, 69.0f, 43.0f, 2.0f},
    {"Mintaka", "δ", "Ori", 2.23f, 5.0f, 32.0f, 0.4f, -1, 0.0f, 17.0f, 56.738f},
    {"Mira", "ο", "Cet", 6.54f, 2.0f, 19.0f, 20.7872f, -1, 2.0f, 58.0f, 39.534f},
    {"Mirach", "β", "And", 2.08f, 1.0f, 9.0f, 43.9244f, 1, 35.0f, 37.0f, 13.876f},
    {"Mirphak", "α", "Per", 1.81f, 3.0f, 24.0f, 19.3733f, 1, 49.0f, 51.0f, 40.26f},
    {"Mirzam", "α", "CMa", 2.0f, 6.0f, 22.0f, 42.0f, -1, 17.0f, 57.0f, 21.0f},
    {"Mizar", "ζ", "UMa", 2.22f, 13.0f, 23.0f, 55.5367f, 1, 54.0f, 55.0f, 31.271f},
    {"Nihal", "β", "Lep", 2.84f, 5.0f, 28.0f, 14.7235f, -1, 20.0f, 45.0f, 34.001f},
    {"Nunki", "σ", "Sgr", 2.07f, 18.0f, 55.0f, 15.9288f, -1, 26.0f, 17.0f, 48.28f},
    {"Phad", "γ", "UMa", 2.43f, 11.0f, 53.0f, 49.8289f, 1, 53.0f, 41.0f, 40.942f},
    {"Polaris", "α", "UMi", 2.0f, 2.0f, 31.0f, 49.1452f, 1, 89.0f, 15.0f, 50.772f},
    {"Pollux", "β", "Gem", 1.22f, 7.0f, 45.0f, 18.9433f, 1, 28.0f, 1.0f, 34.423f},
    {"Procyon", "α", "CMi", 0.4f, 7.0f, 39.0f, 18.1183f, 1, 5.0f, 13.0f, 29.976f},
    {"Rasalgethi", "α", "Her", 3.37f, 17.0f, 14.0f, 38.8604f, 1, 14.0f, 23.0f, 24.88f},
    {"Rasalhague", "α", "Oph", 2.09f, 17.0f, 34.0f, 56.0724f, 1, 12.0f, 33.0f, 36.099f},
    {"Regulus", "α", "Leo", 1.41f, 10.0f, 8.0f, 22.3127f, 1, 11.0f, 58.0f, 1.955f},
    {"Rigel", "β", "Ori", 0.28f, 5.0f, 14.0f, 32.27f, -1, 8.0f, 12.0f, 5.916f},
    {"Sabik", "η", "Oph", 2.4f, 17.0f, 10.0f, 22.7f, -1, 15.0f, 43.0f, 29.0f},
    {"Sadalmelik", "α", "Aqr", 2.94f, 22.0f, 5.0f, 47.0386f, -1, 0.0f, 19.0f, 11.465f},
    {"Saiph", "κ", "Ori", 2.06f, 5.0f, 47.0f, 45.376f, -1, 9.0f, 40.0f, 10.779f},
    {"Scheat", "β", "Peg", 2.47f, 23.0f, 3.0f, 46.4589f, 1, 28.0f, 4.0f, 58.041f},
    {"Shaula", "λ", "Sco", 1.63f, 17.0f, 33.0f, 36.5192f, -1, 37.0f, 6.0f, 13.782f},
    {"Shedir", "α", "Cas", 2.25f, 0.0f, 40.0f, 30.4403f, 1, 56.0f, 32.0f, 14.382f},
    {"Sirius", "α", "CMa", -1.44f, 6.0f, 45.0f, 8.9433f, -1, 16.0f, 42.0f, 57.712f},
    {"Spica", "α", "Vir", 1.06f, 13.0f, 25.0f, 11.5765f, -1, 11.0f, 9.0f, 40.754f},
    {"Tarazed", "γ", "Aql", 2.71f, 19.0f, 46.0f, 15.5807f, 1, 10.0f, 36.0f, 47.757f},
    {"Thuban", "α", "Dra", 3.65f, 14.0f, 4.0f, 23.3531f, 1, 64.0f, 22.0f, 33.086f},
    {"Unukalhai", "α", "Ser", 2.63f, 15.0f, 44.0f, 16.0742f, 1, 6.0f, 25.0f, 32.261f},
    {"Vega", "α", "Lyr", 0.03f, 18.0f, 36.0f, 56.3364f, 1, 38.0f, 47.0f, 1.29f},
    {"Vindemiatrix", "ε", "Vir", 2.84f, 13.0f, 2.0f, 10.5987f, 1, 10.0f, 57.0f, 32.876f},
    {"Wezen", "δ", "CMa", 1.8f, 7.0f, 8.0f, 23.5f, -1, 26.0f, 23.0f, 36.0f},
    {"Zosma", "δ", "Leo", 2.6f, 11.0f, 14.0f, 6.5f, 1, 20.0f, 31.0f, 25.0f},
}};

// printf's "%<width>.<precision>f" for one value, but always with a decimal point.
void AppendFixed(std::string& out, double value, int width, int precision) {
    char digits[64];
    // std::to_chars ignores the locale, so the separator is always '.' whatever the user's
    // settings. It writes no padding of its own. If the buffer were too small, ec would report an
    // error and nothing would be appended.
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    if (ec != std::errc{}) return;  // cannot happen for catalogue values, which are small
    int length = static_cast<int>(end - digits);
    // Pads on the left to the width, as printf right-justifies. A longer number is never cut. For
    // example, 1.29 at width 5 and precision 2 gives "1.29", four characters, so one space is
    // added: " 1.29".
    if (length < width) out.append(static_cast<size_t>(width - length), ' ');
    out.append(digits, end);
}

}  // namespace

// The span views the static table, so it stays valid for the whole run and never needs copying.
std::span<const StarEntry> StarCatalogue::Rows() { return kStars; }

// Any negative index, including the -1 of a list with no selection, and any index of kRowCount or
// more gives nullptr. Callers must check the result before using it.
const StarEntry* StarCatalogue::Find(int index) {
    if (index < 0 || index >= kRowCount) return nullptr;
    return &kStars[static_cast<size_t>(index)];
}

// Builds name, constellation, RA and Dec in fixed widths. For Vega the result is "Vega,Lyr :
// 18h:36'56.34", 38°:47' 1.29"": the seconds are rounded to two places and padded to five
// characters, while whole hours, minutes and degrees are padded to two.
std::string StarCatalogue::ListText(const StarEntry& star) {
    std::string text;
    // Enough for a typical row; a longer name only makes the string grow.
    text.reserve(64);
    text += star.name;
    text += ',';
    text += star.constellation;
    text += " : ";
    // Precision 0 rounds to a whole number. The table's hour, minute and degree fields hold whole
    // values, so they print exactly.
    AppendFixed(text, star.raHours, 2, 0);
    text += "h:";
    AppendFixed(text, star.raMinutes, 2, 0);
    text += '\'';
    // Width 5 with two decimals keeps the seconds column aligned. A value of 10 or more already
    // fills all five characters.
    AppendFixed(text, star.raSeconds, 5, 2);
    text += "\", ";
    // A southern star below one degree gives -0.0 here, which prints as "-0": the sign has to show.
    AppendFixed(text, static_cast<double>(star.decSign) * static_cast<double>(star.decDegrees), 2, 0);
    // The list text is UTF-8 and is turned into list items with QString::fromUtf8, so these two
    // bytes show as a single degree sign.
    text += "\xC2\xB0:";  // degree sign in UTF-8
    AppendFixed(text, star.decMinutes, 2, 0);
    text += '\'';
    AppendFixed(text, star.decSeconds, 5, 2);
    text += '"';
    return text;
}

double StarCatalogue::RaDegrees(const StarEntry& star) {
    // The fields are float in the table and are widened to double before any arithmetic, so every
    // product and quotient is done in double.
    const double h = star.raHours, m = star.raMinutes, s = star.raSeconds;
    // Evaluated in this order so the degrees sent come out to the last printed digit as the unit expects.
    return (15.0 * m) / 60.0 + 15.0 * h + (15.0 * s) / 3600.0;
}

// The magnitude is summed first and the sign applied last, so minutes and seconds always add to
// the degrees. For Acamar: 40 + 18/60 + 17.045/3600 ≈ 40.3047, times -1 gives about -40.3047. For
// Mintaka, with 0 degrees, the same steps give about -0.2991, which a signed degree field could
// not have carried.
double StarCatalogue::DecDegrees(const StarEntry& star) {
    const double d = star.decDegrees, m = star.decMinutes, s = star.decSeconds;
    // Unlike RaDegrees, the order of terms here is not relied on to match the unit's digits. Only
    // the final multiplication by the sign changes the value's direction.
    return (m / 60.0 + d + s / 3600.0) * static_cast<double>(star.decSign);
}

}  // namespace align
