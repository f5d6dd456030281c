#include "common/csv/csv_records.h"

namespace csv {

namespace {

class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}

  std::vector<CsvRecord> ReadAll() {
    std::vector<CsvRecord> records;
    while (pos_ < text_.size()) records.push_back(ReadRecord());
    return records;
  }

 private:
  bool AtLineEnd() const { return pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n'; }

  // Steps over one line end (CR LF, LF or CR) and counts it.
  void SkipLineEnd() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }

  void SkipRestOfLine() {
    while (!AtLineEnd()) ++pos_;
    SkipLineEnd();
  }

  CsvRecord ReadRecord() {
    CsvRecord record;
    record.LineNumber = line_;
    const size_t start = pos_;
    for (;;) {
      std::string field;
      if (pos_ < text_.size() && text_[pos_] == '"') {
        if (!ReadQuoted(field, record)) {
          if (record.Error.empty()) {
            // Not closed: only the first line is given up, the next one is read anew.
            record.Error = "a quoted value is not closed";
            pos_ = start;
            line_ = record.LineNumber;
            SkipRestOfLine();
          }
          return record;
        }
      } else {
        while (!AtLineEnd() && text_[pos_] != ',') field += text_[pos_++];
      }
      record.Fields.push_back(std::move(field));
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      SkipLineEnd();
      return record;
    }
  }

  // Reads a quoted field from its opening quote. False when it is not closed (Error empty) or when its
  // closing quote is followed by other text (Error set, the rest of that line skipped).
  bool ReadQuoted(std::string& field, CsvRecord& record) {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == '\r' || c == '\n') {
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') {
          field += '\r';
          ++pos_;
          field += '\n';
        } else {
          field += c;
        }
        ++line_;
        continue;
      }
      if (c != '"') {
        field += c;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '"') {
        field += '"';
        ++pos_;
        continue;
      }
      if (AtLineEnd() || text_[pos_] == ',') return true;
      record.Error = "a quote inside a quoted value is not doubled";
      SkipRestOfLine();
      return false;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<CsvRecord> SplitCsvRecords(std::string_view text) { return RecordReader(text).ReadAll(); }

}  // namespace csv
