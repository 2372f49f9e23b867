// A DATE chunk's text as PNG's "Creation Time", which takes the RFC 1123 form.
#pragma once

#include <string>

namespace convert {

// "Tue Jan 14 10:34:51 2025" (the C library's and Qt's text form), "2025:01:14 10:34:51" (as
// Maya writers put it) and ISO 8601's "2025-01-14T10:34:51", with an optional "Z" or "+01:00",
// become "Tue, 14 Jan 2025 10:34:51 +0000"; a time without a zone is taken as UTC. Any other
// text, or a date that does not exist, is kept as written.
std::string creationTime(const std::string& date);

} // namespace convert
