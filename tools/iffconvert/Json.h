// A small writer of indented JSON: objects, arrays, strings, numbers, true, false and null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace convert {

class Json {
  public:
    Json& beginObject() { return open('{'); }
    Json& endObject() { return close('}'); }
    Json& beginArray() { return open('['); }
    Json& endArray() { return close(']'); }
    // The key of the next member of an object.
    Json& key(const std::string& name);
    Json& string(const std::string& text);
    Json& number(std::int64_t value);
    Json& boolean(bool value) { return raw(value ? "true" : "false"); }
    Json& null() { return raw("null"); }
    const std::string& text() const { return out_; }

  private:
    Json& open(char bracket);
    Json& close(char bracket);
    Json& raw(const std::string& token);
    void beforeValue();
    void newline();
    void quote(const std::string& text);

    std::string out_;
    std::vector<bool> empty_; // per open bracket: nothing inside yet
    bool afterKey_ = false;
};

} // namespace convert
