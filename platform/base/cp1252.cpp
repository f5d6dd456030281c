/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 one character at a time, so that a bad
 * character costs a substitute and not the whole text. The Windows-1252 directions copy ASCII
 * directly, treat the five undefined bytes themselves and give the rest to an iconv descriptor
 * that lives for one call. The UTF-16 directions are plain bit arithmetic without iconv.
 */
#include "platform/base/cp1252.h"

#include <iconv.h>

#include <cerrno>

namespace qvnx::base {

namespace {

// iconv descriptors are not thread-safe; each conversion opens its own (cheap compared with the
// directory or network call that the text goes to).
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    // A failed iconv_open returns -1, which is no descriptor to close.
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts one character starting at *in; returns false when the input is not convertible.
  bool One(const char*& in, size_t& in_left, std::string& out) {
    char buf[8];
    char* out_ptr = buf;
    size_t out_left = sizeof buf;
    // Feed the shortest prefix that converts (1 to 4 bytes).
    for (size_t len = 1; len <= 4 && len <= in_left; ++len) {
      // iconv moves the pointers and counts it is given, so each attempt starts from fresh copies
      // and the caller's position changes on success alone. For E2 82 AC (the euro sign) the
      // prefixes of 1 and 2 bytes are incomplete and the third attempt yields 0x80.
      char* src = const_cast<char*>(in);
      size_t src_left = len;
      out_ptr = buf;
      out_left = sizeof buf;
      size_t r = iconv(cd_, &src, &src_left, &out_ptr, &out_left);
      if (r != static_cast<size_t>(-1) && src_left == 0) {
        out.append(buf, static_cast<size_t>(out_ptr - buf));
        in += len;
        in_left -= len;
        return true;
      }
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      if (errno != EINVAL) break;  // EILSEQ: not a character of the source set
    }
    return false;
  }

 private:
  iconv_t cd_;
};

// Both directions ask this, so that the byte 0x81 goes out as C2 81 and comes back as 0x81.
bool IsC1Undefined(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

// Three bytes are the longest form needed, as the callers pass a byte or one UTF-16 unit. U+20AC
// becomes E2 82 AC.
void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// Judges by the lead byte's high bits alone; whether the following bytes exist and continue the
// sequence is for the caller to check.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // These defaults stand for a byte that fits no branch below: one '?' and one byte forward. A
    // four-byte sequence therefore gives four '?', one for its lead and one for each continuation
    // byte.
    uint32_t cp = '?';
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    }
    out += static_cast<char16_t>(cp);
    i += n;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view w) {
  std::string out;
  for (char16_t ch : w) {
    uint32_t cp = ch;
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = '?';
    AppendUtf8(cp, out);
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);  // the same bytes in both: no descriptor to open
  std::string out;
  out.reserve(ansi.size());
  Iconv cv("UTF-8", "WINDOWS-1252");
  for (size_t i = 0; i < ansi.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(ansi[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Without a descriptor the byte's value serves as the code point, so the text still keeps one
    // character per byte.
    if (IsC1Undefined(c) || !cv.ok()) {
      AppendUtf8(c, out);
      continue;
    }
    const char* p = ansi.data() + i;
    size_t left = 1;
    if (!cv.One(p, left, out)) AppendUtf8(c, out);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  Iconv cv("WINDOWS-1252", "UTF-8");
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t len = Utf8SequenceLength(c);
    if (len == 2 && i + 1 < utf8.size()) {
      // The C1 controls that stand for the undefined bytes come back as those bytes.
      uint32_t cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      // C2 81 gives cp = (2 << 6) | 1 = 0x81 and is written as that byte. The continuation test
      // keeps a broken pair from passing as one of these.
      if ((static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80 && cp < 0x100 && IsC1Undefined(static_cast<unsigned char>(cp))) {
        out.push_back(static_cast<char>(cp));
        i += 2;
        continue;
      }
    }
    const char* p = utf8.data() + i;
    size_t left = utf8.size() - i;
    // A stray continuation byte has len 1 and a sequence cut off by the end has len > left; both
    // go to the '?' below without asking iconv.
    if (len > 1 && len <= left && cv.ok() && cv.One(p, left, out)) {
      i = static_cast<size_t>(p - utf8.data());
      continue;
    }
    out.push_back('?');
    // A complete sequence is stepped over whole, a cut-off one by its lead, with the loop below
    // taking what remains. So E2 82 at the end of the text gives a single '?'.
    i += (len <= utf8.size() - i) ? len : 1;
    // Skip continuation bytes of a broken sequence.
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

}  // namespace qvnx::base
