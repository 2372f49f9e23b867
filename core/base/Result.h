// The answer of every operation inside the core: a result code and, for a failure, why. The
// reason is a fixed text with up to two numbers ("the pixel data ends at row %d of %d"), so that
// carrying it costs no allocation; the exports turn it into the code the host sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "quorvane/ResultCodes.h"

class [[nodiscard]] Result {
  public:
    constexpr Result() = default;
    // A failure with its reason: a string literal, with %d for each of `first` and `second`.
    constexpr Result(IdpResult code, const char* reason, std::int32_t first = 0,
                     std::int32_t second = 0)
        : code_(code), reason_(reason), first_(first), second_(second) {}

    // A failure inside a row, whose reason names the row and the rows ("... at row %d of %d"):
    // only page output knows them, and fills them in with atRow.
    static constexpr Result inRow(IdpResult code, const char* reason) {
        return Result(code, reason, kRowToCome, 0);
    }
    // The failure placed at row `row` (counted from 1) of `rows`, if its reason names a row.
    constexpr Result atRow(std::int32_t row, std::int32_t rows) const {
        return first_ == kRowToCome ? Result(code_, reason_, row, rows) : *this;
    }

    constexpr bool ok() const { return code_ == IDP_OK; }
    constexpr bool failed() const { return code_ != IDP_OK; }
    constexpr IdpResult code() const { return code_; }
    constexpr const char* reasonFormat() const { return reason_; }
    constexpr std::int32_t first() const { return first_; }
    constexpr std::int32_t second() const { return second_; }

    // The reason as text into `room` bytes, cut short to fit and always terminated; empty for
    // success.
    void describe(char* text, std::size_t room) const {
        if (room == 0)
            return;
        text[0] = '\0';
        if (reason_ != nullptr)
            std::snprintf(text, room, reason_, int(first_), int(second_));
    }

  private:
    static constexpr std::int32_t kRowToCome = INT32_MIN;

    IdpResult code_ = IDP_OK;
    const char* reason_ = nullptr;
    std::int32_t first_ = 0;
    std::int32_t second_ = 0;
};

constexpr Result kOk{};

// Returns the failure of `expression` from the enclosing function, which answers a Result.
#define QV_TRY(expression)                                                                         \
    do {                                                                                           \
        const Result tried_ = (expression);                                                        \
        if (tried_.failed())                                                                       \
            return tried_;                                                                         \
    } while (false)
