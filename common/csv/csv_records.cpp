#include "common/csv/csv_records.h"

namespace csv {

namespace {

constexpr const char* kNotClosed = "a quoted value is not closed on its line";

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
      const bool ok = pos_ < text_.size() && text_[pos_] == '"' ? ReadQuoted(field, record) : ReadBare(field, record);
      if (!ok) {
        // Only the record's first line is refused; the next line is read anew, whatever the quotes
        // around it made of it.
        if (line_ != record.LineNumber) record.Error = kNotClosed;
        pos_ = start;
        line_ = record.LineNumber;
        SkipRestOfLine();
        record.LastLineNumber = record.LineNumber;
        return record;
      }
      record.Fields.push_back(std::move(field));
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      record.LastLineNumber = line_;
      SkipLineEnd();
      return record;
    }
  }

  // Reads a field that does not begin with a quote, up to the next "," or line end. False (Error set)
  // when it holds a quote: only a quoted field can, and such a line is most likely the rest of a quoted
  // value whose line was refused.
  bool ReadBare(std::string& field, CsvRecord& record) {
    while (!AtLineEnd() && text_[pos_] != ',') {
      if (text_[pos_] == '"') {
        record.Error = "a quote stands inside a value that does not begin with one";
        return false;
      }
      field += text_[pos_++];
    }
    return true;
  }

  // Reads a quoted field from its opening quote. False (Error set) when the text does not close it or
  // when its closing quote is followed by other text.
  bool ReadQuoted(std::string& field, CsvRecord& record) {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) {
        record.Error = kNotClosed;
        return false;
      }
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
