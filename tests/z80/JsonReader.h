// Minimal JSON reader for the processor test vectors: numbers, strings, arrays, objects.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonValue
{
  enum class Kind
  {
    Null,
    Number,
    String,
    Array,
    Object,
    Bool
  };
  Kind kind = Kind::Null;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  const JsonValue* Find(const std::string& key) const
  {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
  int64_t Int() const { return static_cast<int64_t>(number); }
};

// Parses a whole document; returns false (with the offset in *errorAt) on malformed input.
bool ParseJson(const std::string& text, JsonValue& out, size_t* errorAt);
