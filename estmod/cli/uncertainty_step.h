// The uncertainty analysis as a step of the program: its file read and held
// against the deck before any output is opened, then, after the deck's own
// run, the analyses made and given to the report, the CSV file, the picture
// and the summary.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace estmod {

struct Options;
struct OutputFile;
struct InputFile;
class Interruption;
namespace report {
class CsvOutput;
class SvgOutput;
class Summary;
}  // namespace report

struct UncertaintyStep;

// The uncertainty file and the deck read and checked; the file is added to
// the inputs no output may be. Nothing, with the diagnostic in err, when the
// deck cannot take the file or the samples would keep too many numbers.
std::shared_ptr<UncertaintyStep> prepare_uncertainty(const Options& options, std::vector<InputFile>& inputs,
                                                     std::string& err);

// Where the analysis goes; null for an output not asked for.
struct UncertaintyOutputs {
  report::CsvOutput* csv = nullptr;
  report::SvgOutput* svg = nullptr;
  report::Summary* summary = nullptr;
  const OutputFile* report = nullptr;
};

// The analyses made, with a progress line on a terminal, and told to the
// outputs. False, with the diagnostic in err, when the report could not be written.
bool run_uncertainty(UncertaintyStep& step, const UncertaintyOutputs& to, Interruption& interruption, std::string& err);

}  // namespace estmod
