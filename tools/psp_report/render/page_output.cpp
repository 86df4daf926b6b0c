#include "tools/psp_report/render/page_output.h"

namespace psp::tool {

std::string ScriptSafeJson(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') out += "\\u003c";
    else if (c == '>') out += "\\u003e";
    else if (c == '&') out += "\\u0026";
    else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
             (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void ScriptSafeBuffer::Finish() { PassOn(held_.size()); }

ScriptSafeBuffer::int_type ScriptSafeBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize ScriptSafeBuffer::xsputn(const char* s, std::streamsize n) {
  held_.append(s, static_cast<size_t>(n));
  constexpr size_t kChunk = 64 * 1024;
  if (held_.size() < kChunk) return n;
  // Cut before the last character that begins, which may not be whole yet:
  // a line or paragraph separator is escaped only as a whole.
  size_t cut = held_.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(held_[cut]) & 0xC0) == 0x80) --cut;
  PassOn(cut);
  return n;
}

// Passes on the first count bytes held.
void ScriptSafeBuffer::PassOn(size_t count) {
  out_ << ScriptSafeJson(std::string_view(held_).substr(0, count));
  held_.erase(0, count);
}

PageDataWriter::PageDataWriter(const PageText& page, std::ostream& out)
    : page_(page), out_(out), safe_(out), text_(&safe_) {
  out_ << page_.head;
  text_ << '{';
}

void PageDataWriter::Name(std::string_view name) {
  if (!first_) text_ << ',';
  first_ = false;
  text_ << '"' << name << "\":";
}

void PageDataWriter::BeginRows(std::string_view name) {
  Name(name);
  text_ << "{\"rows\":[";
  rows_ = 0;
}

void PageDataWriter::Finish() {
  text_ << '}';
  text_.flush();
  safe_.Finish();
  out_ << page_.tail;
}

}  // namespace psp::tool
