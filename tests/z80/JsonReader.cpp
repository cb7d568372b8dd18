// Minimal JSON reader for the processor test vectors.
#include "tests/z80/JsonReader.h"

#include <cstdlib>

namespace
{
class Parser
{
public:
  explicit Parser(const std::string& text) : m_text(text) {}

  bool Value(JsonValue& out)
  {
    Skip();
    if (m_pos >= m_text.size())
      return false;
    const char c = m_text[m_pos];
    if (c == '{')
      return Object(out);
    if (c == '[')
      return Array(out);
    if (c == '"')
    {
      out.kind = JsonValue::Kind::String;
      return String(out.text);
    }
    if (m_text.compare(m_pos, 4, "true") == 0 || m_text.compare(m_pos, 5, "false") == 0)
    {
      out.kind = JsonValue::Kind::Bool;
      out.number = m_text[m_pos] == 't' ? 1 : 0;
      m_pos += m_text[m_pos] == 't' ? 4 : 5;
      return true;
    }
    if (m_text.compare(m_pos, 4, "null") == 0)
    {
      out.kind = JsonValue::Kind::Null;
      m_pos += 4;
      return true;
    }
    char* end = nullptr;
    out.number = std::strtod(m_text.c_str() + m_pos, &end);
    const size_t used = static_cast<size_t>(end - (m_text.c_str() + m_pos));
    if (used == 0)
      return false;
    out.kind = JsonValue::Kind::Number;
    m_pos += used;
    return true;
  }

  bool AtEnd()
  {
    Skip();
    return m_pos == m_text.size();
  }
  size_t Pos() const { return m_pos; }

private:
  void Skip()
  {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' ||
                                     m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
      ++m_pos;
  }
  bool Eat(char c)
  {
    Skip();
    if (m_pos < m_text.size() && m_text[m_pos] == c)
    {
      ++m_pos;
      return true;
    }
    return false;
  }
  bool String(std::string& out)
  {
    if (!Eat('"'))
      return false;
    out.clear();
    while (m_pos < m_text.size() && m_text[m_pos] != '"')
    {
      char c = m_text[m_pos++];
      if (c == '\\')
      {
        if (m_pos >= m_text.size())
          return false;
        c = m_text[m_pos++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
        else if (c == 'u')
        {
          if (m_pos + 4 > m_text.size())
            return false;
          c = static_cast<char>(std::strtol(m_text.substr(m_pos, 4).c_str(), nullptr, 16));
          m_pos += 4;
        }
      }
      out.push_back(c);
    }
    return Eat('"');
  }
  bool Array(JsonValue& out)
  {
    out.kind = JsonValue::Kind::Array;
    Eat('[');
    if (Eat(']'))
      return true;
    do
    {
      out.items.emplace_back();
      if (!Value(out.items.back()))
        return false;
    } while (Eat(','));
    return Eat(']');
  }
  bool Object(JsonValue& out)
  {
    out.kind = JsonValue::Kind::Object;
    Eat('{');
    if (Eat('}'))
      return true;
    do
    {
      std::string key;
      Skip();
      if (!String(key) || !Eat(':'))
        return false;
      if (!Value(out.members[key]))
        return false;
    } while (Eat(','));
    return Eat('}');
  }

  const std::string& m_text;
  size_t m_pos = 0;
};
} // namespace

bool ParseJson(const std::string& text, JsonValue& out, size_t* errorAt)
{
  Parser parser(text);
  const bool ok = parser.Value(out) && parser.AtEnd();
  if (!ok && errorAt != nullptr)
    *errorAt = parser.Pos();
  return ok;
}
