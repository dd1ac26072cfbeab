// What a calibration tells: the report file, the terminal summary (a line a
// parameter) and the rows of the CSV tables calibration and residuals.
#pragma once

#include <string>
#include <string_view>

#include "estmod/analysis/calibration.h"
#include "estmod/cards/lines.h"

namespace estmod::analysis {

// How every calibration report begins.
inline constexpr std::string_view kCalibrationStart = "ESTMOD calibration\n";

// An existing file that is an earlier calibration report, read whole: its
// heading, the line naming the deck, and LF line ends throughout.
bool is_calibration_report(Lines& file);

// deck and survey: the names the report gives them.
std::string calibration_report(const CalibrationRecord& r, const std::string& deck, const std::string& survey);
std::string calibration_summary(const CalibrationRecord& r);
// Whole CSV lines in the results file's columns.
std::string calibration_csv_rows(const CalibrationRecord& r);

// "KA(3)@2 on card 32, columns 6-10: the fitted 0.18681 is punched as 0.187, 1.9e-4 from it"
std::string misfit_line(const Misfit& m);

}  // namespace estmod::analysis
