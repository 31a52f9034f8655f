#include "align/StarCatalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

using align::StarCatalogue;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Fixed6(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

TEST(StarCatalogue, RowsAreInTheOrderTheSortedListKeeps) {
    auto rows = StarCatalogue::Rows();
    ASSERT_EQ(rows.size(), 91u);
    EXPECT_STREQ(rows.front().name, "Acamar");
    EXPECT_STREQ(rows.back().name, "Zosma");
    // The Star I list sorts its items and uses the selection index as the row index, so both the
    // names and the texts the list sorts must already be in ascending order.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(Lower(rows[i - 1].name), Lower(rows[i].name)) << "row " << i;
        EXPECT_LT(Lower(StarCatalogue::ListText(rows[i - 1])), Lower(StarCatalogue::ListText(rows[i])))
            << "row " << i;
    }
}

TEST(StarCatalogue, EveryRowHoldsMagnitudesInRange) {
    for (const auto& star : StarCatalogue::Rows()) {
        SCOPED_TRACE(star.name);
        EXPECT_TRUE(star.decSign == 1 || star.decSign == -1);
        EXPECT_GE(star.raHours, 0.0f);
        EXPECT_LE(star.raHours, 23.0f);
        EXPECT_LT(star.raMinutes, 60.0f);
        // A list text must never show 60.00 seconds.
        EXPECT_LT(star.raSeconds, 59.995f);
        EXPECT_LT(star.decSeconds, 59.995f);
        EXPECT_GE(star.decDegrees, 0.0f);
        EXPECT_LT(star.decDegrees, 90.0f);
        EXPECT_LT(star.decMinutes, 60.0f);
        EXPECT_STREQ(star.objectKind, "*");
        EXPECT_STREQ(star.note, "");
        double ra = StarCatalogue::RaDegrees(star), dec = StarCatalogue::DecDegrees(star);
        EXPECT_TRUE(ra >= 0.0 && ra < 360.0) << ra;
        EXPECT_TRUE(dec > -90.0 && dec < 90.0) << dec;
        EXPECT_EQ(dec < 0.0, star.decSign < 0);
    }
}

TEST(StarCatalogue, ListTexts) {
    const struct {
        int row;
        const char* text;
    } cases[] = {
        {0, "Acamar,Eri :  2h:58'15.65\", -40\u00B0:18'17.05\""},
        {4, "Albireo,Cyg : 19h:30'43.29\", 27\u00B0:57'34.82\""},
        // Southern stars below one degree: the sign lives only in decSign and must still show.
        {60, "Mintaka,Ori :  5h:32' 0.40\", -0\u00B0:17'56.74\""},
        {77, "Sadalmelik,Aqr : 22h: 5'47.04\", -0\u00B0:19'11.47\""},
        {37, "Cor Caroli,CVn : 12h:56' 1.67\", 38\u00B0:19' 6.18\""},
        {90, "Zosma,Leo : 11h:14' 6.50\", 20\u00B0:31'25.00\""},
    };
    for (const auto& c : cases) {
        const auto* star = StarCatalogue::Find(c.row);
        ASSERT_NE(star, nullptr) << c.row;
        EXPECT_EQ(StarCatalogue::ListText(*star), c.text) << "row " << c.row;
    }
}

TEST(StarCatalogue, DegreesPrintToTheLastDigit) {
    const struct {
        int row;
        const char* ra;
        const char* dec;
    } cases[] = {
        {0, "44.565195", "-40.304735"},   // Acamar
        {4, "292.680366", "27.959671"},   // Albireo
        {69, "37.954772", "89.264103"},   // Polaris
        {82, "101.287264", "-16.716031"}, // Sirius
        {60, "83.001667", "-0.299094"},   // Mintaka: south of the equator with 0 whole degrees
    };
    for (const auto& c : cases) {
        const auto& star = *StarCatalogue::Find(c.row);
        EXPECT_EQ(Fixed6(StarCatalogue::RaDegrees(star)), c.ra) << star.name;
        EXPECT_EQ(Fixed6(StarCatalogue::DecDegrees(star)), c.dec) << star.name;
    }
}

TEST(StarCatalogue, FindRefusesIndexesOutsideTheTable) {
    for (int index : {-1, 91, 1000, -2147483647 - 1}) EXPECT_EQ(StarCatalogue::Find(index), nullptr) << index;
    EXPECT_STREQ(StarCatalogue::Find(5)->name, "Alcor");  // a remembered FirstStar of 5
    EXPECT_STREQ(StarCatalogue::Find(90)->name, "Zosma");
}

}  // namespace
