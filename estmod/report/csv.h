// The results file: every value of every results block and of every
// dissolved-oxygen and combined table, one CSV row (RFC 4180) a value,
// written out as each run ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "estmod/inputs.h"
#include "estmod/report/outfile.h"
#include "estmod/report/output.h"

namespace estmod::report {

// The first line of every results file this program writes, without its line end.
inline constexpr std::string_view kCsvHeader = "run,table,section,quantity,unit,value";
// How every results file begins: the header line. Written when the file is
// connected; the CsvOutput writes the rows after it.
inline constexpr std::string_view kCsvStart = "run,table,section,quantity,unit,value\r\n";

// The shortest decimal text that reads back as v; inf, -inf or nan.
std::string csv_number(float v);

class CsvOutput : public Output {
 public:
  // fd: the results file, opened, cut and started with kCsvStart; name: as
  // given, for diagnostics. The CsvOutput closes it.
  CsvOutput(int fd, std::string name) : file_(fd, "the CSV file", std::move(name)) {}

  void run_ended(const RunRecord& run) override;
  // The tables observed and fit, after every run's rows (csv_survey.cpp).
  void observed(const SurveyRecord& survey) override;
  bool finish(std::string& err) override;
  bool whole() const override { return !file_.failed(); }
  // The table inputs, written when the file is finished: the fields a
  // change can name, as the run read them into fields (csv_inputs.cpp).
  void list_inputs(const std::vector<InputField>* fields) { inputs_ = fields; }
  // Rows made elsewhere (the allocation table), whole lines in the file's columns.
  void append_rows(std::string_view rows) { file_.append(rows); }

 private:
  void row(int run, std::string_view table, int section, std::string_view quantity, std::string_view unit, float value);
  // A row of the survey's tables, whose run and section may be empty.
  void survey_row(int run, std::string_view table, int section, std::string_view quantity, std::string_view suffix,
                  std::string_view unit, const std::string& value);
  void inputs(const std::vector<InputField>& fields);
  OutFile file_;
  const std::vector<InputField>* inputs_ = nullptr;
};

}  // namespace estmod::report
