#pragma once
// The records of a comma-separated text as spreadsheets write them: fields separated by ",", records
// ended by CR LF, LF or a lone CR; a field that begins with a quote runs to the next single quote, with
// "" standing for one quote and line breaks kept. Works on bytes: the separators are ASCII, so UTF-8 and
// Windows-1252 texts split alike, and the fields keep their bytes.
//
// Plain functions on values; safe on any thread.

#include <string>
#include <string_view>
#include <vector>

namespace csv {

struct CsvRecord {
  int LineNumber = 0;               // the line where the record begins, from 1
  int LastLineNumber = 0;           // the line where it ends (a quoted line break makes it later)
  std::vector<std::string> Fields;  // one empty field for an empty line
  std::string Error;                // not empty: the record is malformed, and why (Fields then partial)
  bool Empty() const { return Error.empty() && Fields.size() == 1 && Fields.front().empty(); }
};

// Every record of `text`. A malformed record is one line long: a quote inside a field that does not
// begin with one, a quote that ends a quoted field before other text than "," or the line's end, or a
// quoted field that the text does not close refuse the line where the record begins, and the reader
// goes on with the line after it. So a quote left open never swallows the lines that follow: each of
// them is read, or refused, on its own.
std::vector<CsvRecord> SplitCsvRecords(std::string_view text);

}  // namespace csv
